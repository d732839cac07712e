#pragma once

#include "ArtStyle.h"

namespace art
{

/** The 912 x 672 window background: panels, the logo, every label and the beds under the
    step grid, all placed from the editor's layout table. */
juce::Image drawBackground (const Fonts& fonts);

} // namespace art

#pragma once

#include "ArtStyle.h"

#include <map>
#include <string>

namespace art
{

/** The sixteen top-bar images, drawn at twice their size on screen: eight icons, each bright
    ("qx41_top_<name>") and dimmed ("qx41_top_<name>_dim"). */
std::map<std::string, juce::Image> drawTopBarIcons();

} // namespace art

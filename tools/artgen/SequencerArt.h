#pragma once

#include "ArtStyle.h"

namespace art
{

/** A 19 x 19 step pad of look A (steps 1-4 of every eight) or B, on or off. */
juce::Image drawStepPad (bool lookB, bool on);

/** A 19 x 16 step number of the strip, lit (inside the sequence) or dark. */
juce::Image drawStepNumber (int number, bool lit, const Fonts& fonts);

/** The 21 x 16 play-position marker of the strip; opaque, it hides the number under it. */
juce::Image drawPlayMarker();

} // namespace art

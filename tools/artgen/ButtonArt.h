#pragma once

#include "ArtStyle.h"
#include "EditorLayout.h"

namespace art
{

/** A per-drum row control (mute, solo, randomize, randomize at every cycle, clear). */
juce::Image drawRowControl (const layout::RowControlSpec& spec, bool on, const Fonts& fonts);

/** The sequencer's power key (75 x 52) and run key (50 x 50). */
juce::Image drawPowerKey (bool on);
juce::Image drawRunKey (bool on);

/** The 2 x 1 image inside the Master Gain knob's area (the background beneath it, so that it
    shows no speck of its own over the panel), and the small 8 x 10 glyph of the cache. */
juce::Image drawMarker (const juce::Image& background);
juce::Image drawGlyph();

/** The 64 x 64 padlock shown on locked knobs and buttons; open or closed. */
juce::Image drawPadlock (bool closed);

} // namespace art

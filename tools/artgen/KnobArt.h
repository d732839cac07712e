#pragma once

#include "ArtStyle.h"
#include "EditorLayout.h"

namespace art
{

/** Where the knob sits inside one frame of its strip, and how big its parts are. */
struct KnobGeometry
{
    juce::Point<float> centre;
    float arcRadius, arcThickness, ringRadius, capRadius, pointerThickness;
};

/** The geometry of a knob of the given style in a frame of the given size; the background
    uses it too, so that the labels keep their distance from the knob. */
KnobGeometry knobGeometry (layout::KnobStyle style, int frameWidth, int frameHeight);

/** The horizontal pan indicator of the short pan strips: the track the thumb travels along. */
struct PanGeometry
{
    float trackLeft, trackRight, centreY, thumbWidth;
};

PanGeometry panGeometry (int frameWidth, int frameHeight);

/** Height of the label row that master knobs keep free at the bottom of their frames. */
inline constexpr int masterLabelHeight = 16;

/** A 65-frame strip, frames stacked vertically; frame k shows the value k / 64. */
juce::Image drawKnobStrip (const layout::KnobSpec& spec);

} // namespace art

#pragma once

// The shared vocabulary of the generated art: one palette, one light from the top left, and
// the few drawing moves (raised panels, recessed beds, shadows, spaced capitals) that every
// image is made of, so the window reads as one product.

#include <juce_graphics/juce_graphics.h>

namespace art
{

namespace colours
{
    inline const juce::Colour window       { 0xff2c2c2d };
    inline const juce::Colour panelTop     { 0xff37383a };
    inline const juce::Colour panelBottom  { 0xff2b2c2e };
    inline const juce::Colour edgeLight    { 0xff4a4b4e };
    inline const juce::Colour edgeDark     { 0xff1c1c1d };
    inline const juce::Colour recess       { 0xff1f2021 };
    inline const juce::Colour label        { 0xffb5bac0 };
    inline const juce::Colour title        { 0xffd2d2d2 };
    inline const juce::Colour dim          { 0xff6f7277 };
    inline const juce::Colour accent       { 0xffe8a33d };
    inline const juce::Colour mute         { 0xffd0503c };
    inline const juce::Colour keyOff       { 0xff3a3b3d };
    inline const juce::Colour glyphOff     { 0xff9a9da1 };
    inline const juce::Colour capLight     { 0xff5c5d61 };
    inline const juce::Colour capDark      { 0xff2f3032 };
    inline const juce::Colour pointer      { 0xffe6e6e6 };
    inline const juce::Colour shadow       { 0xff000000 };
}

/** The two Open Sans faces, read from the files the build embeds as well. */
struct Fonts
{
    juce::Typeface::Ptr regular, bold;

    juce::Font make (bool isBold, float height, float extraKerning = 0.0f) const;
};

/** Soft shadow of a path, cast down and to the right (the light is top left). */
void dropShadow (juce::Graphics&, const juce::Path&, float alpha = 0.5f, int radius = 3,
                 juce::Point<int> offset = { 1, 2 });

/** A raised panel: quiet vertical gradient, 1-px light top edge, 1-px dark bottom edge. */
void raisedPanel (juce::Graphics&, juce::Rectangle<float> area, float corner);

/** A recessed bed: darker than its surroundings, shadow on the top edge, light on the bottom. */
void recessedBed (juce::Graphics&, juce::Rectangle<float> area, float corner,
                  juce::Colour fill = colours::recess);

/** Capitals with the letter spacing of section titles and labels, centred in the area. */
void spacedText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour, float letterSpacing,
                 juce::Justification justification = juce::Justification::centred);

/** A fresh transparent ARGB image with a high-quality software context ready. */
juce::Image makeImage (int width, int height);

} // namespace art

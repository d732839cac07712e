/*
 * Paints the cover and animates its dots: each timer tick changes the dots string and requests a
 * repaint, and paint draws the string beside the caption.
 */
#include "LoadingOverlay.h"

#include "ProductTexts.h"

namespace marlith
{

LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    static const juce::String caption = ProductTexts::loadingCaption.restore();

    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Colour ink (0xff3d3d3d);

    g.fillAll (juce::Colour (0x8cc9c9c9));

    g.setFont (50.0f);
    g.setColour (ink);
    // The caption ends where the dots begin, at w / 2 + 50 (450 for a width of 800), so it stays
    // still while the dots grow.
    g.drawText (caption, 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    // Each side separately, so every side's dash pattern starts at its corner.
    const float dashes[] { 12.0f, 12.0f };
    const auto inset = 7.0f;
    const juce::Point<float> corners[] { { inset, inset }, { (float) w - inset, inset },
                                         { (float) w - inset, (float) h - inset }, { inset, (float) h - inset } };

    // The modulo joins the last corner back to the first, closing the frame.
    for (int side = 0; side < 4; ++side)
        g.drawDashedLine ({ corners[side], corners[(side + 1) % 4] }, dashes, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    dots << ".";

    if (dots.length() > 3)
        dots.clear();

    repaint();
}

} // namespace marlith

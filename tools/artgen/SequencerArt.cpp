#include "SequencerArt.h"

namespace art
{

namespace
{
    // The pads' own colours: a deep teal when off, a bright one when on; look B is a shade lighter.
    const juce::Colour padOffA { 27, 106, 132 }, padOnA { 42, 157, 190 };
    const juce::Colour padOffB { 33, 130, 158 }, padOnB { 51, 184, 223 };
}

juce::Image drawStepPad (bool lookB, bool on)
{
    auto image = makeImage (19, 19);
    juce::Graphics g (image);

    if (! on)
    {
        // Opaque, with a faint top highlight and a darker lower edge: a raised pad.
        const auto fill = lookB ? padOffB : padOffA;
        g.setGradientFill (juce::ColourGradient::vertical (fill.brighter (0.06f), 0.0f, fill.darker (0.12f), 19.0f));
        g.fillAll();
        g.setColour (fill.brighter (0.35f).withAlpha (0.55f));
        g.drawHorizontalLine (0, 1.0f, 18.0f);
        g.setColour (fill.darker (0.45f));
        g.drawHorizontalLine (18, 0.0f, 19.0f);
        g.drawVerticalLine (18, 1.0f, 18.0f);
        return image;
    }

    // Lit: a 17 x 17 pad with softened corners inside a transparent frame, glowing from within.
    const auto fill = lookB ? padOnB : padOnA;
    const juce::Rectangle<float> pad { 1.0f, 1.0f, 17.0f, 17.0f };
    juce::ColourGradient glow (fill.brighter (0.45f), pad.getCentreX(), pad.getCentreY() - 1.0f,
                               fill.darker (0.05f), pad.getX(), pad.getY(), true);
    g.setGradientFill (glow);
    g.fillRoundedRectangle (pad, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawHorizontalLine (1, 3.0f, 16.0f);
    return image;
}

juce::Image drawStepNumber (int number, bool lit, const Fonts& fonts)
{
    auto image = juce::Image (juce::Image::RGB, 19, 16, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (lit ? juce::Colour (45, 48, 49) : juce::Colour (35, 36, 37));

    const auto digits = lit ? juce::Colour (217, 218, 218) : juce::Colour (170, 170, 170).darker (0.25f);
    spacedText (g, juce::String (number), { 0.0f, 0.0f, 19.0f, 16.0f }, fonts.make (lit, 10.0f),
                digits, 0.0f);

    // Every fourth number stands out a little, like the beats of the grid below it.
    if (number % 4 == 1)
    {
        g.setColour (lit ? colours::accent.withAlpha (0.9f) : colours::dim);
        g.fillRect (7, 14, 5, 1);
    }

    return image;
}

juce::Image drawPlayMarker()
{
    auto image = juce::Image (juce::Image::RGB, 21, 16, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (76, 105, 113));
    g.setColour (juce::Colour (203, 203, 203));
    g.drawRect (0, 0, 21, 16, 1);

    // A small arrow pointing down at the playing step.
    juce::Path arrow;
    arrow.addTriangle (6.5f, 5.0f, 14.5f, 5.0f, 10.5f, 10.5f);
    g.setColour (juce::Colour (232, 236, 238));
    g.fillPath (arrow);
    return image;
}

} // namespace art

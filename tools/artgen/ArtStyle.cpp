/*
 * Draws the recurring pieces of the art with JUCE graphics, each from a path or text and an area
 * in pixels. Panels and beds fill a rounded outline and then add light and shadow under a
 * temporary clip, which is restored before the function returns. Text is laid out at the origin,
 * measured and then moved into place.
 */
#include "ArtStyle.h"

namespace art
{

juce::Font Fonts::make (bool isBold, float height, float extraKerning) const
{
    juce::Font font (isBold ? bold : regular);
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

void dropShadow (juce::Graphics& g, const juce::Path& path, float alpha, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colours::shadow.withAlpha (alpha), radius, offset).drawForPath (g, path);
}

void raisedPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, corner);
    // Drawn before the fill, which covers the part under the panel; the other way round it would
    // darken the face.
    dropShadow (g, outline, 0.45f, 4, { 1, 2 });

    g.setGradientFill (juce::ColourGradient::vertical (colours::panelTop, area.getY(),
                                                       colours::panelBottom, area.getBottom()));
    g.fillPath (outline);

    // The top edge catches the light, the bottom edge falls into shadow.
    g.saveState();
    // The clip keeps only the top strip, corner height plus one pixel, so the full outline can be
    // stroked and only its upper edge shows.
    g.reduceClipRegion (area.withHeight (corner + 1.0f).toNearestInt());
    g.setColour (colours::edgeLight);
    // A stroke is centred on its path. Moved down by half a pixel, an edge at y = 10 covers 10 to
    // 11 instead of blurring over two rows.
    g.strokePath (outline, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 0.5f));
    g.restoreState();

    g.saveState();
    g.reduceClipRegion (area.withTop (area.getBottom() - corner - 1.0f).toNearestInt());
    g.setColour (colours::edgeDark);
    g.strokePath (outline, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, -0.5f));
    g.restoreState();
}

void recessedBed (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, corner);
    g.setColour (fill);
    g.fillPath (outline);

    // An inner shadow along the top edge, a faint light line along the bottom.
    g.saveState();
    g.reduceClipRegion (outline);
    juce::Path rim;
    rim.addRectangle (area.expanded (6.0f));
    rim.addRoundedRectangle (area.translated (0.0f, 1.0f), corner);
    // With even-odd filling the inner shape becomes a hole, leaving a frame whose shadow falls
    // inward onto the bed.
    rim.setUsingNonZeroWinding (false);
    juce::DropShadow (colours::shadow.withAlpha (0.6f), 3, { 0, 1 }).drawForPath (g, rim);
    g.restoreState();

    g.setColour (colours::edgeLight.withAlpha (0.35f));
    g.drawHorizontalLine (juce::roundToInt (area.getBottom()), area.getX() + corner, area.getRight() - corner);
}

void spacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour, float letterSpacing,
                 juce::Justification justification)
{
    // JUCE takes kerning as a fraction of the font height: 2 pixels at height 10 become 0.2.
    auto spaced = font.withExtraKerningFactor (letterSpacing / font.getHeight());

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (spaced, text, 0.0f, 0.0f);

    // The trailing letter space is not part of the word's width.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth() - letterSpacing;

    // Capitals are centred on their cap height, and the baseline sits on a whole pixel.
    const auto capHeight = font.getAscent() * 0.70f;
    auto x = area.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    // y grows downward, so half the cap height is added: centre 20.2 and cap height 7 give 23.7,
    // rounded to 24.
    const auto baseline = (float) juce::roundToInt (area.getCentreY() + capHeight * 0.5f);
    glyphs.moveRangeOfGlyphs (0, -1, (float) juce::roundToInt (x), baseline);

    g.setColour (colour);
    glyphs.draw (g);
}

juce::Image makeImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

} // namespace art

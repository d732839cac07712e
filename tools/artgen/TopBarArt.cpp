/*
 * Draws the eight top-bar icons as vector shapes and returns them in two brightnesses, keyed by
 * file stem. A table pairs a name and a canvas size with a painter, and one loop runs that painter
 * twice on a fresh image, first in the light colour, then in the grey. The painters keep no state:
 * they take a graphics context and a colour and draw at fixed coordinates, so both versions of an
 * icon have the same shape.
 */
#include "TopBarArt.h"

#include <functional>

namespace art
{

namespace
{
    const juce::Colour bright { 0xffd2d2d2 };
    const juce::Colour dimmed { 0xff7a7d82 };

    // Lines are 3 px at this double size: a crisp 1.5 px on screen.
    constexpr float lineWidth = 3.0f;

    juce::PathStrokeType line()
    {
        return { lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    using Painter = std::function<void (juce::Graphics&, juce::Colour)>;

    void triangle (juce::Graphics& g, juce::Colour c, bool up)
    {
        juce::Path path;
        // Swapping the two heights flips the arrow: up puts the tip at y 7 and the base at 17,
        // down the reverse.
        const auto tipY = up ? 7.0f : 17.0f, baseY = up ? 17.0f : 7.0f;
        path.addTriangle (13.0f, baseY, 29.0f, baseY, 21.0f, tipY);
        g.setColour (c);
        g.fillPath (path);
        // Outlining the filled shape in the same colour rounds its corners and grows it by 0.75 px
        // on each side.
        g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void floppy (juce::Graphics& g, juce::Colour c)
    {
        juce::Path body;
        body.startNewSubPath (17.0f, 12.0f);
        body.lineTo (40.0f, 12.0f);
        body.lineTo (46.0f, 18.0f);
        body.lineTo (46.0f, 39.0f);
        body.lineTo (17.0f, 39.0f);
        body.closeSubPath();
        g.setColour (c);
        g.strokePath (body, line());

        juce::Path shutter;
        // The shutter's top edge lies on the body's at y 12, so the two strokes merge there.
        shutter.addRectangle (23.0f, 12.0f, 13.0f, 8.0f);
        g.strokePath (shutter, line());
        g.fillRoundedRectangle (23.0f, 27.0f, 17.0f, 9.0f, 1.5f);
    }

    void bin (juce::Graphics& g, juce::Colour c)
    {
        juce::Path path;
        path.startNewSubPath (17.0f, 15.0f);
        path.lineTo (45.0f, 15.0f);
        path.startNewSubPath (26.0f, 15.0f);
        path.lineTo (27.0f, 10.5f);
        path.lineTo (35.0f, 10.5f);
        path.lineTo (36.0f, 15.0f);
        // The body is left open at the top, below the lid line; the separate sub-paths keep lid,
        // handle, body and ribs from being joined.
        path.startNewSubPath (20.5f, 19.0f);
        path.lineTo (22.5f, 40.0f);
        path.lineTo (39.5f, 40.0f);
        path.lineTo (41.5f, 19.0f);

        for (auto x : { 27.5f, 34.5f })
        {
            path.startNewSubPath (x, 23.0f);
            path.lineTo (x, 35.0f);
        }

        g.setColour (c);
        g.strokePath (path, line());
    }

    void die (juce::Graphics& g, juce::Colour c)
    {
        const juce::Rectangle<float> box { 17.5f, 11.5f, 27.0f, 27.0f };
        g.setColour (c);
        g.drawRoundedRectangle (box, 5.0f, lineWidth);

        // The pips are fractions of the box: 0.28 of 27 px puts the left ones 7.56 px in. The
        // first pair is spelled out because the list's type is deduced from it.
        for (auto [fx, fy] : { std::pair { 0.28f, 0.28f }, { 0.72f, 0.28f }, { 0.5f, 0.5f }, { 0.28f, 0.72f }, { 0.72f, 0.72f } })
            g.fillEllipse (juce::Rectangle<float> (5.5f, 5.5f).withCentre ({ box.getX() + box.getWidth() * fx,
                                                                           box.getY() + box.getHeight() * fy }));
    }

    void bell (juce::Graphics& g, juce::Colour c)
    {
        juce::Path path;
        path.startNewSubPath (10.0f, 28.0f);
        path.lineTo (30.0f, 28.0f);
        path.startNewSubPath (12.5f, 28.0f);
        path.quadraticTo (14.5f, 25.0f, 14.5f, 19.5f);
        path.cubicTo (14.5f, 14.5f, 17.0f, 11.0f, 20.0f, 11.0f);
        path.cubicTo (23.0f, 11.0f, 25.5f, 14.5f, 25.5f, 19.5f);
        path.quadraticTo (25.5f, 25.0f, 27.5f, 28.0f);
        path.startNewSubPath (20.0f, 8.0f);
        path.lineTo (20.0f, 10.5f);
        g.setColour (c);
        g.strokePath (path, line());

        juce::Path clapper;
        // Angles run clockwise from the top, so half pi to one and a half pi is the lower half of
        // the circle.
        clapper.addCentredArc (20.0f, 30.0f, 3.2f, 3.2f, 0.0f, 0.5f * juce::MathConstants<float>::pi,
                               1.5f * juce::MathConstants<float>::pi, true);
        g.strokePath (clapper, line());
    }

    void bars (juce::Graphics& g, juce::Colour c)
    {
        juce::Path path;

        for (auto y : { 12.0f, 20.0f, 28.0f })
        {
            path.startNewSubPath (10.0f, y);
            path.lineTo (30.0f, y);
        }

        g.setColour (c);
        g.strokePath (path, line());
    }

    void power (juce::Graphics& g, juce::Colour c)
    {
        juce::Path path;
        // The arc stops 0.22 pi short of the top on both sides, a gap of about 79 degrees for the
        // upright line.
        path.addCentredArc (20.0f, 21.0f, 10.0f, 10.0f, 0.0f, 0.22f * juce::MathConstants<float>::pi,
                            1.78f * juce::MathConstants<float>::pi, true);
        path.startNewSubPath (20.0f, 8.0f);
        path.lineTo (20.0f, 19.0f);
        g.setColour (c);
        g.strokePath (path, line());
    }
}

std::map<std::string, juce::Image> drawTopBarIcons()
{
    struct Icon
    {
        const char* name;
        // The painters do not scale to these sizes: a smaller canvas crops the icon, a larger one
        // leaves it off centre.
        int width, height;
        Painter paint;
    };

    const Icon icons[] {
        { "previous", 42, 24, [] (auto& g, auto c) { triangle (g, c, true); } },
        { "next", 42, 24, [] (auto& g, auto c) { triangle (g, c, false); } },
        { "save", 62, 50, floppy },
        { "delete", 62, 50, bin },
        { "randomize", 62, 50, die },
        { "bell", 40, 40, bell },
        { "options", 40, 40, bars },
        { "power", 40, 40, power },
    };

    std::map<std::string, juce::Image> images;

    for (const auto& icon : icons)
    {
        for (const auto isBright : { true, false })
        {
            auto image = makeImage (icon.width, icon.height);
            juce::Graphics g (image);
            icon.paint (g, isBright ? bright : dimmed);
            images[std::string ("qx41_top_") + icon.name + (isBright ? "" : "_dim")] = image;
        }
    }

    return images;
}

} // namespace art

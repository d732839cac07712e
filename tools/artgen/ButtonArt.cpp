/*
 * Draws the images of the editor's keys and small symbols, each into its own transparent image
 * that is returned to the caller. Row controls get a face from drawKeyFace, which lights up when
 * on, and a glyph on top. The power and run keys go through drawLargeKey, whose face stays unlit;
 * their state shows in the glyph colour, the LED and a slight darkening. Painting order matters
 * throughout, because later shapes cover earlier ones. drawMarker paints nothing of its own but
 * copies from the background, which must be finished by then.
 */
#include "ButtonArt.h"

namespace art
{

namespace
{
    // Glyphs on a lit row key: dark on the accent fill, light on the mute fill.
    const juce::Colour glyphOnDark { 0xff202020 };
    const juce::Colour glyphOnLight { 0xfff4f1ec };

    // Rounded ends reach half the thickness past the end points of an open path, so a 2-px stroke
    // grows by 1 px at each end.
    juce::PathStrokeType stroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** A letter as a path, its box centred on the given point and snapped to whole pixels. */
    juce::Path letterPath (const juce::String& letter, const juce::Font& font, juce::Point<float> centre)
    {
        // The text is laid out with its baseline at y = 0 and centred by the bounds of its
        // outline, not by font metrics. Because the shift is a whole number of pixels, the
        // baseline stays on a pixel boundary, at the price of sitting up to half a pixel off
        // centre.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, letter, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        const auto box = path.getBounds();
        path.applyTransform (juce::AffineTransform::translation (
            (float) juce::roundToInt (centre.x - box.getCentreX()),
            (float) juce::roundToInt (centre.y - box.getCentreY())));
        return path;
    }

    // Expects a face whose edges lie on half pixels, so that the 1-px outline, centred on the
    // edge, fills whole pixels. litFill is read only when on is true.
    void drawKeyFace (juce::Graphics& g, juce::Rectangle<float> face, float corner, bool on, juce::Colour litFill)
    {
        juce::Path outline;
        outline.addRoundedRectangle (face, corner);

        if (on)
        {
            g.setGradientFill (juce::ColourGradient::vertical (litFill.brighter (0.12f), face.getY(),
                                                               litFill.darker (0.12f), face.getBottom()));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient::vertical (colours::keyOff.brighter (0.08f), face.getY(),
                                                               colours::keyOff.darker (0.1f), face.getBottom()));
        }

        g.fillPath (outline);

        // Light top edge, dark outline: the same edge treatment as the panels.
        g.setColour (colours::edgeDark);
        g.strokePath (outline, juce::PathStrokeType (1.0f));
        g.setColour ((on ? litFill.brighter (0.45f) : colours::edgeLight).withAlpha (0.9f));
        // The row just inside the outline: a face starting at y = 0.5 has its outline in row 0 and
        // this line in row 1. It stops one corner radius short at both ends to stay clear of the
        // rounding.
        g.drawHorizontalLine ((int) face.getY() + 1, face.getX() + corner, face.getRight() - corner);
    }

    void drawDie (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        const auto side = 9.0f;
        auto box = juce::Rectangle<float> (side, side).withCentre (area.getCentre()).translated (0.0f, 0.0f);
        // Rounding and then adding half a pixel puts the 1-px frame on whole pixels, wherever the
        // centre of the area falls.
        box.setPosition ((float) juce::roundToInt (box.getX()) + 0.5f, (float) juce::roundToInt (box.getY()) + 0.5f);
        g.setColour (colour);
        g.drawRoundedRectangle (box, 1.5f, 1.0f);

        // Offsets count from the box's top left corner; a pip at 2.5 covers 2 to 4 in that
        // direction.
        const auto pip = [&] (float fx, float fy)
        {
            g.fillRect (juce::Rectangle<float> (box.getX() + fx - 0.5f, box.getY() + fy - 0.5f, 2.0f, 2.0f));
        };

        pip (2.5f, 2.5f); pip (6.5f, 2.5f); pip (4.5f, 4.5f); pip (2.5f, 6.5f); pip (6.5f, 6.5f);
    }

    // Angles run clockwise from twelve o'clock, as addCentredArc takes them. The first half goes
    // from 0.1 pi to 0.82 pi, or 18 to about 148 degrees, and the second is the same turned by 180
    // degrees. The gaps between them leave room for the arrowheads.
    void drawCycleArrows (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        const auto c = area.getCentre();
        const auto r = 4.0f;
        g.setColour (colour);

        for (int half = 0; half < 2; ++half)
        {
            const auto from = juce::MathConstants<float>::pi * ((float) half + 0.1f);
            const auto to = juce::MathConstants<float>::pi * ((float) half + 0.82f);
            juce::Path arc;
            arc.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
            g.strokePath (arc, juce::PathStrokeType (1.2f));

            // An arrowhead at the end of each half, pointing along the turn.
            const auto tip = c + juce::Point<float> (std::sin (to), -std::cos (to)) * r;
            // The point at angle t is (sin t, -cos t), so its derivative (cos t, sin t) is the
            // direction of travel, and the radius itself serves as the perpendicular. The head
            // reaches 2.2 px ahead of the arc's end and is 3.8 px wide at its base.
            const auto along = juce::Point<float> (std::cos (to), std::sin (to));
            const auto across = juce::Point<float> (std::sin (to), -std::cos (to));
            juce::Path head;
            head.addTriangle (tip + along * 2.2f, tip - along * 0.6f + across * 1.9f, tip - along * 0.6f - across * 1.9f);
            g.fillPath (head);
        }
    }

    void drawCross (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        const auto c = area.getCentre();
        const auto d = 3.0f;
        juce::Path cross;
        cross.startNewSubPath (c.x - d, c.y - d);
        cross.lineTo (c.x + d, c.y + d);
        // A new sub-path lifts the pen; a lineTo here would join the two diagonals along one side.
        cross.startNewSubPath (c.x + d, c.y - d);
        cross.lineTo (c.x - d, c.y + d);
        g.setColour (colour);
        g.strokePath (cross, stroke (1.5f));
    }

    // The arc runs from 36 to 324 degrees and leaves a 72-degree gap at the top for the bar. With
    // r = 8 the bar goes from 9 px above the centre to 1.2 px above it. The caller strokes the
    // path, as it is open.
    juce::Path powerSymbol (juce::Point<float> c, float r)
    {
        juce::Path symbol;
        symbol.addCentredArc (c.x, c.y, r, r, 0.0f, 0.2f * juce::MathConstants<float>::pi,
                              1.8f * juce::MathConstants<float>::pi, true);
        symbol.startNewSubPath (c.x, c.y - r - 1.0f);
        symbol.lineTo (c.x, c.y - r * 0.15f);
        return symbol;
    }

    void drawLed (juce::Graphics& g, juce::Rectangle<float> led, bool on)
    {
        if (on)
        {
            g.setColour (colours::accent.withAlpha (0.28f));
            // The halo goes under the LED and reaches 2 px beyond it on every side, so callers
            // need that much room around the rectangle.
            g.fillRoundedRectangle (led.expanded (2.0f), 3.0f);
            g.setColour (colours::accent);
            g.fillRoundedRectangle (led, 1.5f);
            g.setColour (colours::accent.brighter (0.6f).withAlpha (0.8f));
            g.fillRoundedRectangle (led.reduced (1.0f, 0.0f).withHeight (1.0f), 0.5f);
        }
        else
        {
            g.setColour (colours::recess);
            g.fillRoundedRectangle (led, 1.5f);
            g.setColour (colours::dim.withAlpha (0.35f));
            g.drawRoundedRectangle (led, 1.5f, 0.8f);
        }
    }

    /** A large hardware key with its shadow; returns the face area for the caller's glyph. */
    juce::Rectangle<float> drawLargeKey (juce::Graphics& g, juce::Rectangle<float> face, bool on)
    {
        juce::Path outline;
        outline.addRoundedRectangle (face, 4.0f);
        // The shadow has to be painted before the face that covers most of it. When pressed it is
        // fainter and falls 1 px down instead of 2, which makes the key look closer to the panel.
        dropShadow (g, outline, on ? 0.4f : 0.55f, 3, { 1, on ? 1 : 2 });
        // Passing false keeps the face grey in both states, so the accent colour given here has no
        // effect.
        drawKeyFace (g, face, 4.0f, false, colours::accent);

        // A pressed key sits a little lower and darker.
        if (on)
        {
            g.setColour (juce::Colours::black.withAlpha (0.12f));
            g.fillPath (outline);
        }

        return face;
    }
}

juce::Image drawRowControl (const layout::RowControlSpec& spec, bool on, const Fonts& fonts)
{
    auto image = makeImage (spec.width, spec.height);
    juce::Graphics g (image);
    // The half-pixel inset keeps the outline inside the image: at a width of 20 the face spans 0.5
    // to 19.5 and its outline 0 to 20.
    const auto face = juce::Rectangle<float> (0.5f, 0.5f, (float) spec.width - 1.0f, (float) spec.height - 1.0f);

    using layout::RowControl;
    const auto litFill = spec.kind == RowControl::mute ? colours::mute : colours::accent;
    drawKeyFace (g, face, 2.5f, on, litFill);

    const auto glyph = on ? (spec.kind == RowControl::mute ? glyphOnLight : glyphOnDark) : colours::glyphOff;
    const auto centre = face.getCentre();

    // There is no default, so a new kind needs its own case here or its key comes out without a
    // glyph.
    switch (spec.kind)
    {
        case RowControl::mute:
        case RowControl::solo:
        {
            const auto letter = letterPath (spec.kind == RowControl::mute ? "M" : "S",
                                            fonts.make (true, 11.0f), centre);
            g.setColour (glyph);
            g.fillPath (letter);
            break;
        }
        case RowControl::randomize:   drawDie (g, face, glyph); break;
        case RowControl::randomCycle: drawCycleArrows (g, face, glyph); break;
        case RowControl::clear:       drawCross (g, face, glyph); break;
    }

    return image;
}

juce::Image drawPowerKey (bool on)
{
    auto image = makeImage (layout::powerButton.w, layout::powerButton.h);
    juce::Graphics g (image);
    // The face is given in fixed pixels while the image size comes from the layout, so a change of
    // the button's size there has to be matched here. The margin around the face holds the shadow.
    const auto face = drawLargeKey (g, { 3.5f, 2.5f, 67.0f, 44.0f }, on);

    const auto symbolColour = on ? colours::accent : colours::glyphOff;
    g.setColour (symbolColour);
    // Centred 3 px low to clear the LED: the face's middle is at y = 24.5, the symbol's at 27.5,
    // and its bar begins at 18.5, below the LED's lower edge at 10.5.
    g.strokePath (powerSymbol ({ face.getCentreX(), face.getCentreY() + 3.0f }, 8.0f), stroke (2.0f));
    drawLed (g, { face.getCentreX() - 9.0f, face.getY() + 5.0f, 18.0f, 3.0f }, on);
    return image;
}

juce::Image drawRunKey (bool on)
{
    auto image = makeImage (layout::runButton.w, layout::runButton.h);
    juce::Graphics g (image);
    const auto face = drawLargeKey (g, { 3.5f, 2.5f, 42.0f, 42.0f }, on);

    // The triangle's centre of mass lies 1 px left of c, so moving c 1.5 px to the right brings
    // its weight close to the middle of the face.
    const auto c = juce::Point<float> (face.getCentreX() + 1.5f, face.getCentreY() + 3.0f);
    juce::Path triangle;
    triangle.addTriangle (c.x - 5.0f, c.y - 7.0f, c.x - 5.0f, c.y + 7.0f, c.x + 7.0f, c.y);
    g.setColour (on ? colours::accent : colours::glyphOff);
    g.fillPath (triangle);
    drawLed (g, { face.getCentreX() - 7.0f, face.getY() + 5.0f, 14.0f, 3.0f }, on);
    return image;
}

juce::Image drawMarker (const juce::Image& background)
{
    auto image = makeImage (layout::marker.w, layout::marker.h);

    // Pixels are set directly rather than drawn, so they replace the transparent ones without
    // blending or resampling and match the background exactly.
    for (int x = 0; x < layout::marker.w; ++x)
        for (int y = 0; y < layout::marker.h; ++y)
            image.setPixelAt (x, y, background.getPixelAt (layout::marker.x + x, layout::marker.y + y));

    return image;
}

// A small triangle pointing down, with its size fixed here and not taken from the layout.
juce::Image drawGlyph()
{
    auto image = makeImage (8, 10);
    juce::Graphics g (image);
    juce::Path arrow;
    arrow.addTriangle (1.0f, 3.0f, 7.0f, 3.0f, 4.0f, 7.5f);
    g.setColour (colours::label);
    g.fillPath (arrow);
    return image;
}

juce::Image drawPadlock (bool closed)
{
    auto image = makeImage (64, 64);
    juce::Graphics g (image);

    const juce::Colour shackleColour { 0xff8d9db3 };
    juce::Path shackle;
    const auto lift = closed ? 0.0f : 9.0f;
    shackle.startNewSubPath (20.0f, 30.0f - lift);
    shackle.lineTo (20.0f, 20.0f - lift);
    // The arc passes over the top from left to right. The final false continues the current
    // sub-path, so the left leg, the arc and the right leg are stroked as one line with smooth
    // joints.
    shackle.addCentredArc (32.0f, 20.0f - lift, 12.0f, 12.0f, 0.0f, -0.5f * juce::MathConstants<float>::pi,
                           0.5f * juce::MathConstants<float>::pi, false);
    shackle.lineTo (44.0f, closed ? 30.0f : 22.0f - lift);
    g.setColour (shackleColour);
    g.strokePath (shackle, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // Painted after the shackle: when closed, the legs end at y = 30 and the body, which starts at
    // 29, hides their flat ends.
    const juce::Rectangle<float> body { 12.0f, 29.0f, 40.0f, 30.0f };
    g.setGradientFill (juce::ColourGradient::vertical (colours::accent.brighter (0.15f), body.getY(),
                                                       colours::accent.darker (0.25f), body.getBottom()));
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (colours::accent.darker (0.6f));
    // The keyhole is a circle and a slot, both centred on x = 32 like the body; they overlap by 2
    // px so that no seam shows.
    g.fillEllipse (29.0f, 38.0f, 6.0f, 6.0f);
    g.fillRect (30.5f, 42.0f, 3.0f, 8.0f);
    return image;
}

} // namespace art

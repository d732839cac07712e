/*
 * Renders a control's whole value range as one tall image with a frame for each position, so
 * showing a value only means picking a frame. Parts that never change are drawn once into a base
 * image, which is copied into each frame before the value-dependent parts go on top. Rotary knobs
 * get a lit arc and a pointer; the pan style branches off early to a horizontal track with a
 * thumb. Sizes come from two geometry functions that depend only on style and frame size, and the
 * background calls the same ones to place its labels.
 */
#include "KnobArt.h"

namespace art
{

namespace
{
    // The value arc runs clockwise from 7:30 to 4:30; JUCE measures angles from 12 o'clock.
    constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
    constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;

    // Maps 0 to -135 degrees, 0.5 to straight up and 1 to +135 degrees, a sweep of 270 degrees.
    // The value is not clamped, so callers have to keep it between 0 and 1.
    float angleFor (float value)
    {
        return startAngle + (endAngle - startAngle) * value;
    }

    juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
    {
        juce::Path path;
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return path;
    }

    /** Everything that does not move: shadow, arc track, outer ring and the lit cap. */
    juce::Image drawKnobBase (const KnobGeometry& k, int width, int height)
    {
        // The order matters: the shadow lies under everything, the arc track comes before the
        // ring, and the cap covers the ring's middle so that only a dark edge stays visible around
        // it.
        auto image = makeImage (width, height);
        juce::Graphics g (image);
        const auto c = k.centre;

        juce::Path ring;
        ring.addEllipse (c.x - k.ringRadius, c.y - k.ringRadius, 2.0f * k.ringRadius, 2.0f * k.ringRadius);
        // Rings with a radius above 20 px get a wider shadow that falls further down, in keeping
        // with their size.
        dropShadow (g, ring, 0.55f, k.ringRadius > 20.0f ? 4 : 2, { 1, k.ringRadius > 20.0f ? 2 : 1 });

        g.setColour (colours::recess);
        g.strokePath (arc (c, k.arcRadius, startAngle, endAngle),
                      juce::PathStrokeType (k.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (colours::recess);
        g.fillPath (ring);

        juce::Path cap;
        cap.addEllipse (c.x - k.capRadius, c.y - k.capRadius, 2.0f * k.capRadius, 2.0f * k.capRadius);
        // The gradient runs diagonally from upper left to lower right, so the light seems to come
        // from the same side as the one casting the shadows.
        juce::ColourGradient capFill (colours::capLight, c.x - k.capRadius * 0.7f, c.y - k.capRadius * 0.7f,
                                      colours::capDark, c.x + k.capRadius * 0.8f, c.y + k.capRadius * 0.8f, false);
        g.setGradientFill (capFill);
        g.fillPath (cap);

        // A thin light rim on the upper half of the cap, fading out towards the sides.
        juce::ColourGradient rim (colours::edgeLight.brighter (0.25f), c.x, c.y - k.capRadius,
                                  colours::edgeLight.withAlpha (0.0f), c.x, c.y + k.capRadius * 0.2f, false);
        g.setGradientFill (rim);
        g.strokePath (cap, juce::PathStrokeType (1.0f));
        return image;
    }
}

KnobGeometry knobGeometry (layout::KnobStyle style, int frameWidth, int frameHeight)
{
    using layout::KnobStyle;

    // For a master knob the label row is taken off first, so the knob is centred in the space
    // above the label and not in the whole frame.
    const auto knobAreaHeight = (float) (style == KnobStyle::master ? frameHeight - masterLabelHeight : frameHeight);
    // The shorter side decides, so the knob stays round and fits in a frame that is not square.
    // The 2 px margin leaves room for the glow, which extends 1.5 px beyond this radius.
    const auto outer = std::min ((float) frameWidth, knobAreaHeight) * 0.5f - 2.0f;

    KnobGeometry k {};
    k.centre = { (float) frameWidth * 0.5f, knobAreaHeight * 0.5f };

    if (style == KnobStyle::pan)
    {
        k.arcThickness = 2.0f;
        k.arcRadius = outer - 1.0f;
        k.ringRadius = k.arcRadius - 3.5f;
        k.capRadius = k.ringRadius - 1.5f;
        k.pointerThickness = 1.6f;
    }
    else
    {
        // Each radius follows from the one before, so changing an outer part moves everything
        // inside it. A master frame of 60 x 76 leaves 60 x 60 for the knob: outer is 28, the arc
        // 26.5, the ring 21.5 and the cap 19.
        k.arcThickness = 3.0f;
        k.arcRadius = outer - 1.5f;
        k.ringRadius = k.arcRadius - 5.0f;
        k.capRadius = k.ringRadius - 2.5f;
        k.pointerThickness = 2.2f;
    }

    return k;
}

PanGeometry panGeometry (int frameWidth, int frameHeight)
{
    // The 18 px on either side of the track hold the letters L and R in the background. Together
    // with the 10 px thumb this means a frame must be wider than 44 px for the thumb to travel at
    // all.
    return { 18.0f, (float) frameWidth - 18.0f, (float) frameHeight * 0.5f, 10.0f };
}

namespace
{
    /** Pan: a recessed track lit from its centre towards the side, and a small raised thumb. */
    juce::Image drawPanStrip (int w, int h)
    {
        const auto p = panGeometry (w, h);
        const auto track = juce::Rectangle<float> (p.trackLeft, p.centreY - 3.0f, p.trackRight - p.trackLeft, 6.0f);

        auto base = makeImage (w, h);
        {
            // The inner block ends this drawing context before the base image is used as a source
            // for the frames.
            juce::Graphics g (base);
            recessedBed (g, track, 3.0f);

            // The centre detent.
            g.setColour (colours::dim);
            g.fillRect (juce::Rectangle<float> (track.getCentreX() - 0.5f, track.getY() - 5.0f, 1.0f, 3.0f));
            g.fillRect (juce::Rectangle<float> (track.getCentreX() - 0.5f, track.getBottom() + 2.0f, 1.0f, 3.0f));
        }

        auto strip = makeImage (w, h * layout::framesPerStrip);
        juce::Graphics g (strip);
        // The thumb may overhang the track by 1 px at each end. For a width of 80 the track runs
        // from 18 to 62 and the thumb's centre from 22 to 58, so at frame 0 the thumb covers 17 to
        // 27.
        const auto travelLeft = p.trackLeft + p.thumbWidth * 0.5f - 1.0f;
        const auto travel = p.trackRight - p.trackLeft - p.thumbWidth + 2.0f;

        for (int frame = 0; frame < layout::framesPerStrip; ++frame)
        {
            // Dividing by one less than the frame count makes the last frame exactly 1. With 65
            // frames, frame 32 is exactly 0.5, the centre position.
            const auto value = (float) frame / (float) (layout::framesPerStrip - 1);
            const auto x = travelLeft + travel * value;

            // The origin moves to this frame's top, and the clip then applies in the frame's own
            // coordinates, so shadows and glow cannot spill into neighbouring frames. Restoring at
            // the end of the loop is essential, because otherwise the offsets would add up and the
            // clips would shrink to nothing.
            g.saveState();
            g.setOrigin (0, frame * h);
            g.reduceClipRegion (0, 0, w, h);
            g.drawImageAt (base, 0, 0);

            const auto centre = track.getCentreX();

            if (std::abs (x - centre) > 0.5f)
            {
                // Taking the smaller of the two positions as the left edge lets one rectangle
                // serve both sides. At the centre its width would be zero, so the check above
                // leaves the track dark.
                const auto lit = juce::Rectangle<float> (std::min (x, centre), track.getY() + 1.0f,
                                                         std::abs (x - centre), track.getHeight() - 2.0f);
                g.setColour (colours::accent.withAlpha (0.2f));
                g.fillRoundedRectangle (lit.expanded (0.0f, 1.5f), 2.0f);
                g.setColour (colours::accent);
                g.fillRoundedRectangle (lit, 2.0f);
            }

            const auto thumb = juce::Rectangle<float> (p.thumbWidth, (float) h - 10.0f).withCentre ({ x, p.centreY });
            juce::Path thumbPath;
            thumbPath.addRoundedRectangle (thumb, 2.5f);
            dropShadow (g, thumbPath, 0.6f, 2, { 1, 1 });
            g.setGradientFill (juce::ColourGradient::vertical (colours::capLight, thumb.getY(),
                                                               colours::capDark, thumb.getBottom()));
            g.fillPath (thumbPath);
            g.setColour (colours::edgeDark);
            g.strokePath (thumbPath, juce::PathStrokeType (1.0f));
            g.setColour (colours::pointer);
            g.fillRect (juce::Rectangle<float> (x - 0.75f, thumb.getY() + 3.0f, 1.5f, thumb.getHeight() - 6.0f));

            g.restoreState();
        }

        return strip;
    }
}

juce::Image drawKnobStrip (const layout::KnobSpec& spec)
{
    const int w = spec.bounds.w, h = spec.bounds.h;

    // Pan controls leave here, before any rotary geometry is computed, because their strip has
    // neither ring nor pointer.
    if (spec.style == layout::KnobStyle::pan)
        return drawPanStrip (w, h);

    const auto k = knobGeometry (spec.style, w, h);
    const auto base = drawKnobBase (k, w, h);
    const bool fromCentre = spec.style == layout::KnobStyle::pan;

    auto strip = makeImage (w, h * layout::framesPerStrip);
    juce::Graphics g (strip);

    for (int frame = 0; frame < layout::framesPerStrip; ++frame)
    {
        const auto value = (float) frame / (float) (layout::framesPerStrip - 1);
        // Successive frames of a 65-frame strip are 270 / 64, or about 4.2 degrees, apart.
        const auto angle = angleFor (value);

        g.saveState();
        g.setOrigin (0, frame * h);
        g.reduceClipRegion (0, 0, w, h);
        g.drawImageAt (base, 0, 0);

        const auto litFrom = fromCentre ? 0.0f : startAngle;

        // In frame 0 the angle equals the start of the arc, so there is nothing to light and the
        // dark track stays visible.
        if (std::abs (angle - litFrom) > 0.001f)
        {
            const auto lit = arc (k.centre, k.arcRadius, std::min (litFrom, angle), std::max (litFrom, angle));
            // The faint stroke is 3 px thicker and goes first, so it shows as a glow of 1.5 px on
            // either side of the solid arc.
            g.setColour (colours::accent.withAlpha (0.18f));
            g.strokePath (lit, juce::PathStrokeType (k.arcThickness + 3.0f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
            g.setColour (colours::accent);
            g.strokePath (lit, juce::PathStrokeType (k.arcThickness, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        }

        // The pointer runs from 40 % of the cap's radius to its rim.
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        const auto inner = k.centre + direction * (k.capRadius * 0.4f);
        // Stopping 1.5 px short leaves room for the rounded end, which adds half the pointer's
        // thickness: 1.1 px at a thickness of 2.2, still inside the cap.
        const auto outerEnd = k.centre + direction * (k.capRadius - 1.5f);
        juce::Path pointer;
        pointer.startNewSubPath (inner);
        pointer.lineTo (outerEnd);
        g.setColour (colours::pointer);
        g.strokePath (pointer, juce::PathStrokeType (k.pointerThickness, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));

        g.restoreState();
    }

    return strip;
}

} // namespace art

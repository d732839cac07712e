/*
 * Paints the static window picture once, back to front, into an in-memory image: window colour,
 * panels, logo, sound section, then sequencer. Most positions come from the shared layout table,
 * while the panel rectangles and a few text rows are fixed numbers here that have to agree with
 * it. The knob labels also read the geometry used to draw the knob strips, so a change to a knob's
 * size moves its label too. Later layers cover earlier ones, so each section draws its raised
 * panel before the grooves, beds and text on it.
 */
#include "BackgroundArt.h"

#include "EditorLayout.h"
#include "KnobArt.h"

namespace art
{

namespace
{
    using layout::Box;

    juce::Rectangle<float> toRect (Box b)
    {
        return { (float) b.x, (float) b.y, (float) b.w, (float) b.h };
    }

    // Panels: the top bar, the sound section (five drum columns and the master) and the
    // sequencer. Margins follow the outermost controls.
    const juce::Rectangle<float> topBarPanel { 8.0f, 8.0f, 896.0f, 70.0f };
    // The panels stack with small gaps: the top bar ends at y 78, this one runs from 84 to 454,
    // and the sequencer from 458 to 664. With x from 8 to 904, that leaves 8 px free on every side
    // of the 912 x 672 window.
    const juce::Rectangle<float> soundPanel { 8.0f, 84.0f, 896.0f, 370.0f };
    const juce::Rectangle<float> sequencerPanel { 8.0f, 458.0f, 896.0f, 206.0f };
    constexpr float panelCorner = 5.0f;

    // The grooves keep 8 px clear of the sound panel's top and bottom edges (84 + 8 and 454 - 8).
    constexpr int columnTop = 92, columnBottom = 446;
    constexpr int namePlateY = 433, namePlateHeight = 16;

    // The table holds four knobs per drum in a row, so drum 2 starts at entry 8. This reads only
    // the first of the four, which therefore has to be the leftmost for the grooves to fall midway
    // between columns.
    int columnLeft (int drum)   { return layout::knobs[(size_t) (drum * 4)].bounds.x; }

    /** The horizontal extent of a drum's knobs, for centring its name plate. */
    std::pair<int, int> drumExtent (int drum)
    {
        // The start values lie beyond the 912 px window and at its left edge, so the first knob
        // replaces both.
        int left = 10000, right = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto b = layout::knobs[(size_t) (drum * 4 + i)].bounds;
            left = std::min (left, b.x);
            right = std::max (right, b.right());
        }

        return { left, right };
    }

    // A dark line with a half-transparent light one directly to its right reads as a cut in the
    // panel. The pair occupies pixel columns x and x + 1.
    void groove (juce::Graphics& g, float x, int top, int bottom)
    {
        g.setColour (colours::edgeDark);
        g.drawVerticalLine ((int) x, (float) top, (float) bottom);
        g.setColour (colours::edgeLight.withAlpha (0.55f));
        g.drawVerticalLine ((int) x + 1, (float) top, (float) bottom);
    }

    void namePlate (juce::Graphics& g, const Fonts& fonts, const juce::String& name, int left, int right)
    {
        // The plate is inset 6 px from each end of the knob extent: knobs from 20 to 190 give a
        // plate from 26 to 184.
        const auto plate = juce::Rectangle<float> ((float) left + 6.0f, (float) namePlateY,
                                                   (float) (right - left) - 12.0f, (float) namePlateHeight);
        recessedBed (g, plate, 3.0f);
        spacedText (g, name, plate, fonts.make (true, 11.0f), colours::title, 1.2f);
    }

    void drawKnobLabels (juce::Graphics& g, const Fonts& fonts)
    {
        const auto labelFont = fonts.make (false, 10.0f);

        for (const auto& knob : layout::knobs)
        {
            const auto frame = toRect (knob.bounds);
            const auto k = knobGeometry (knob.style, knob.bounds.w, knob.bounds.h);

            if (knob.style == layout::KnobStyle::pan)
            {
                // The pan indicator carries its sides at the ends of its track.
                const auto p = panGeometry (knob.bounds.w, knob.bounds.h);
                const auto cy = frame.getY() + p.centreY;
                // Both letter boxes are 10 px wide and stay 3 px off the track. As the track
                // begins 18 px inside the frame, the L box starts 5 px from the frame's left edge,
                // and the R box ends 5 px from its right edge.
                spacedText (g, "L", { frame.getX() + p.trackLeft - 13.0f, cy - 6.0f, 10.0f, 12.0f },
                            labelFont, colours::label, 0.0f);
                spacedText (g, "R", { frame.getX() + p.trackRight + 3.0f, cy - 6.0f, 10.0f, 12.0f },
                            labelFont, colours::label, 0.0f);
                continue;
            }

            // Master knobs reserve a row at the bottom of their frame, and the label is centred in
            // it. Other labels are centred 10 px below the ring, in the opening of the value arc.
            // In a 50 x 50 frame the ring radius is 16.5, so the label centre lies at 25 + 16.5 +
            // 10 = 51.5, slightly below the frame.
            const auto cy = knob.style == layout::KnobStyle::master
                                ? frame.getBottom() - (float) masterLabelHeight * 0.5f
                                : frame.getY() + k.centre.y + k.ringRadius + 10.0f;
            spacedText (g, knob.label.data(), { frame.getX(), cy - 6.0f, frame.getWidth(), 12.0f },
                        labelFont, colours::label, 1.0f);
        }
    }

    void drawSoundSection (juce::Graphics& g, const Fonts& fonts)
    {
        raisedPanel (g, soundPanel, panelCorner);

        // Grooves between the drum columns, and a double one before the master section.
        for (int drum = 1; drum < layout::numDrums; ++drum)
        {
            // The groove goes midway between the previous column's right edge and this column's
            // left edge, in whole pixels: 180 and 191 give 185.
            const auto previousRight = drumExtent (drum - 1).second;
            groove (g, (float) ((previousRight + columnLeft (drum)) / 2), columnTop, columnBottom);
        }

        // Entries 0 to 19 belong to the five drums, so the master knobs begin at entry 20. Adding
        // a drum or a knob per drum shifts this index, the one in the loop below and the drum
        // number 4 on the next line.
        const auto masterLeft = layout::knobs[20].bounds.x;
        const auto cymbalRight = drumExtent (4).second;
        // Each groove is two pixels wide, so offsets -2 and +1 fill the columns at -2, -1, +1 and
        // +2 and leave one panel-coloured column exactly in the middle.
        groove (g, (float) ((cymbalRight + masterLeft) / 2 - 2), columnTop, columnBottom);
        groove (g, (float) ((cymbalRight + masterLeft) / 2 + 1), columnTop, columnBottom);

        for (int drum = 0; drum < layout::numDrums; ++drum)
        {
            const auto [left, right] = drumExtent (drum);
            // Only a character pointer is passed on, without a length, so the titles in the table
            // must be null-terminated.
            namePlate (g, fonts, layout::drumTitles[(size_t) drum].data(), left, right);
        }

        int masterRight = 0;

        for (size_t i = 20; i < layout::knobs.size(); ++i)
            masterRight = std::max (masterRight, layout::knobs[i].bounds.right());

        namePlate (g, fonts, "MASTER", masterLeft, masterRight);
        drawKnobLabels (g, fonts);
    }

    void drawLogo (juce::Graphics& g, const Fonts& fonts)
    {
        const auto area = toRect (layout::logoArea);

        // Four pads, one lit: the product's mark.
        const auto pad = 8.0f, gap = 3.0f;
        // Two pads and a gap make a block of 19 px; subtracting 8 + 1.5 from the centre line puts
        // half of it above.
        const auto markX = area.getX() + 4.0f, markY = area.getCentreY() - pad - gap * 0.5f;

        for (int i = 0; i < 4; ++i)
        {
            // The remainder picks the column and the integer quotient the row, at a pitch of 11
            // px. Pad 1 is therefore the top right one, and it is the lit one.
            const auto r = juce::Rectangle<float> (markX + (float) (i % 2) * (pad + gap),
                                                   markY + (float) (i / 2) * (pad + gap), pad, pad);
            g.setColour (i == 1 ? colours::accent : colours::capLight);
            g.fillRoundedRectangle (r, 1.5f);
        }

        const auto textX = markX + 2.0f * pad + gap + 12.0f;
        juce::GlyphArrangement name;
        const auto nameFont = fonts.make (true, 30.0f, -0.01f);
        name.addLineOfText (nameFont, "QX-41", textX, (float) juce::roundToInt (area.getCentreY() + 10.0f));
        g.setColour (colours::title);
        name.draw (g);

        // The right edge is measured from the laid-out glyphs, with -1 meaning all of them, so the
        // two small lines beside the name keep their 12 px distance if the font or text changes.
        const auto nameRight = name.getBoundingBox (0, -1, true).getRight();
        spacedText (g, "DRUM MACHINE", { nameRight + 12.0f, area.getCentreY() - 4.0f, 120.0f, 10.0f },
                    fonts.make (true, 10.0f), colours::label, 1.4f, juce::Justification::centredLeft);
        spacedText (g, "VELDRIMARK", { nameRight + 12.0f, area.getCentreY() + 8.0f, 120.0f, 10.0f },
                    fonts.make (false, 10.0f), colours::dim, 1.4f, juce::Justification::centredLeft);
    }

    void drawSequencerSection (juce::Graphics& g, const Fonts& fonts)
    {
        raisedPanel (g, sequencerPanel, panelCorner);

        const auto labelFont = fonts.make (false, 10.0f);
        const auto titleFont = fonts.make (true, 11.0f);

        // Under the power and run keys.
        const auto power = toRect (layout::powerButton);
        const auto run = toRect (layout::runButton);
        spacedText (g, "POWER", { power.getX(), power.getBottom() + 1.0f, power.getWidth(), 12.0f },
                    labelFont, colours::label, 1.0f);
        // The y position comes from the power key here as well, so both words share one row
        // although the keys differ in height.
        spacedText (g, "RUN", { run.getX(), power.getBottom() + 1.0f, run.getWidth(), 12.0f },
                    labelFont, colours::label, 1.0f);

        // Beds for the menu buttons over the two labels and the MIDI drag-out key.
        for (auto box : { layout::patternsButton, layout::tempoButton })
            recessedBed (g, toRect (box).reduced (0.0f, 1.0f).translated (-1.0f, 0.0f), 3.0f, juce::Colour (0xff242526));

        const auto drag = toRect (layout::dragDropMidi).reduced (2.0f, 1.0f);
        juce::Path dragOutline;
        dragOutline.addRoundedRectangle (drag, 3.0f);
        dropShadow (g, dragOutline, 0.5f, 3, { 1, 1 });
        g.setGradientFill (juce::ColourGradient::vertical (colours::keyOff.brighter (0.08f), drag.getY(),
                                                           colours::keyOff.darker (0.1f), drag.getBottom()));
        g.fillPath (dragOutline);
        g.setColour (colours::edgeDark);
        g.strokePath (dragOutline, juce::PathStrokeType (1.0f));
        // The word takes roughly the upper half of the key, which leaves the lower part free for
        // the arrow.
        spacedText (g, "MIDI", drag.withHeight (drag.getHeight() * 0.55f).translated (0.0f, 2.0f),
                    titleFont, colours::title, 1.0f);

        // A small arrow leaving the key: drag me out.
        juce::Path arrow;
        const auto ax = drag.getCentreX(), ay = drag.getBottom() - 9.0f;
        arrow.startNewSubPath (ax - 8.0f, ay);
        arrow.lineTo (ax + 6.0f, ay);
        g.setColour (colours::accent);
        g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        juce::Path head;
        // The shaft ends at +6 and the head's base is at +4.5, so they overlap and no gap shows
        // between them.
        head.addTriangle (ax + 9.0f, ay, ax + 4.5f, ay - 3.5f, ax + 4.5f, ay + 3.5f);
        g.fillPath (head);

        spacedText (g, "STEP SEQUENCER", { 600.0f, 476.0f, 290.0f, 16.0f }, titleFont, colours::title, 1.2f,
                    juce::Justification::centredRight);

        // The bed under the step numbers and the grid.
        const auto strip = toRect (layout::stepsStrip);
        const auto grid = toRect (layout::sequencerGrid);
        // Step rectangles are relative to the grid's origin, which is why the grid position is
        // added below. Drum 0 is the bottom row and 31 the last step, so this one cell gives both
        // the right and the bottom limit of the bed.
        const auto lastStep = layout::gridStep (0, 31);
        const juce::Rectangle<float> bed { grid.getX() - 1.0f, strip.getY() - 4.0f,
                                           (float) lastStep.right() + 4.0f, 0.0f };
        // The rectangle above has zero height on purpose: this call keeps its top, 4 px above the
        // step numbers, and stretches it to 3 px below the last row.
        recessedBed (g, bed.withBottom (grid.getY() + (float) lastStep.bottom() + 3.0f), 4.0f);

        // Row names left of the mute buttons, Kick at the bottom like the grid.
        for (int drum = 0; drum < layout::numDrums; ++drum)
        {
            const auto y = (float) layout::rowY (drum);
            spacedText (g, layout::drumTitles[(size_t) drum].data(), { 14.0f, y, 80.0f, 15.0f }, labelFont,
                        colours::label, 0.8f, juce::Justification::centredRight);
        }
    }
}

juce::Image drawBackground (const Fonts& fonts)
{
    // The software image type keeps the pixels in ordinary memory instead of a platform-specific
    // image. The format has no alpha channel, so the fill below has to cover the whole area before
    // anything else is painted.
    auto image = juce::Image (juce::Image::RGB, layout::designWidth, layout::designHeight, true,
                              juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (colours::window);

    raisedPanel (g, topBarPanel, panelCorner);
    drawLogo (g, fonts);
    drawSoundSection (g, fonts);
    drawSequencerSection (g, fonts);
    return image;
}

} // namespace art

// qx41-artgen: draws every image of the editor with JUCE's software renderer and writes them
// as PNG files, at build time. Usage:
//   qx41-artgen OUTPUT_DIR REGULAR.ttf BOLD.ttf [--contact-sheet FILE.png]

#include "BackgroundArt.h"
#include "ButtonArt.h"
#include "KnobArt.h"
#include "SequencerArt.h"
#include "TopBarArt.h"

#include <iostream>
#include <map>

namespace
{

// Returns null when the file can't be read; main tests both fonts for null before it draws or
// writes anything.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Returns false if the file can't be opened, the encoder fails or the stream reports an error, so
// the caller can turn it into an exit code.
bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file starts at its end, so without the delete a second run
    // would append a new PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && out.getStatus().wasOk();
}

/** Every image, by file stem. */
std::map<std::string, juce::Image> drawAll (const art::Fonts& fonts)
{
    // The keys become file names in main and are looked up again by windowPreview, so a stem
    // changed here has to change there as well.
    std::map<std::string, juce::Image> images;
    // Turns a cache slot into the stem from the layout table, which keeps the slot numbers and
    // file names in one place.
    const auto name = [] (int slot) { return std::string (layout::cacheImageNames[(size_t) slot]); };

    images[name (layout::backgroundSlot)] = art::drawBackground (fonts);

    for (const auto& knob : layout::knobs)
        images[name (knob.cacheSlot)] = art::drawKnobStrip (knob);

    images[name (layout::powerOnSlot)] = art::drawPowerKey (true);
    images[name (layout::powerOffSlot)] = art::drawPowerKey (false);
    images[name (layout::runOnSlot)] = art::drawRunKey (true);
    images[name (layout::runOffSlot)] = art::drawRunKey (false);

    for (const auto& spec : layout::rowControls)
    {
        images[name (spec.onSlot)] = art::drawRowControl (spec, true, fonts);
        images[name (spec.offSlot)] = art::drawRowControl (spec, false, fonts);
    }

    // The background has to be in the map by now: operator[] would otherwise insert an empty image
    // and hand that to drawMarker.
    images[name (layout::markerSlot)] = art::drawMarker (images[name (layout::backgroundSlot)]);
    images[name (layout::glyphSlot)] = art::drawGlyph();
    images["qx41_padlock_closed"] = art::drawPadlock (true);
    images["qx41_padlock_open"] = art::drawPadlock (false);

    // Gives four stems, from qx41_step_a_off to qx41_step_b_on; look B goes with the letter b.
    for (const auto lookB : { false, true })
        for (const auto on : { false, true })
            images[std::string ("qx41_step_") + (lookB ? "b" : "a") + (on ? "_on" : "_off")] = art::drawStepPad (lookB, on);

    // Numbers count from 1 as they are displayed, so the zero-based step 0 of the preview finds
    // its image under the suffix 1.
    for (int number = 1; number <= 32; ++number)
    {
        images["qx41_number_lit_" + std::to_string (number)] = art::drawStepNumber (number, true, fonts);
        images["qx41_number_dark_" + std::to_string (number)] = art::drawStepNumber (number, false, fonts);
    }

    images["qx41_play_marker"] = art::drawPlayMarker();
    // merge moves over only the entries whose key is not taken yet; on a clash the image already
    // in the map stays.
    images.merge (art::drawTopBarIcons());
    return images;
}

/** The window as the editor composes it: background, knobs at their defaults, keys off. */
juce::Image windowPreview (const std::map<std::string, juce::Image>& images)
{
    // Uses at() because the map is const; a missing stem throws std::out_of_range instead of
    // leaving a gap in the preview. Returning by value is cheap, as a juce::Image is a handle to
    // shared pixels.
    const auto image = [&] (int slot) { return images.at (std::string (layout::cacheImageNames[(size_t) slot])); };
    // Copies of a juce::Image share their pixels, so drawing without createCopy would paint the
    // knobs and keys into the background held by the map.
    auto preview = image (layout::backgroundSlot).createCopy();
    juce::Graphics g (preview);
    // Normalised values from 0 to 1, indexed by parameterIndex, which must therefore stay below
    // 32.
    constexpr std::array<float, 32> defaults { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f,
                                               1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f,
                                               1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.71f, 0.0f };

    for (const auto& knob : layout::knobs)
    {
        // Picks one of the 65 frames, rounding down: 0.5 gives frame 32, 0.71 gives 45 (from
        // 45.44) and 1.0 gives 64, the last. The frame's top edge in the strip is that number
        // times the knob's height.
        const auto frame = (int) (defaults[(size_t) knob.parameterIndex] * 64.0f);
        g.drawImage (image (knob.cacheSlot), knob.bounds.x, knob.bounds.y, knob.bounds.w, knob.bounds.h,
                     0, frame * knob.bounds.h, knob.bounds.w, knob.bounds.h);
    }

    g.drawImageAt (image (layout::powerOnSlot), layout::powerButton.x, layout::powerButton.y);
    g.drawImageAt (image (layout::runOffSlot), layout::runButton.x, layout::runButton.y);

    // The second drum's controls are drawn on and the other rows' off, so that the preview shows
    // both looks.
    for (const auto& control : layout::rowControls)
        for (int drum = 0; drum < layout::numDrums; ++drum)
            g.drawImageAt (image (drum == 1 ? control.onSlot : control.offSlot), control.x, layout::rowY (drum));

    g.drawImageAt (image (layout::markerSlot), layout::marker.x, layout::marker.y);

    // The sequencer: a few steps lit, a sequence of 16, the marker on step 5.
    const auto grid = layout::sequencerGrid;
    const auto strip = layout::stepsStrip;

    for (int row = 0; row < layout::numDrums; ++row)
    {
        for (int step = 0; step < 16; ++step)
        {
            // Row 0 lights steps 0, 4, 8 and 12, row 1 steps 4 and 12, row 2 the even steps;
            // further rows stay dark.
            const auto on = row == 0 ? step % 4 == 0 : row == 1 ? step % 8 == 4 : row == 2 ? step % 2 == 0 : false;
            // The look changes every four steps: 0-3 and 8-11 take a, 4-7 and 12-15 take b.
            const auto name = std::string ("qx41_step_") + ((step % 8) < 4 ? "a" : "b") + (on ? "_on" : "_off");
            const auto b = layout::gridStep (row, step);
            g.drawImageAt (images.at (name), grid.x + b.x, grid.y + b.y);
        }
    }

    // The strip shows 32 numbers, though just the 16 inside the sequence are lit.
    for (int step = 0; step < 32; ++step)
    {
        const auto b = layout::stripNumber (step);
        g.drawImageAt (images.at ((step < 16 ? "qx41_number_lit_" : "qx41_number_dark_") + std::to_string (step + 1)),
                       strip.x + b.x, strip.y + b.y);
    }

    // Step 5 has index 4, so the marker lands 20 * 4 + 3 = 83 pixels from the strip's left edge.
    // It comes after the numbers because it has to cover one of them.
    g.drawImageAt (images.at ("qx41_play_marker"), strip.x + 20 * 4 + 3, strip.y);

    // The top bar's two boxes and its buttons at half size.
    for (auto box : { layout::presetBarBox, layout::optionsBarBox })
    {
        const auto r = juce::Rectangle<float> ((float) box.x, (float) box.y, (float) box.w, (float) box.h);
        g.setColour (juce::Colour (0xff232323));
        g.fillRoundedRectangle (r.reduced (1.0f).withTrimmedBottom (1.0f), 3.0f);
        // This lighter outline reaches one pixel lower than the dark one drawn next, which covers
        // its top edge and leaves a faint line showing along the bottom.
        g.setColour (juce::Colour (0xff333535).withAlpha (0.7f));
        g.drawRoundedRectangle (r.reduced (1.0f), 3.0f, 1.0f);
        g.setColour (juce::Colour (0xff0a0a0b));
        g.drawRoundedRectangle (r.reduced (1.0f).withTrimmedBottom (1.0f), 3.0f, 1.0f);
    }

    const auto presetRight = layout::presetBox.right();

    for (const auto& button : layout::topBarButtons)
    {
        const auto& icon = images.at (std::string (layout::topBarImageNames[(size_t) button.normalImage]));
        // An x below 100 is an offset from the preset box's right edge, while 100 and above is a
        // position in the window: 10 becomes presetRight + 10, 100 stays 100.
        const auto x = button.x < 100 ? presetRight + button.x : button.x;
        g.drawImage (icon, x, button.y, icon.getWidth() / 2, icon.getHeight() / 2, 0, 0, icon.getWidth(), icon.getHeight());
    }

    const auto& bypass = images.at (std::string (layout::topBarImageNames[(size_t) layout::bypassNormalImage]));
    g.drawImage (bypass, layout::bypassButton.x, layout::bypassButton.y, 20, 20, 0, 0, bypass.getWidth(), bypass.getHeight());
    g.setColour (juce::Colour (0xffd2d2d2));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Init", layout::presetBox.x, layout::presetBox.y, layout::presetBox.w, layout::presetBox.h,
                juce::Justification::centred);
    return preview;
}

/** One sheet with every image, strips cut to a few frames, for looking at the art. */
juce::Image contactSheet (const std::map<std::string, juce::Image>& images)
{
    constexpr int sheetWidth = 1400, margin = 12, scale = 2;
    auto sheet = juce::Image (juce::Image::RGB, sheetWidth, 2600, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2c2c2d));
    int x = margin, y = margin, rowHeight = 0;

    // Lays images out from left to right in rows, scaling each to w x h. It carries x, y and
    // rowHeight from call to call, so the order of calls decides the layout.
    const auto place = [&] (const juce::Image& image, int w, int h)
    {
        // The right-hand limit is 1400 - 12 = 1388; an image ending exactly there still fits. The
        // next row starts below the tallest image of the finished one, and rowHeight restarts at 0
        // so that old height doesn't carry over.
        if (x + w > sheetWidth - margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }

        g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
        x += w + margin;
        rowHeight = std::max (rowHeight, h);
    };

    // The map sorts stems as text, so number 10 comes before number 2 on the sheet.
    for (const auto& [stem, image] : images)
    {
        // Height tells the knob strips from the rest. Images that are neither over 1000 high nor
        // under 200 wide get no place on the sheet.
        if (image.getHeight() > 1000)
        {
            // Frames 0, 16, 32, 48 and 64 of a strip, side by side, at twice their size.
            const auto frameHeight = image.getHeight() / layout::framesPerStrip;

            for (int frame = 0; frame < layout::framesPerStrip; frame += 16)
                place (image.getClippedImage ({ 0, frame * frameHeight, image.getWidth(), frameHeight }),
                       image.getWidth() * scale, frameHeight * scale);
        }
        else if (image.getWidth() < 200)
        {
            // Small images are drawn at four times their size, so a 19 x 19 pad takes 76 x 76.
            place (image, image.getWidth() * scale * 2, image.getHeight() * scale * 2);
        }
    }

    // Cuts the unused space below the last row; the cap matters because rows past 2600 are outside
    // the sheet.
    return sheet.getClippedImage ({ 0, 0, sheetWidth, std::min (2600, y + rowHeight + margin) });
}

} // namespace

// Exits with 2 for missing arguments, 1 when reading or writing fails and 0 on success.
int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: qx41-artgen OUTPUT_DIR REGULAR.ttf BOLD.ttf [--contact-sheet FILE.png]\n";
        return 2;
    }

    // getChildFile resolves a relative path against the working directory and takes an absolute
    // one as it is.
    const juce::File outputDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    art::Fonts fonts { loadTypeface (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])),
                       loadTypeface (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3])) };

    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "qx41-artgen: cannot read the fonts " << argv[2] << " and " << argv[3] << "\n";
        return 1;
    }

    // A directory that already exists counts as success, so repeated builds can use the same one.
    if (! outputDir.createDirectory())
    {
        std::cerr << "qx41-artgen: cannot create " << outputDir.getFullPathName() << "\n";
        return 1;
    }

    const auto images = drawAll (fonts);

    for (const auto& [stem, image] : images)
    {
        // Stops at the first failure; files written before it stay in the directory.
        if (! writePng (image, outputDir.getChildFile (stem + ".png")))
        {
            std::cerr << "qx41-artgen: cannot write " << stem << ".png\n";
            return 1;
        }
    }

    // Arguments 0 to 3 are taken, so options start at 4. The i + 1 bound keeps argv[i + 1] in
    // range, and an option without a file name is ignored.
    for (int i = 4; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--contact-sheet")
        {
            const auto sheet = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);

            // For sheet.png the preview goes beside it as sheet-window.png, and it is composed
            // only once the sheet has been written.
            if (! writePng (contactSheet (images), sheet)
                || ! writePng (windowPreview (images), sheet.getSiblingFile (sheet.getFileNameWithoutExtension() + "-window.png")))
                return 1;
        }

    return 0;
}

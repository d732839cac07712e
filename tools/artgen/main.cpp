// qx41-artgen: draws every image of the editor with JUCE's software renderer and writes them
// as PNG files, at build time. Usage:
//   qx41-artgen OUTPUT_DIR REGULAR.ttf BOLD.ttf [--contact-sheet FILE.png]

#include "BackgroundArt.h"
#include "ButtonArt.h"
#include "KnobArt.h"

#include <iostream>
#include <map>

namespace
{

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out) && out.getStatus().wasOk();
}

const layout::RowControlSpec& rowControl (layout::RowControl kind)
{
    for (const auto& spec : layout::rowControls)
        if (spec.kind == kind)
            return spec;

    jassertfalse;
    return layout::rowControls[0];
}

/** Every image, by file stem. */
std::map<std::string, juce::Image> drawAll (const art::Fonts& fonts)
{
    std::map<std::string, juce::Image> images;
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

    images[name (layout::markerSlot)] = art::drawMarker();
    images[name (layout::glyphSlot)] = art::drawGlyph();
    images["qx41_padlock_closed"] = art::drawPadlock (true);
    images["qx41_padlock_open"] = art::drawPadlock (false);
    juce::ignoreUnused (rowControl);
    return images;
}

/** One sheet with every image, strips cut to a few frames, for looking at the art. */
juce::Image contactSheet (const std::map<std::string, juce::Image>& images)
{
    constexpr int sheetWidth = 1400, margin = 12, scale = 2;
    auto sheet = juce::Image (juce::Image::RGB, sheetWidth, 2600, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2c2c2d));
    int x = margin, y = margin, rowHeight = 0;

    const auto place = [&] (const juce::Image& image, int w, int h)
    {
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

    for (const auto& [stem, image] : images)
    {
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
            place (image, image.getWidth() * scale * 2, image.getHeight() * scale * 2);
        }
    }

    return sheet.getClippedImage ({ 0, 0, sheetWidth, std::min (2600, y + rowHeight + margin) });
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: qx41-artgen OUTPUT_DIR REGULAR.ttf BOLD.ttf [--contact-sheet FILE.png]\n";
        return 2;
    }

    const juce::File outputDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    art::Fonts fonts { loadTypeface (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])),
                       loadTypeface (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3])) };

    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "qx41-artgen: cannot read the fonts " << argv[2] << " and " << argv[3] << "\n";
        return 1;
    }

    if (! outputDir.createDirectory())
    {
        std::cerr << "qx41-artgen: cannot create " << outputDir.getFullPathName() << "\n";
        return 1;
    }

    const auto images = drawAll (fonts);

    for (const auto& [stem, image] : images)
    {
        if (! writePng (image, outputDir.getChildFile (stem + ".png")))
        {
            std::cerr << "qx41-artgen: cannot write " << stem << ".png\n";
            return 1;
        }
    }

    for (int i = 4; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--contact-sheet")
            if (! writePng (contactSheet (images),
                            juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1])))
                return 1;

    return 0;
}

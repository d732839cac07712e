// The image cache's images: every slot at its size, decoded on first use, and synchronous
// re-tones from fresh images with clamped values.
#include "ImageTestSupport.h"
#include "SharedData.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace qx41test;

// Builds fresh image caches and compares what they hand out with fixed sizes, with the untoned
// originals and with expected tones. The size test reads the memory count before it asks for an
// image, because a request decodes. The tone tests take untonedImages() as the unchanged reference
// and set tones with nullptr as the last argument, then read the images back with getImages().
TEST (SharedDataImages, EverySlotDecodesOnFirstUseAtItsSize)
{
    struct Size { int w, h; };

    // The index is the cache slot, so the order matters. Surplus rows would not compile; missing
    // ones would leave 0 x 0 sizes at the end, which no valid image matches.
    const Size sizes[SharedData::numImages] {
        { 912, 672 },
        { 102, 5070 }, { 107, 2210 }, { 101, 5070 }, { 96, 5070 },
        { 101, 5070 }, { 109, 2210 }, { 104, 5070 }, { 93, 5070 },
        { 103, 5070 }, { 109, 2210 }, { 103, 5070 }, { 101, 5070 },
        { 104, 5070 }, { 109, 2210 }, { 111, 5070 }, { 110, 5070 },
        { 101, 5070 }, { 107, 2145 }, { 102, 5070 }, { 102, 5070 },
        { 103, 6045 }, { 104, 6045 }, { 99, 6045 }, { 105, 6045 }, { 113, 6695 }, { 100, 6045 },
        { 75, 52 }, { 75, 52 }, { 50, 50 }, { 50, 50 },
        { 16, 15 }, { 16, 15 }, { 16, 15 }, { 16, 15 },
        { 24, 15 }, { 24, 15 }, { 21, 15 }, { 21, 15 }, { 21, 15 }, { 21, 15 },
        { 2, 1 }, { 8, 10 },
    };

    SharedData cache;
    EXPECT_EQ (cache.getImageMemoryBytes(), 0u) << "nothing is decoded before the first request";

    const auto images = cache.getImages();

    for (int slot = 0; slot < SharedData::numImages; ++slot)
    {
        const auto& image = images[(size_t) slot];
        // Stops the test here, because the size and pixel checks below mean nothing for an invalid
        // image.
        ASSERT_TRUE (image.isValid()) << "slot " << slot;
        EXPECT_EQ (image.getWidth(), sizes[slot].w) << "slot " << slot;
        EXPECT_EQ (image.getHeight(), sizes[slot].h) << "slot " << slot;
        // Compares the pixel objects and not their contents: a repeated request must hand out the
        // image already decoded, not a second copy.
        EXPECT_EQ (cache.getImage (slot).getPixelData(), image.getPixelData()) << "slot " << slot;
    }

    // Every knob strip holds 65 frames of the knob's size in the window.
    for (const auto& knob : layout::knobs)
    {
        const auto& strip = images[(size_t) knob.cacheSlot];
        // With 65 frames, a strip 5070 high needs a knob 78 high, and one 2210 high needs a knob
        // 34 high.
        EXPECT_EQ (strip.getHeight(), knob.bounds.h * layout::framesPerStrip) << "slot " << knob.cacheSlot;
        EXPECT_EQ (strip.getWidth(), knob.bounds.w) << "slot " << knob.cacheSlot;
    }

    // A floor, not the exact total: the sizes above come to about 13.4 million pixels, or some 53
    // million bytes at four bytes each, against 41,943,040 here.
    EXPECT_GT (cache.getImageMemoryBytes(), 40u * 1024 * 1024);
    // Both ends of the range: -1 and numImages, one past the last slot, must give an invalid
    // image.
    EXPECT_FALSE (cache.getImage (-1).isValid());
    EXPECT_FALSE (cache.getImage (SharedData::numImages).isValid());
}

TEST (SharedDataImages, NeutralToneLeavesEveryOpaquePixelAlone)
{
    const auto plain = untonedImages();
    SharedData cache;
    cache.setBrightnessAndContrast (0.0f, 0.0f, nullptr);
    const auto toned = cache.getImages();
    size_t opaquePixels = 0;

    for (size_t slot = 0; slot < plain.size(); ++slot)
    {
        // Colours are only comparable pixel by pixel if both images store them alike.
        ASSERT_EQ (toned[slot].getFormat(), plain[slot].getFormat());
        const juce::Image::BitmapData before (plain[slot], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData after (toned[slot], juce::Image::BitmapData::readOnly);
        int changed = 0;

        for (int y = 0; y < before.height; ++y)
        {
            for (int x = 0; x < before.width; ++x)
            {
                const auto colour = before.getPixelColour (x, y);

                // JUCE stores ARGB pixels multiplied by their alpha, so translucent colours can
                // shift by rounding. Only alpha 255 allows an exact comparison.
                if (colour.getAlpha() == 255)
                {
                    ++opaquePixels;
                    // Counted instead of expected one by one, so a failing slot gives one message
                    // and not thousands.
                    changed += colour != after.getPixelColour (x, y) ? 1 : 0;
                }
            }
        }

        EXPECT_EQ (changed, 0) << "slot " << slot;
    }

    // Keeps the test from passing with hardly a pixel compared.
    EXPECT_GT (opaquePixels, 1000000u);
}

TEST (SharedDataImages, SynchronousRequestsToneFromFreshImagesWithClampedValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Request { float brightness, contrast; };
    // The last two fields are the values the cache must report after all the requests.
    struct Case { const char* what; std::vector<Request> requests; float brightness, contrast; };

    // If tones added up, the second case would end at -0.4 and 0.6 instead of 0.1 and 0.1. In the
    // third, 0.9 must become 0.5 and -3.0 become -0.5.
    const Case cases[] {
        { "two re-tones in a row equal one", { { 0.3f, -0.2f }, { 0.3f, -0.2f } }, 0.3f, -0.2f },
        { "the second tone replaces the first", { { -0.5f, 0.5f }, { 0.1f, 0.1f } }, 0.1f, 0.1f },
        { "values beyond the range are clamped", { { 0.9f, -3.0f } }, 0.5f, -0.5f },
        { "a value that is not a number counts as 0", { { nan, 0.25f } }, 0.0f, 0.25f },
    };

    const auto plain = untonedImages();

    for (const auto& c : cases)
    {
        // Before the first image request the tone is only noted and the first decode applies it.
        for (const bool decodedFirst : { true, false })
        {
            SharedData cache;

            if (decodedFirst)
                cache.getImages();

            for (const auto& request : c.requests)
                EXPECT_EQ (cache.setBrightnessAndContrast (request.brightness, request.contrast, nullptr), 0u) << c.what;

            // Has to come before getImages() below, which decodes. Setting a tone alone must leave
            // the memory at 0.
            EXPECT_EQ (cache.getImageMemoryBytes() > 0, decodedFirst) << c.what;
            EXPECT_EQ (cache.getBrightness(), c.brightness) << c.what;
            EXPECT_EQ (cache.getContrast(), c.contrast) << c.what;
            EXPECT_TRUE (tonedAs (cache.getImages(), plain, c.brightness, c.contrast)) << c.what << ", decoded first " << decodedFirst;
        }
    }
}

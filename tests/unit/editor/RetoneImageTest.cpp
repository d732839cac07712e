// The brightness/contrast re-tone of one image: the documented examples, and the fast path
// against a plain colour round trip through BitmapData on every channel value and alpha.
#include "ImageTestSupport.h"
#include "SharedData.h"

#include <gtest/gtest.h>

#include <iterator>

using qx41test::samePixels;

namespace
{
    /** The re-tone as the product describes it, one Colour at a time. */
    juce::Image referenceRetone (const juce::Image& image, float brightness, float contrast)
    {
        auto copy = image.createCopy();
        // Contrast is scaled by 100 and stretches or squeezes values around 128. At contrast 0 the
        // factor is 255 x 259 / (259 x 255) = 1; at 0.5 it is about 1.482.
        const float factor = (100.0f * contrast + 255.0f) * 259.0f / ((259.0f - 100.0f * contrast) * 255.0f);
        const float offset = 128.0f * brightness;

        const auto tone = [&] (juce::uint8 value)
        {
            // With brightness -0.5 and contrast 0.5, 255 becomes 127 x 1.482 + 128 - 64 = 252.2. A
            // value of 128 has no distance to scale and takes just the offset, giving 64.
            const float toned = ((float) value - 128.0f) * factor + 128.0f + offset;

            // Without this clamp a negative result would wrap round in the byte cast, -96 turning
            // into 160. The negated test also sends a NaN to 0.
            if (! (toned > 0.0f))
                return (juce::uint8) 0;

            // Fractions are cut off, not rounded: at contrast -0.5 a 0 comes to 41.75 and is
            // stored as 41.
            return toned > 255.0f ? (juce::uint8) 255 : (juce::uint8) (int) toned;
        };

        const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < data.height; ++y)
        {
            for (int x = 0; x < data.width; ++x)
            {
                // For ARGB, getPixelColour divides the alpha out and setPixelColour multiplies it
                // back in, so the rounding of both steps belongs to the expected result. Alpha is
                // passed on as it is, which leaves a single-channel image unchanged.
                const auto colour = data.getPixelColour (x, y);
                data.setPixelColour (x, y, juce::Colour (tone (colour.getRed()), tone (colour.getGreen()),
                                                         tone (colour.getBlue()), colour.getAlpha()));
            }
        }

        return copy;
    }

    /** Every channel value at several alphas, plus a row stored with channels above its alpha.
        257 wide, so that RGB rows carry padding. */
    juce::Image everyValueImage (juce::Image::PixelFormat format)
    {
        constexpr juce::uint8 alphas[] { 255, 254, 200, 128, 37, 1, 0 };
        constexpr int rows = (int) std::size (alphas) + 1;
        // The image starts cleared, so its last row stays zero in the formats that the block below
        // skips.
        juce::Image image (format, 257, rows, true, juce::SoftwareImageType());

        // Column 256 wraps round to the values of column 0. Since 7 is odd, x * 7 modulo 256 also
        // takes each byte value once over the first 256 columns.
        for (int y = 0; y < rows - 1; ++y)
            for (int x = 0; x < 257; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) x, (juce::uint8) (255 - x),
                                                      (juce::uint8) ((x * 7) & 255), alphas[y]));

        if (format == juce::Image::ARGB)
        {
            // setPixelAt would premultiply and so keep the channels at or below alpha; these
            // pixels are written raw instead. Red 20 over alpha 10, for instance, unpremultiplies
            // to 510 before any limit.
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

            for (int x = 0; x < 257; ++x)
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, rows - 1))
                    ->setARGB (10, (juce::uint8) x, (juce::uint8) (255 - x), (juce::uint8) (x / 2));
        }

        return image;
    }
}

TEST (RetoneImage, DocumentedExamples)
{
    struct Case { float brightness, contrast; juce::uint8 in[3], out[3]; };

    const Case cases[] {
        { -0.5f, 0.5f, { 128, 255, 20 }, { 64, 252, 0 } },     // F = 305 x 259 / (209 x 255), O = -64
        { 0.0f, 0.0f, { 0, 128, 255 }, { 0, 128, 255 } },
        { 0.5f, 0.0f, { 0, 100, 200 }, { 64, 164, 255 } },
        { 0.0f, -0.5f, { 0, 128, 255 }, { 41, 128, 213 } },   // F = 205 x 259 / (309 x 255)
    };

    for (const auto& c : cases)
    {
        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            juce::Image image (format, 1, 1, true, juce::SoftwareImageType());
            image.setPixelAt (0, 0, juce::Colour (c.in[0], c.in[1], c.in[2]));

            const auto toned = SharedData::retoneImage (image, c.brightness, c.contrast).getPixelAt (0, 0);
            const juce::uint8 got[] { toned.getRed(), toned.getGreen(), toned.getBlue() };

            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ (got[channel], c.out[channel]) << "b " << c.brightness << ", c " << c.contrast
                                                         << ", channel " << channel << ", format " << (int) format;

            EXPECT_EQ (toned.getAlpha(), 255);
        }
    }
}

TEST (RetoneImage, MatchesTheColourRoundTripForEveryValueAlphaAndFormat)
{
    const std::pair<float, float> tones[] {
        { 0.0f, 0.0f }, { -0.5f, 0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f },
        { -0.5f, -0.5f }, { 0.25f, 0.1f }, { -0.13f, -0.37f },
    };

    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        const auto source = everyValueImage (format);
        // Plain copies of a juce::Image share their pixels, so a deep copy is needed to show
        // whether source was altered.
        const auto untouched = source.createCopy();

        for (const auto& [brightness, contrast] : tones)
        {
            const auto toned = SharedData::retoneImage (source, brightness, contrast);

            EXPECT_TRUE (samePixels (toned, referenceRetone (source, brightness, contrast)))
                << "format " << (int) format << ", b " << brightness << ", c " << contrast;
            // Holds for the pair 0, 0 as well, where the tone changes no value: the result still
            // needs pixels of its own.
            EXPECT_NE (toned.getPixelData(), source.getPixelData()) << "a copy, not the image given";
        }

        EXPECT_TRUE (samePixels (source, untouched)) << "the image given stays as it was";
    }

    EXPECT_FALSE (SharedData::retoneImage ({}, 0.2f, 0.2f).isValid());
}

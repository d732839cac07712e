#pragma once

#include "SharedData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qx41test
{
    /** Same format, size and stored bytes (premultiplied where the format has alpha). */
    inline testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.isValid() != b.isValid() || a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
            return testing::AssertionFailure() << "validity, format or size differs";

        if (! a.isValid())
            return testing::AssertionSuccess();

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < da.height; ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
                return testing::AssertionFailure() << "row " << y << " differs";

        return testing::AssertionSuccess();
    }

    /** Every slot of `images` holds the untoned image re-toned with the given values. */
    inline testing::AssertionResult tonedAs (const SharedData::ImageSet& images, const SharedData::ImageSet& plain,
                                             float brightness, float contrast)
    {
        for (size_t slot = 0; slot < images.size(); ++slot)
            if (auto same = samePixels (images[slot], SharedData::retoneImage (plain[slot], brightness, contrast)); ! same)
                return same << " in slot " << slot;

        return testing::AssertionSuccess();
    }

    /** The untoned images, from a cache of their own. */
    inline SharedData::ImageSet untonedImages()
    {
        SharedData fresh;
        return fresh.getImages();
    }
}

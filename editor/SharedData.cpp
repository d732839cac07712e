#include "SharedData.h"

#include "EmbeddedImages.h"
#include "ProductTexts.h"

#include <cmath>

namespace
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedData> instance;
    };

    Holder& getHolder()
    {
        static Holder holder;
        return holder;
    }

    float clampTone (float value) noexcept
    {
        return std::isnan (value) ? 0.0f : juce::jlimit (-0.5f, 0.5f, value);
    }

    // The new value of every possible unpremultiplied channel value. The formula depends on the
    // channel value alone, so the table gives exactly the per-pixel results, opaque or not.
    using ToneTable = std::array<juce::uint8, 256>;

    ToneTable makeToneTable (float brightness, float contrast) noexcept
    {
        const float factor = (100.0f * contrast + 255.0f) * 259.0f / ((259.0f - 100.0f * contrast) * 255.0f);
        const float offset = 128.0f * brightness;
        ToneTable table {};

        for (int value = 0; value < 256; ++value)
        {
            const float toned = ((float) value - 128.0f) * factor + 128.0f + offset;

            // Written so that a NaN falls to 0 as well.
            table[(size_t) value] = toned > 0.0f ? (toned > 255.0f ? juce::uint8 (255) : (juce::uint8) toned)
                                                 : juce::uint8 (0);
        }

        return table;
    }

    // Unpremultiplies, tones and premultiplies again with juce::PixelARGB's own integer steps,
    // so a translucent pixel ends exactly as a Colour round trip through BitmapData would.
    inline juce::uint8 toneTranslucent (juce::uint8 premultiplied, juce::uint32 alpha, const ToneTable& table) noexcept
    {
        const auto plain = juce::jmin ((juce::uint32) 0xffu, (premultiplied * 0xffu) / alpha);
        return (juce::uint8) ((table[plain] * alpha + 0x7fu) >> 8);
    }

    /** Decodes a slot's image from the embedded PNG; invalid when it does not decode. */
    juce::Image loadImage (size_t slot)
    {
        const auto& name = layout::cacheImageNames[slot];
        return loadEmbeddedImage (juce::String (name.data(), name.size()) + "_png");
    }

    /** Re-tones an image that nobody else holds, in place. A single-channel image has no colour. */
    void retonePixels (juce::Image& image, const ToneTable& table)
    {
        const auto format = image.getFormat();

        if (! image.isValid() || (format != juce::Image::ARGB && format != juce::Image::RGB))
            return;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < data.height; ++y)
        {
            auto* line = data.getLinePointer (y);

            if (format == juce::Image::RGB)
            {
                for (int x = 0; x < data.width; ++x)
                {
                    auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride);
                    pixel->setARGB (255, table[pixel->getRed()], table[pixel->getGreen()], table[pixel->getBlue()]);
                }

                continue;
            }

            for (int x = 0; x < data.width; ++x)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line + x * data.pixelStride);
                const juce::uint32 alpha = pixel->getAlpha();

                if (alpha == 255)
                    pixel->setARGB (255, table[pixel->getRed()], table[pixel->getGreen()], table[pixel->getBlue()]);
                else if (alpha == 0)
                    pixel->setARGB (0, 0, 0, 0);
                else
                    pixel->setARGB ((juce::uint8) alpha,
                                    toneTranslucent (pixel->getRed(), alpha, table),
                                    toneTranslucent (pixel->getGreen(), alpha, table),
                                    toneTranslucent (pixel->getBlue(), alpha, table));
            }
        }
    }
}

SharedData::SharedData()
    : juce::Thread (juce::String (ProductTexts::productDisplayName) + "GraphicUpdate")
{
}

SharedData::~SharedData()
{
    // Raised before any waiting: a completion blocked on a MessageManagerLock bound to this
    // thread is refused the lock, so a message thread releasing the last holder cannot
    // deadlock with it.
    signalThreadShouldExit();
    stopThread (-1);
}

std::shared_ptr<SharedData> SharedData::getInstance()
{
    auto& holder = getHolder();
    const juce::SpinLock::ScopedLockType scopedLock (holder.lock);

    if (auto live = holder.instance.lock())
        return live;

    std::shared_ptr<SharedData> created (new SharedData());
    holder.instance = created;
    return created;
}

SharedData::RequestId SharedData::setBrightnessAndContrast (float newBrightness, float newContrast,
                                                            std::function<void()> completion)
{
    const auto b = clampTone (newBrightness);
    const auto c = clampTone (newContrast);
    brightness.store (b, std::memory_order_relaxed);
    contrast.store (c, std::memory_order_relaxed);

    if (! completion)
    {
        Tone tone;

        {
            const juce::ScopedLock sl (requestLock);
            requested = { b, c, requested.generation + 1 };
            tone = requested;
        }

        // Before anything has been decoded the tone is only noted: the first reader decodes
        // with it, so a processor whose window never opens does no work here. The lock closes
        // the gap with a reader's first decode that has read an older tone.
        const juce::ScopedLock decoding (firstDecodeLock);

        if (hasImages())
            runPass (tone);

        return 0;
    }

    RequestId id = 0;
    bool runHere = false;

    {
        const juce::ScopedLock sl (requestLock);
        requested = { b, c, requested.generation + 1 };
        id = ++lastRequestId;
        pendingCompletions.push_back ({ id, std::move (completion) });

        if (! threadBusy)
        {
            // A previous pass thread has left its loop already and only has to return, so
            // waiting for it here is short and needs none of our locks.
            waitForThreadToExit (-1);
            threadBusy = true;
            runHere = ! startThread (juce::Thread::Priority::normal);
        }
    }

    // Without a thread the work is done here, so that the completion still comes.
    if (runHere)
        run();

    return id;
}

bool SharedData::withdrawCompletion (RequestId request)
{
    std::function<void()> withdrawn;   // destroyed after the lock is left

    {
        const juce::ScopedLock sl (requestLock);

        for (auto it = pendingCompletions.begin(); it != pendingCompletions.end(); ++it)
        {
            if (it->id == request)
            {
                withdrawn = std::move (it->callback);
                pendingCompletions.erase (it);
                return true;
            }
        }
    }

    return false;
}

void SharedData::run()
{
    for (;;)
    {
        Tone tone;
        bool needsPass = false;
        std::vector<PendingCompletion> due;

        {
            const juce::ScopedLock sl (requestLock);
            juce::int64 installed = 0;

            {
                const juce::ScopedLock il (imageLock);
                installed = installedGeneration;
            }

            // Once the cache is being destroyed no further pass is made; the completions are still
            // called, and a receiver's message-thread lock bound to this thread is refused.
            if (requested.generation > installed && ! threadShouldExit())
            {
                tone = requested;
                needsPass = true;
            }
            else if (! pendingCompletions.empty())
            {
                due.swap (pendingCompletions);
            }
            else
            {
                threadBusy = false;
                return;
            }
        }

        if (needsPass)
        {
            runPass (tone);
            continue;
        }

        for (auto& completion : due)
            completion.callback();
    }
}

void SharedData::runPass (const Tone& tone)
{
    auto fresh = loadImages (tone);
    install (fresh, tone.generation);
}

bool SharedData::hasImages()
{
    const juce::ScopedLock sl (imageLock);
    return installedGeneration >= 0;
}

void SharedData::install (ImageSet& fresh, juce::int64 generation)
{
    const juce::ScopedLock sl (imageLock);

    // A synchronous pass may overtake a threaded one: the newer request's set stays.
    if (generation < installedGeneration)
        return;

    std::swap (images, fresh);
    installedGeneration = generation;
}

SharedData::ImageSet SharedData::loadImages (const Tone& tone)
{
    // Every pass starts from freshly decoded images, so re-toning never accumulates. The fresh
    // images belong to this pass alone, so each is toned in place while it is still in the cache.
    const auto table = makeToneTable (tone.brightness, tone.contrast);
    ImageSet loaded;

    for (size_t slot = 0; slot < loaded.size(); ++slot)
    {
        loaded[slot] = loadImage (slot);

        if (tone.generation > 0)   // generation 0 is the plain decode: no tone was ever asked for
            retonePixels (loaded[slot], table);
    }

    return loaded;
}

SharedData::ImageSet SharedData::getImages()
{
    {
        const juce::ScopedLock sl (imageLock);

        if (installedGeneration >= 0)
            return images;
    }

    const juce::ScopedLock decoding (firstDecodeLock);

    {
        const juce::ScopedLock sl (imageLock);

        if (installedGeneration >= 0)
            return images;
    }

    Tone tone;

    {
        const juce::ScopedLock sl (requestLock);
        tone = requested;
    }

    // Decoded outside imageLock, so a running pass is not held up.
    runPass (tone);

    const juce::ScopedLock sl (imageLock);
    return images;
}

juce::Image SharedData::getImage (int slot)
{
    if (! juce::isPositiveAndBelow (slot, numImages))
        return {};

    {
        const juce::ScopedLock sl (imageLock);

        if (installedGeneration >= 0)
            return images[(size_t) slot];
    }

    return getImages()[(size_t) slot];
}

juce::Image SharedData::retoneImage (const juce::Image& image, float brightness, float contrast)
{
    if (! image.isValid())
        return {};

    auto copy = image.createCopy();
    retonePixels (copy, makeToneTable (brightness, contrast));
    return copy;
}

size_t SharedData::getImageMemoryBytes()
{
    const juce::ScopedLock sl (imageLock);
    size_t bytes = 0;

    for (const auto& image : images)
    {
        if (image.isValid())
        {
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            bytes += (size_t) data.lineStride * (size_t) data.height;
        }
    }

    return bytes;
}

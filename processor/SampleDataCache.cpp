/*
 * Keeps one decoded copy per key for the whole process; the map holds only weak pointers, so a
 * copy is freed when its last user lets go.
 */
#include "SampleDataCache.h"

#include <map>
#include <mutex>

namespace
{
struct CacheHolder
{
    std::mutex lock;
    std::map<juce::String, std::weak_ptr<const juce::AudioBuffer<float>>> entries;
};

CacheHolder& getHolder()
{
    static CacheHolder holder;
    return holder;
}
} // namespace

namespace
{
SampleDataCache::Data decode (juce::AudioFormatReader& reader, int length, int channels)
{
    // At least one channel is allocated, so a count of zero gives a silent buffer.
    auto decoded = std::make_shared<juce::AudioBuffer<float>> (juce::jmax (1, channels), length + 4);
    decoded->clear();

    // Reading past the reader's end gives silence: the extra samples let interpolation look
    // one sample beyond the last one played.
    if (channels > 0)
        reader.read (decoded.get(), 0, length + 4, 0, true, channels > 1);

    return decoded;
}
} // namespace

SampleDataCache::Data SampleDataCache::get (const juce::String& key, juce::AudioFormatReader& reader, int length,
                                            int channels)
{
    if (key.isEmpty())
        return decode (reader, length, channels);

    auto& holder = getHolder();
    // Held during decoding too, so a second caller for the same key waits and shares the copy.
    const std::lock_guard<std::mutex> scoped (holder.lock);

    auto& entry = holder.entries[key];

    // A hit goes by key alone, so callers must use the same length and channels for a key.
    if (auto live = entry.lock())
        return live;

    auto shared = decode (reader, length, channels);
    entry = shared;
    return shared;
}

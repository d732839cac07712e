/*
 * Follows one image cache from cold to warm inside a single process and prints a figure for each
 * stage. Resident memory is read before the cache exists, after its construction and after its
 * first decode, so the order of these steps decides what each difference means. The decoded cache
 * then serves the re-tone passes and the bare tone arithmetic, while the warm decode times come
 * from new caches.
 */
#include "ImageCacheBench.h"

#include "BenchSupport.h"
#include "SharedData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
    using bench::residentKilobytes;
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    double median (std::vector<double> values)
    {
        // The list arrives by value, so sorting leaves the caller's order alone. It must not be
        // empty; five values give index 2, the third smallest.
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** Milliseconds from the request to its completion on the cache's thread. */
    double threadedPass (SharedData& cache, float brightness, float contrast)
    {
        juce::WaitableEvent done;
        Clock::time_point finished;
        const auto start = Clock::now();

        cache.setBrightnessAndContrast (brightness, contrast, [&]
        {
            finished = Clock::now();
            done.signal();
        });

        // The wait has no time limit. The callback writes to this frame's locals by reference, so
        // the frame must stay until the callback has signalled.
        done.wait (-1);
        return std::chrono::duration<double, std::milli> (finished - start).count();
    }
}

void printImageCacheFigures()
{
    constexpr int runs = 5;
    const auto before = residentKilobytes();
    SharedData cache;
    const auto constructed = residentKilobytes();

    auto start = Clock::now();
    cache.getImages();
    const auto firstDecode = millisecondsSince (start);
    const auto decoded = residentKilobytes();

    std::printf ("image cache: construction adds %.1f MB resident (nothing decoded yet)\n",
                 (double) (constructed - before) / 1024.0);
    std::printf ("image cache: decode of all %d images, first in process: %.1f ms\n", SharedData::numImages, firstDecode);
    std::printf ("image cache: pixel data %.1f MB, resident growth at first decode %.1f MB\n",
                 (double) cache.getImageMemoryBytes() / (1024.0 * 1024.0), (double) (decoded - constructed) / 1024.0);

    std::vector<double> passTimes;

    // Even passes use one pair of values and odd passes another, so no request repeats the one
    // before it.
    for (int i = 0; i < runs; ++i)
        passTimes.push_back (threadedPass (cache, i % 2 == 0 ? -0.5f : 0.3f, i % 2 == 0 ? 0.5f : -0.2f));

    std::printf ("image cache: full re-tone pass on the cache thread, request to completion (median of %d): %.1f ms (best %.1f ms)\n",
                 runs, median (passTimes), *std::min_element (passTimes.begin(), passTimes.end()));

    // A pass holds the old set and the new one until the swap; the allocator keeps the freed
    // set for the next pass.
    std::printf ("image cache: resident after %d passes %.1f MB above the process without a cache\n",
                 runs, (double) (residentKilobytes() - before) / 1024.0);

    std::vector<double> decodeTimes;

    for (int i = 0; i < runs; ++i)
    {
        // A new cache per run, because the one above already holds its decoded images. Its
        // destruction falls after the time is taken.
        SharedData fresh;
        start = Clock::now();
        fresh.getImages();
        decodeTimes.push_back (millisecondsSince (start));
    }

    std::printf ("image cache: decode of all images, warm (median of %d): %.1f ms\n", runs, median (decodeTimes));

    const auto images = cache.getImages();
    std::vector<double> toneTimes;

    for (int i = 0; i < runs; ++i)
    {
        start = Clock::now();

        for (const auto& image : images)
            SharedData::retoneImage (image, -0.5f, 0.5f);

        toneTimes.push_back (millisecondsSince (start));
    }

    std::printf ("image cache: re-tone arithmetic alone, all images copied and toned (median of %d): %.1f ms\n",
                 runs, median (toneTimes));
}

// Prints the engine's figures: render speed as real-time factors, instance construction
// time, resident memory per instance, state save/restore time, the MIDI export, preset menu,
// news feed and stored-text parse figures. "images", "editor", "presets", "feed" and "xml"
// print one section alone, each in a process of its own so the memory figures start from a
// clean heap ("editor" needs a display); "seeds FOLDER" writes the stored-text inputs into a
// fuzz corpus folder.
// Runs with HOME in a temporary folder so that no user settings or presets take part.
#include "BenchSupport.h"
#include "EditorBench.h"
#include "FeedBenchmarks.h"
#include "ImageCacheBench.h"
#include "QX41AudioProcessor.h"
#include "StoredTextBenchmarks.h"
#include "TemporaryFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

void printMidiExportFigures();

namespace
{
    using bench::residentKilobytes;
    using Clock = std::chrono::steady_clock;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    struct PlayingHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            return info;
        }

        double ppq = 0.0;
    };

    /** Seconds of audio rendered per CPU-second with the sequencer playing. */
    double realTimeFactor (int blockSize, bool fullChain)
    {
        constexpr double sampleRate = 48000.0;
        auto owned = std::make_unique<QX41AudioProcessor>();   // several MB: never on the stack
        auto& processor = *owned;
        PlayingHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, blockSize);

        // Every drum sounds: the default rhythm plus the second hi-hat on the off-beats.
        for (int step = 1; step < Arpeggiator::maxSteps; step += 2)
            processor.arpeggiator.setStep (3, step, true);

        if (fullChain)
            for (auto [index, value] : { std::pair { 25, 0.7f }, { 26, 0.4f }, { 27, 0.3f }, { 28, 0.5f }, { 29, 0.5f } })
                processor.params[(size_t) index]->setValue (value);
        else
            processor.filterOn = false;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto seconds = 30.0;
        const auto blocks = (int) (seconds * sampleRate / blockSize);

        const auto cpuStart = std::clock();

        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            head.ppq += blockSize * 120.0 / (60.0 * sampleRate);
        }

        const auto cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
        return (blocks * blockSize / sampleRate) / cpuSeconds;
    }
}

void runPresetMenuBenchmark();

int main (int argc, char** argv)
{
    // "render" prints the render figures only (handy under a profiler); the sections below run
    // alone, by name, each in a process of its own.
    const std::string only = argc > 1 ? argv[1] : "";
    const auto renderOnly = only == "render";
    const auto seedsFolder = only == "seeds" && argc > 2 ? std::string (argv[2]) : std::string();
    const std::map<std::string, void (*)()> sections { { "images", printImageCacheFigures },
                                                       { "editor", printEditorFigures },
                                                       { "presets", runPresetMenuBenchmark },
                                                       { "feed", runFeedBenchmarks },
                                                       { "xml", qx41bench::printStoredTextFigures } };

    // Its own home even when several benchmarks run at once.
    const auto home = qx41test::pointHomeAtNewFolder ("qx41-bench-home-");

    const juce::ScopedJuceInitialiser_GUI juceInit;

    if (const auto section = sections.find (only); section != sections.end())
    {
        section->second();
        home.deleteRecursively();
        return 0;
    }

    if (! seedsFolder.empty())
    {
        // The fuzzers read at most 16384 bytes of an input.
        const auto ok = qx41bench::writeStoredTextSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (seedsFolder), 16000);
        home.deleteRecursively();
        return ok ? 0 : 1;
    }

    if (! renderOnly)
    {
        const auto start = Clock::now();
        auto first = std::make_unique<QX41AudioProcessor>();
        std::printf ("construction, first in process: %.1f ms\n", secondsSince (start) * 1000.0);
    }

    if (! renderOnly)
    {
        constexpr int runs = 20;
        const auto start = Clock::now();

        for (int i = 0; i < runs; ++i)
            auto warm = std::make_unique<QX41AudioProcessor>();

        std::printf ("construction + destruction, warm: %.1f ms\n", secondsSince (start) * 1000.0 / runs);
    }

    if (! renderOnly)
    {
        constexpr int count = 8;
        const auto before = residentKilobytes();
        std::vector<std::unique_ptr<QX41AudioProcessor>> instances;

        for (int i = 0; i < count; ++i)
            instances.push_back (std::make_unique<QX41AudioProcessor>());

        std::printf ("resident memory per instance: %.1f MB\n", (double) (residentKilobytes() - before) / count / 1024.0);
    }

    for (auto fullChain : { false, true })
        for (auto blockSize : { 64, 512 })
            std::printf ("render at 48 kHz, blocks of %d, %s: %.0fx real time\n", blockSize,
                         fullChain ? "full master chain" : "voices alone", realTimeFactor (blockSize, fullChain));

    if (! renderOnly)
    {
        auto sourceOwned = std::make_unique<QX41AudioProcessor>();
        auto targetOwned = std::make_unique<QX41AudioProcessor>();
        auto& source = *sourceOwned;
        auto& target = *targetOwned;
        juce::MemoryBlock state;
        constexpr int runs = 200;

        auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            source.getStateInformation (state);
        std::printf ("state save: %.3f ms (%d bytes)\n", secondsSince (start) * 1000.0 / runs, (int) state.getSize());

        start = Clock::now();
        for (int i = 0; i < runs; ++i)
            target.setStateInformation (state.getData(), (int) state.getSize());
        std::printf ("state restore: %.3f ms\n", secondsSince (start) * 1000.0 / runs);
    }

    if (! renderOnly)
    {
        printMidiExportFigures();
        runPresetMenuBenchmark();
        runFeedBenchmarks();
        qx41bench::printStoredTextFigures();
    }

    home.deleteRecursively();
    return 0;
}

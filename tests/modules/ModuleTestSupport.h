#pragma once

// What the module tests share: the built modules by format, a per-suite cache of loaded
// modules, the product's parameter list as a host sees it, and small audio measurements.
#include "HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qx41::host
{
    /** Test parameters show the format's name rather than its bytes. */
    inline void PrintTo (PluginFormat format, std::ostream* os)     { *os << getPluginFormatName (format); }
}

namespace qx41::moduletest
{
    using host::HeadlessHost;
    using host::PluginFormat;
    using host::RenderRequest;
    using host::TimedMidiEvent;
    using host::Transport;

    //==============================================================================
    /** The formats every module test runs over, in table order. */
    const std::vector<PluginFormat>& allFormats();

    /** "VST3", "VST2" or "CLAP": usable in test names. */
    std::string formatName (PluginFormat format);

    /** The built module of a format, or an empty path if this build has none. */
    juce::File moduleFile (PluginFormat format);

    /** Empty if the module of this format can be hosted here, else why not (the test skips). */
    std::string whyNotHostable (PluginFormat format);

    //==============================================================================
    /** Loaded modules shared by the tests of one suite; cleared when the suite ends. */
    class SharedModules
    {
    public:
        /** The host with the module loaded (no instance yet on first use), or nullptr with
            an error message.
        */
        static HeadlessHost* get (PluginFormat format, std::string& error);
        static void clear();

    private:
        static std::map<PluginFormat, std::unique_ptr<HeadlessHost>>& hosts();
    };

    /** Fixture base for tests parameterised by something holding a format: SetUp() skips
        formats that cannot be hosted here and gives every test a fresh instance of the shared
        module in `host`.
    */
    template <typename Param>
    class ModuleTest : public testing::TestWithParam<Param>
    {
    public:
        static void TearDownTestSuite()     { SharedModules::clear(); }

    protected:
        virtual PluginFormat format() const = 0;

        void SetUp() override
        {
            if (const auto why = whyNotHostable (format()); ! why.empty())
                GTEST_SKIP() << why;

            std::string error;
            host = SharedModules::get (format(), error);
            ASSERT_NE (host, nullptr) << error;

            const auto created = host->createInstance();
            ASSERT_TRUE (created.wasOk()) << created.getErrorMessage();
        }

        void TearDown() override
        {
            if (host != nullptr)
                host->destroyInstance();
        }

        HeadlessHost* host = nullptr;
    };

    /** A fixture parameterised by the format alone. */
    class FormatTest : public ModuleTest<PluginFormat>
    {
    protected:
        PluginFormat format() const override    { return GetParam(); }
    };

    struct FormatNamer
    {
        std::string operator() (const testing::TestParamInfo<PluginFormat>& info) const   { return formatName (info.param); }
    };

    //==============================================================================
    /** The host's parameters without JUCE's "MIDI CC" helper parameters of the VST3 build. */
    std::vector<host::ParameterInfo> productParameters (const HeadlessHost& host);

    /** Index of a product parameter by name; fails the test (and returns -1) if missing. */
    int parameterIndex (const HeadlessHost& host, const juce::String& name);

    /** The five drums in parameter order, and the host note that plays each. */
    struct Drum
    {
        const char* name;
        int note;
    };

    const std::vector<Drum>& drums();

    //==============================================================================
    struct Measure
    {
        float peak = 0.0f;
        int64_t nonFinite = 0;          // NaN or infinite samples
        int64_t firstNonFinite = -1;
    };

    Measure measure (const juce::AudioBuffer<float>& audio, int startSample = 0, int numSamples = -1);

    /** Largest magnitude over all channels of a range. */
    float peakOf (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    /** First sample of a range above a threshold on any channel, or -1. */
    int64_t firstAbove (const juce::AudioBuffer<float>& audio, float threshold, int startSample = 0, int numSamples = -1);

    /** Samples (max over channels) where the output rises above the threshold after at
        least minSilence samples at or below it; the start of the buffer counts as silent.
    */
    std::vector<int64_t> findOnsets (const juce::AudioBuffer<float>& audio, float threshold = 1.0e-6f, int minSilence = 200);

    /** Adds the samples of an output check to a test: finite and peak below the bound. */
    testing::AssertionResult isSane (const juce::AudioBuffer<float>& audio, float maxPeak = 8.0f);

    //==============================================================================
    /** A note-on with the matching note-off some samples later. */
    void addNote (std::vector<TimedMidiEvent>& midi, int64_t position, int note, int velocity = 100, int64_t length = 2400);

    /** One note of every drum, `spacing` samples apart from `start`. */
    std::vector<TimedMidiEvent> oneNotePerDrum (int64_t start, int64_t spacing);

    /** Renders and fails the test on an error (returns an empty buffer then). */
    juce::AudioBuffer<float> renderOrFail (HeadlessHost& host, const RenderRequest& request);

    //==============================================================================
    /** The plug-in's own state chunk inside what the host's getState() returns (for VST3 the
        component state of the host's wrapper, for VST2 the chunk of the program bank).
    */
    std::optional<juce::MemoryBlock> getPluginChunk (HeadlessHost& host);

    /** Hands bytes to the plug-in as its own state chunk, bypassing the host format's
        wrapping (which would reject most damaged data before the plug-in sees it).
    */
    testing::AssertionResult setPluginChunk (HeadlessHost& host, const juce::MemoryBlock& chunk);

    //==============================================================================
    /** Entries of /proc/self/task. */
    int countThreads();

    /** "name (tid)" of every thread of the process. */
    std::vector<std::string> threadNames();

    std::string joined (const std::vector<std::string>& items);

    /** Small deterministic generator for test data. */
    class TestRandom
    {
    public:
        explicit TestRandom (uint64_t seed) : state (seed * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull) {}

        uint64_t next() noexcept
        {
            state += 0x9e3779b97f4a7c15ull;
            auto z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }

        float nextFloat() noexcept      { return (float) (next() >> 40) / (float) (1ull << 24); }
        int nextInt (int limit) noexcept { return (int) (next() % (uint64_t) limit); }

    private:
        uint64_t state;
    };
}

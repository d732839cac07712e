// Host notes play the drums, at the common rates and in both output layouts; nothing sounds
// before the first note.
#include "ModuleTestSupport.h"

#include <tuple>

namespace qx41::moduletest
{
    namespace
    {
        // Peak that a played drum must exceed in its own channel, far above the near-zero
        // threshold used to locate an onset.
        constexpr float audible = 0.05f;

        struct LayoutRow
        {
            PluginFormat format;
            double rate;
            int channels;
        };

        // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace
        // of LayoutRow; otherwise a failing row prints as raw bytes.
        void PrintTo (const LayoutRow& row, std::ostream* os)
        {
            *os << formatName (row.format) << ", " << row.rate << " Hz, " << row.channels << " channels";
        }

        // Four rows per format: two rates times mono and stereo.
        std::vector<LayoutRow> layoutRows()
        {
            std::vector<LayoutRow> rows;

            for (auto format : allFormats())
                for (double rate : { 44100.0, 48000.0 })
                    for (int channels : { 1, 2 })
                        rows.push_back ({ format, rate, channels });

            return rows;
        }

        // Test names must be unique and free of spaces and punctuation, so the rate is cut to an
        // integer, as in VST3_44100Hz_Mono.
        std::string layoutRowName (const testing::TestParamInfo<LayoutRow>& info)
        {
            return formatName (info.param.format) + "_" + std::to_string ((int) info.param.rate) + "Hz_"
                   + (info.param.channels == 1 ? "Mono" : "Stereo");
        }
    }

    //==============================================================================
    class ModulePlayback : public ModuleTest<LayoutRow>
    {
    protected:
        PluginFormat format() const override    { return GetParam().format; }
    };

    TEST_P (ModulePlayback, EveryDrumSoundsFromItsNoteAndNotBefore)
    {
        const auto [fmt, rate, channels] = GetParam();
        // At 48000 Hz the note is due at sample 2400 of 24000. With blocks of 512 that is 352
        // samples into the fifth block, so a plug-in that starts notes only at block boundaries
        // fails the onset checks.
        const auto noteAt = (int64_t) (0.05 * rate);
        const auto length = (int64_t) (0.5 * rate);

        for (const auto& drum : drums())
        {
            SCOPED_TRACE (std::string (drum.name) + ", note " + std::to_string (drum.note));
            // A new instance for each drum, so that no tail of the previous one reaches the
            // stretch that must be exactly silent.
            ASSERT_TRUE (host->createInstance().wasOk());
            ASSERT_TRUE (host->prepare (rate, 512, channels).wasOk());
            // Stopped, because a running transport would start the built-in rhythm and the note
            // would no longer be the only source of sound.
            host->setTransport ({ 120.0, 0.0, false });

            std::vector<TimedMidiEvent> midi;
            addNote (midi, noteAt, drum.note);
            const auto out = renderOrFail (*host, { length, 512, {}, midi });
            // A failed render returns an empty buffer; these assertions end the test before the
            // ranges below are read from it.
            ASSERT_EQ (out.getNumChannels(), channels);
            ASSERT_EQ (out.getNumSamples(), length);

            EXPECT_TRUE (isSane (out));
            EXPECT_EQ (peakOf (out, 0, (int) noteAt), 0.0f) << "sound before the note";
            EXPECT_GT (peakOf (out, (int) noteAt, (int) (length - noteAt)), audible);

            // If nothing sounds this is -1, which the lower bound catches; the upper bound alone
            // would accept it.
            const auto onset = firstAbove (out, 1.0e-6f);
            EXPECT_GE (onset, noteAt);
            EXPECT_LE (onset, noteAt + 64) << "the drum starts late";
        }
    }

    TEST_P (ModulePlayback, IsSilentWithoutNotesWhileTheTransportIsStopped)
    {
        const auto [fmt, rate, channels] = GetParam();

        // A seed makes the block sizes random up to `block`; without one every block has that
        // size.
        struct Blocks { int prepared; int block; std::optional<uint64_t> seed; };

        for (const auto& blocks : { Blocks { 512, 512, {} }, Blocks { 4096, 4096, 11 }, Blocks { 64, 64, 3 } })
        {
            SCOPED_TRACE ("blocks up to " + std::to_string (blocks.block) + (blocks.seed ? ", random" : ""));
            ASSERT_TRUE (host->createInstance().wasOk());
            ASSERT_TRUE (host->prepare (rate, blocks.prepared, channels).wasOk());

            // Both positions run on the same instance, so the second pass also shows anything the
            // first left sounding.
            for (const double startPpq : { 0.0, 7.5 })
            {
                host->setTransport ({ 120.0, startPpq, false });
                const auto out = renderOrFail (*host, { (int64_t) rate, blocks.block, blocks.seed, {} });
                ASSERT_EQ (out.getNumSamples(), (int) rate);

                // Non-finite samples are counted separately because comparisons with NaN are
                // false, so a peak of zero alone would not rule them out.
                const auto m = measure (out);
                EXPECT_EQ (m.nonFinite, 0);
                EXPECT_EQ (m.peak, 0.0f) << "output without a note, transport stopped at ppq " << startPpq
                                         << "; first sample at " << firstAbove (out, 0.0f);
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Layouts, ModulePlayback, testing::ValuesIn (layoutRows()), layoutRowName);

    //==============================================================================
    class ModuleMonoOutput : public ModuleTest<std::tuple<PluginFormat, double>>
    {
    protected:
        PluginFormat format() const override    { return std::get<0> (GetParam()); }
    };

    TEST_P (ModuleMonoOutput, CarriesTheLeftChannelOfTheStereoOutput)
    {
        const auto rate = std::get<1> (GetParam());
        const auto spacing = (int64_t) (0.4 * rate);
        const auto first = (int64_t) (0.1 * rate);
        const auto midi = oneNotePerDrum (first, spacing);
        const auto length = first + (int64_t) drums().size() * spacing;

        // Kick hard left and Snare hard right tell the left channel from a mix of both.
        const std::vector<std::pair<juce::String, float>> pans { { "Kick Pan", 0.0f }, { "Snare Pan", 1.0f } };

        // EXPECT rather than ASSERT in here: a fatal assertion returns without a value, which a
        // lambda returning a buffer cannot do. Both renders get the same notes and pans and differ
        // only in channel count.
        auto renderWith = [&] (int channels)
        {
            EXPECT_TRUE (host->createInstance().wasOk());

            for (const auto& [name, value] : pans)
                host->setParameterValue (parameterIndex (*host, name), value);

            EXPECT_TRUE (host->prepare (rate, 512, channels).wasOk());
            host->setTransport ({ 120.0, 0.0, false });
            return renderOrFail (*host, { length, 512, {}, midi });
        };

        const auto stereo = renderWith (2);
        const auto mono = renderWith (1);
        // The views below take the pointers of channels 0 and 1, so both channels must exist.
        ASSERT_EQ (stereo.getNumChannels(), 2);
        ASSERT_EQ (mono.getNumChannels(), 1);
        ASSERT_EQ (mono.getNumSamples(), stereo.getNumSamples());
        EXPECT_TRUE (isSane (stereo));
        EXPECT_TRUE (isSane (mono));

        // These buffers refer to the samples of `stereo` without copying, so it must outlive them,
        // and they are only read. Starting one pointer later makes channel 0 of `right` the second
        // stereo channel.
        const juce::AudioBuffer<float> left (const_cast<float**> (stereo.getArrayOfReadPointers()), 1, stereo.getNumSamples());
        const juce::AudioBuffer<float> right (const_cast<float**> (stereo.getArrayOfReadPointers()) + 1, 1, stereo.getNumSamples());

        // The voices are humanised and detuned at random, so compare where each drum starts
        // and roughly how loud it is rather than the samples.
        for (size_t d = 0; d < drums().size(); ++d)
        {
            SCOPED_TRACE (drums()[d].name);
            // Each drum has a window of its own: at 48000 Hz the third covers samples 43200 to
            // 62400.
            const auto start = (int) (first + (int64_t) d * spacing);
            const auto n = (int) spacing;

            const auto leftPeak = peakOf (left, start, n);
            const auto rightPeak = peakOf (right, start, n);
            const auto monoPeak = peakOf (mono, start, n);

            if (d == 0)
            {
                EXPECT_GT (leftPeak, 4.0f * rightPeak) << "the Kick is panned hard left";
            }

            if (d == 1)
            {
                EXPECT_GT (rightPeak, 4.0f * leftPeak) << "the Snare is panned hard right";
                // With a right peak of 0.4 an equal mix of both channels would peak near 0.2,
                // above the limit of 0.1. The level checks below are skipped for this drum because
                // its left channel is almost silent.
                EXPECT_LT (monoPeak, 0.25f * rightPeak) << "mono carries the (nearly silent) left channel";
                continue;
            }

            // Levels as RMS over the hit: a peak of a noisy drum depends on where the random
            // detune puts the interpolation at its loudest sample, and so differs from render
            // to render by more than a third now and then.
            ASSERT_GT (leftPeak, audible);
            const auto leftLevel = left.getRMSLevel (0, start, n);
            const auto monoLevel = mono.getRMSLevel (0, start, n);
            // The bounds are roughly reciprocal, so it does not matter which render is louder: a
            // left level of 0.10 allows mono from 0.075 to 0.133. For the Kick, a halved mix of
            // both channels would fall below the lower one.
            EXPECT_GT (monoLevel, 0.75f * leftLevel) << "mono " << monoLevel << ", left " << leftLevel;
            EXPECT_LT (monoLevel, 1.33f * leftLevel) << "mono " << monoLevel << ", left " << leftLevel;

            // Both searches cover the same window, so the positions compare directly; 16 samples
            // are a third of a millisecond at 48000 Hz.
            const auto leftOnset = firstAbove (left, 1.0e-3f, start, n);
            const auto monoOnset = firstAbove (mono, 1.0e-3f, start, n);
            EXPECT_NEAR ((double) monoOnset, (double) leftOnset, 16.0);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Rates, ModuleMonoOutput,
                              testing::Combine (testing::ValuesIn (allFormats()), testing::Values (44100.0, 48000.0)),
                              [] (const auto& info)
                              {
                                  return formatName (std::get<0> (info.param)) + "_" + std::to_string ((int) std::get<1> (info.param)) + "Hz";
                              });
}

// The built-in rhythm under a running host transport: it starts with the transport and the
// Kick keeps time, whatever block sizes the host uses.
#include "ModuleTestSupport.h"

#include <cmath>
#include <sstream>

namespace qx41::moduletest
{
    namespace
    {
        struct SequencerRow
        {
            PluginFormat format;
            double rate;
            int preparedBlock;
            int block;                      // fixed size, or the bound of random sizes
            std::optional<uint64_t> seed;
            const char* name;
        };

        void PrintTo (const SequencerRow& row, std::ostream* os)
        {
            *os << formatName (row.format) << ", " << row.rate << " Hz, prepared for " << row.preparedBlock
                << ", blocks " << (row.seed ? "up to " : "of ") << row.block;
        }

        std::vector<SequencerRow> sequencerRows()
        {
            std::vector<SequencerRow> rows;

            for (auto format : allFormats())
                for (double rate : { 48000.0, 44100.0 })
                {
                    rows.push_back ({ format, rate, 512, 512, {}, "Blocks512" });
                    rows.push_back ({ format, rate, 4096, 4096, 1234, "RandomBlocks" });
                    rows.push_back ({ format, rate, 4096, 300, 77, "SmallRandomBlocks" });
                    rows.push_back ({ format, rate, 512, 2048, {}, "BlocksLargerThanPrepared" });
                }

            // The other common rates, in random blocks.
            for (auto format : allFormats())
                for (double rate : { 22050.0, 96000.0, 192000.0 })
                    rows.push_back ({ format, rate, 4096, 4096, 99, "RandomBlocks" });

            return rows;
        }

        std::string sequencerRowName (const testing::TestParamInfo<SequencerRow>& info)
        {
            return formatName (info.param.format) + "_" + std::to_string ((int) info.param.rate) + "Hz_" + info.param.name;
        }

        /** Every hit within 8 samples of where it is due, and no other. */
        void expectOnsetsAt (const juce::AudioBuffer<float>& out, const std::vector<int64_t>& expected)
        {
            const auto onsets = findOnsets (out);
            std::ostringstream found;

            for (auto o : onsets)
                found << o << " ";

            ASSERT_EQ (onsets.size(), expected.size()) << "onsets at: " << found.str();

            for (size_t k = 0; k < onsets.size(); ++k)
                EXPECT_NEAR ((double) onsets[k], (double) expected[k], 8.0) << "hit " << k << "; onsets at: " << found.str();
        }
    }

    class ModuleSequencer : public ModuleTest<SequencerRow>
    {
    protected:
        PluginFormat format() const override    { return GetParam().format; }

        /** Only the Kick plays, as short as it gets, so that every hit stands alone. */
        void isolateTheKick()
        {
            for (const auto& drum : drums())
            {
                if (juce::String (drum.name) != "Kick")
                {
                    ASSERT_TRUE (host->setParameterValue (parameterIndex (*host, juce::String (drum.name) + " Mute"), 1.0f));
                }
            }

            ASSERT_TRUE (host->setParameterValue (parameterIndex (*host, "Kick Decay"), 0.0f));
        }
    };

    TEST_P (ModuleSequencer, PlaysTheKickOnEveryOtherEighthFromTheTransportStart)
    {
        const auto& row = GetParam();
        isolateTheKick();
        ASSERT_TRUE (host->prepare (row.rate, row.preparedBlock, 2).wasOk());
        host->setTransport ({ 120.0, 0.0, true });

        const auto length = (int64_t) (3.2 * row.rate);
        juce::AudioBuffer<float> out;
        const auto r = host->render ({ length, row.block, row.seed, {} }, out);

        if (r.failed() && row.block > row.preparedBlock)
            GTEST_SKIP() << "the host does not pass blocks larger than the prepared size: " << r.getErrorMessage();

        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
        EXPECT_TRUE (isSane (out));

        // At 120 BPM an eighth is 0.25 s; the Kick plays every second one.
        const auto interval = 0.5 * row.rate;
        std::vector<int64_t> expected;

        for (int k = 0; (double) k * interval < (double) length - 200.0; ++k)
            expected.push_back ((int64_t) std::llround ((double) k * interval));

        const auto onsets = findOnsets (out);
        ASSERT_FALSE (onsets.empty()) << "no sound";
        EXPECT_LE (onsets.front(), 8) << "the rhythm starts late";
        expectOnsetsAt (out, expected);
    }

    TEST_P (ModuleSequencer, AHostLoopWrappingInsideABlockPlaysTheLoopStartOnTheWrap)
    {
        // The transport loops over 3.5 quarters, so the wrap comes after step 7 (no Kick) and
        // falls inside a block; the Kick of step 0 must sound on the wrap sample, once.
        const auto& row = GetParam();

        if (row.block > row.preparedBlock)
            GTEST_SKIP() << "the loop does not depend on the block length";

        isolateTheKick();
        ASSERT_TRUE (host->prepare (row.rate, row.preparedBlock, 2).wasOk());
        host->setTransport ({ 120.0, 0.0, true, juce::AudioPlayHead::LoopPoints { 0.0, 3.5 } });

        const auto loopSamples = 1.75 * row.rate;
        const auto length = (int64_t) (3.2 * loopSamples);
        juce::AudioBuffer<float> out;
        const auto r = host->render ({ length, row.block, row.seed, {} }, out);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

        std::vector<int64_t> expected;

        for (int loop = 0; loop < 4; ++loop)
            for (int k = 0; k < 4; ++k)
                if (const auto at = (double) loop * loopSamples + (double) k * 0.5 * row.rate; at < (double) length - 200.0)
                    expected.push_back ((int64_t) std::llround (at));

        expectOnsetsAt (out, expected);
    }

    INSTANTIATE_TEST_SUITE_P (Blocks, ModuleSequencer, testing::ValuesIn (sequencerRows()), sequencerRowName);
}

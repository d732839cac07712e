// The product's 32 parameters: what a value does to the sound engine, how it reads as text,
// and how typed text comes back as a value.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qx41test;
using VeldrimarkMarlith::ClapVoice;

namespace
{
    // The order matters: the value is the index into synths and mute, and the number of the drum's
    // block of parameters.
    enum Drum { kick, snare, hiHat1, hiHat2, cymbal };
    // The place of a parameter within its drum's block of five. The last one is called muteRole,
    // since mute is the name of a processor member.
    enum Role { volume, pan, pitch, decay, muteRole };

    // The hiHat2 pitch, for example, is 5 * 3 + 2 = 17. The five drums fill the indices 0 to 24,
    // which the round-trip test below relies on when it compares with 25.
    constexpr int indexOf (int drum, int role)   { return 5 * drum + role; }

    using VoiceReader = std::function<float (ClapVoice&)>;

    /** A field of every voice of one drum; NaN when the voices disagree. */
    float voiceField (QX41AudioProcessor& p, int drum, const VoiceReader& read)
    {
        // Infinity marks that no voice has been read yet. The first reading replaces it, and a
        // later voice that differs turns the result into NaN. NaN then stays, because it is
        // unequal to whatever follows, and it fails both EXPECT_NEAR and EXPECT_EQ in the callers.
        // A drum without voices would return infinity, which doesn't match a finite expectation
        // either.
        auto result = std::numeric_limits<float>::infinity();

        p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([&] (ClapVoice& voice)
        {
            const auto v = read (voice);

            if (std::isinf (result))
                result = v;
            else if (v != result)
                result = std::numeric_limits<float>::quiet_NaN();
        });

        return result;
    }

    // The readers take the ramp's target and not its current value. A target changes as soon as
    // the parameter is set, so the tests need no audio blocks to let the smoothing arrive.
    const VoiceReader volumeTarget = [] (ClapVoice& v) { return v.volume.getTarget(); };
    const VoiceReader panTarget = [] (ClapVoice& v) { return v.pan.getTarget(); };
    const VoiceReader pitchOffset = [] (ClapVoice& v) { return v.pitchOffset.load(); };
    const VoiceReader decayLength = [] (ClapVoice& v) { return v.envelope.decayLength.load(); };

    /** One processor shared by the suite; every test leaves the parameters at their defaults. */
    class Parameters : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The guard lives until the end of this function, so it covers the processor's
            // construction but not the tests that follow.
            const ScopedSettingsFiles noSettings;
            processor = std::make_unique<QX41AudioProcessor>();
        }

        // Destroys the processor at the end of the suite; left to the static pointer, it would go
        // at program exit, when other static objects may already be gone.
        static void TearDownTestSuite()   { processor.reset(); }

        // Runs after a failed test too, so one test's values don't leak into the next through the
        // shared processor. It restores parameter values only; a field that a test writes directly
        // on a voice isn't put back.
        void TearDown() override
        {
            for (auto* p : processor->params)
                p->setValue (p->getDefaultValue());
        }

        static QX41AudioProcessor::MarlithParameter& param (int index)   { return *processor->params[(size_t) index]; }

        static std::unique_ptr<QX41AudioProcessor> processor;
    };

    std::unique_ptr<QX41AudioProcessor> Parameters::processor;
}

TEST_F (Parameters, DrumParametersReachEveryVoiceOfTheirOwnDrumOnly)
{
    // expected is for the drum being changed, untouched for the other four, whose parameters are
    // at their defaults.
    struct Case { int role; float value; VoiceReader read; float expected; float untouched; };

    // Volume is squared, so 0.9 gives a gain of 0.81. Pan is doubled, which puts the centre at 1
    // and the right end at 2. Pitch is 24x - 12 semitones, so 0.75 gives 6.
    const Case cases[] {
        { volume, 0.5f, volumeTarget, 0.25f, 1.0f },
        { volume, 0.0f, volumeTarget, 0.0f, 1.0f },
        { volume, 0.9f, volumeTarget, 0.81f, 1.0f },
        { pan, 0.0f, panTarget, 0.0f, 1.0f },
        { pan, 0.25f, panTarget, 0.5f, 1.0f },
        { pan, 1.0f, panTarget, 2.0f, 1.0f },
        { pitch, 0.0f, pitchOffset, -12.0f, 0.0f },
        { pitch, 0.75f, pitchOffset, 6.0f, 0.0f },
        { pitch, 1.0f, pitchOffset, 12.0f, 0.0f },
    };

    for (int drum = kick; drum <= cymbal; ++drum)
    {
        for (const auto& c : cases)
        {
            param (indexOf (drum, c.role)).setValue (c.value);

            // Reading the other drums as well catches a wrong index: a value that lands on a
            // neighbour fails there, not just on the drum that missed it.
            for (int other = kick; other <= cymbal; ++other)
            {
                const auto expected = other == drum ? c.expected : c.untouched;
                EXPECT_NEAR (voiceField (*processor, other, c.read), expected, 1.0e-6f)
                    << param (indexOf (drum, c.role)).getName (50) << " = " << c.value << ", voices of drum " << other;
            }

            // Back to the default before the next case; otherwise this drum would fail the
            // untouched check as soon as the outer loop moves on to the next one.
            param (indexOf (drum, c.role)).setValue (param (indexOf (drum, c.role)).getDefaultValue());
        }
    }
}

TEST_F (Parameters, PitchChangesAreHandedToTheVoicesForTheirNextBlock)
{
    // Minus one serves as a marker that setValue has to overwrite. The test checks that something
    // else was stored, without fixing which value it is.
    processor->synths[hiHat2]->forEachVoice<ClapVoice> ([] (ClapVoice& v) { v.pendingRateUpdate = -1; });
    param (indexOf (hiHat2, pitch)).setValue (0.6f);

    processor->synths[hiHat2]->forEachVoice<ClapVoice> ([] (ClapVoice& v) { EXPECT_NE (v.pendingRateUpdate.load(), -1); });
}

TEST_F (Parameters, DecayLengthsFollowEachDrumsLaw)
{
    struct Case { int drum; float value; double seconds; };

    // The length is the value times the drum's longest decay, 0.2 seconds for kick and snare, 1
    // for the hi-hats and 2 for the cymbal, but not below the drum's own floor. Kick at 0.01 would
    // be 0.002 seconds and is raised to 0.005; hiHat2 at 0.02 is raised from 0.02 to 0.03.
    const Case cases[] {
        { kick, 0.0f, 0.005 }, { kick, 0.01f, 0.005 }, { kick, 0.5f, 0.1 }, { kick, 1.0f, 0.2 },
        { snare, 0.0f, 0.02 }, { snare, 0.05f, 0.02 }, { snare, 0.5f, 0.1 }, { snare, 1.0f, 0.2 },
        { hiHat1, 0.0f, 0.03 }, { hiHat1, 0.5f, 0.5 }, { hiHat1, 1.0f, 1.0 },
        { hiHat2, 0.02f, 0.03 }, { hiHat2, 0.25f, 0.25 }, { hiHat2, 1.0f, 1.0 },
        { cymbal, 0.0f, 0.2 }, { cymbal, 0.5f, 1.0 }, { cymbal, 1.0f, 2.0 },
    };

    for (const auto& c : cases)
    {
        param (indexOf (c.drum, decay)).setValue (c.value);
        // Voices hold the decay in samples. The shared processor isn't prepared by this fixture,
        // and its lengths are those for 44100 Hz: 0.1 seconds is 4410 samples.
        EXPECT_NEAR (voiceField (*processor, c.drum, decayLength), c.seconds * 44100.0, 0.01)
            << "drum " << c.drum << " at " << c.value;
    }

    param (indexOf (kick, decay)).setValue (0.0f);
    // The length keeps its fraction: 0.005 * 44100 is 220.5 and must not be rounded to a whole
    // sample.
    EXPECT_EQ (voiceField (*processor, kick, decayLength), 220.5f);
}

TEST_F (Parameters, MuteAndBypassSwitchAtHalfway)
{
    struct Case { float value; bool muted; bool bypassed; };

    // Exactly 0.5 is the case that tells the two apart: mute needs more than half, bypass starts
    // at half. The last case goes back to 0.2 after 1.0, so switching off again is covered as
    // well.
    for (auto c : { Case { 0.0f, false, false }, Case { 0.49f, false, false }, Case { 0.5f, false, true },
                    Case { 0.5001f, true, true }, Case { 1.0f, true, true }, Case { 0.2f, false, false } })
    {
        for (int drum = kick; drum <= cymbal; ++drum)
        {
            param (indexOf (drum, muteRole)).setValue (c.value);

            // One drum is muted at a time, so the flags of the other four have to stay false.
            for (int other = kick; other <= cymbal; ++other)
                EXPECT_EQ (processor->mute[(size_t) other].load(), other == drum && c.muted) << "mute of " << drum << " at " << c.value;

            // Without this the drum would still be muted while the next one is tested, and the
            // check on the others would fail.
            param (indexOf (drum, muteRole)).setValue (0.0f);
        }

        param (QX41AudioProcessor::bypassIndex).setValue (c.value);
        EXPECT_EQ (processor->bypass.load(), c.bypassed) << "bypass at " << c.value;
    }
}

TEST_F (Parameters, MasterParametersSetTheirTargets)
{
    using Read = std::function<double (QX41AudioProcessor&)>;
    // The readers return double, so float and double getters fit into one table with one kind of
    // tolerance.
    const Read cutoff = [] (QX41AudioProcessor& p) { return p.masterFilter.getCutoffTarget(); };
    const Read resonance = [] (QX41AudioProcessor& p) { return p.masterFilter.getResonanceTarget(); };
    const Read drive = [] (QX41AudioProcessor& p) { return p.masterDrive.getAmountTarget(); };
    const Read reverb = [] (QX41AudioProcessor& p) { return p.reverbLevel.getTarget(); };
    const Read threshold = [] (QX41AudioProcessor& p) { return p.masterCompressor.getThresholdDb(); };
    const Read makeUp = [] (QX41AudioProcessor& p) { return p.masterCompressor.getMakeUpGain(); };
    const Read gain = [] (QX41AudioProcessor& p) { return p.masterGain.getTarget(); };

    struct Case { int index; float value; Read read; double expected; double tolerance; };

    // Cutoff is 20 * 1000^x, resonance 0.95x, drive 24x² and reverb x². The compressor moves two
    // things at once: the threshold is -1 - 39x dB, so 0.5 gives -20.5, and the make-up gain
    // matches 2 * 5^x - 1, from 1 up to 9. Master gain bends at 0.71, where it is 1. Below that it
    // is (x / 0.71)², so 0.355 gives 0.25; above it rises in a straight line to 2, so 0.855 gives
    // 1.5.
    const Case cases[] {
        { QX41AudioProcessor::filterCutoffIndex, 1.0f, cutoff, 20000.0, 1.0 },
        { QX41AudioProcessor::filterCutoffIndex, 0.5f, cutoff, 632.456, 0.01 },
        { QX41AudioProcessor::filterCutoffIndex, 0.0f, cutoff, 20.0, 0.001 },
        { QX41AudioProcessor::filterResonanceIndex, 0.25f, resonance, 0.475, 1.0e-6 },
        { QX41AudioProcessor::filterResonanceIndex, 1.0f, resonance, 0.95, 1.0e-6 },
        { QX41AudioProcessor::driveIndex, 0.5f, drive, 6.0, 1.0e-6 },
        { QX41AudioProcessor::driveIndex, 1.0f, drive, 24.0, 1.0e-6 },
        { QX41AudioProcessor::reverbIndex, 0.5f, reverb, 0.25, 1.0e-6 },
        { QX41AudioProcessor::reverbIndex, 1.0f, reverb, 1.0, 1.0e-6 },
        { QX41AudioProcessor::compressorIndex, 1.0f, threshold, -40.0, 1.0e-6 },
        { QX41AudioProcessor::compressorIndex, 1.0f, makeUp, 9.0, 1.0e-5 },
        { QX41AudioProcessor::compressorIndex, 0.5f, threshold, -20.5, 1.0e-6 },
        { QX41AudioProcessor::compressorIndex, 0.5f, makeUp, 2.0 * std::sqrt (5.0) - 1.0, 1.0e-5 },
        { QX41AudioProcessor::compressorIndex, 0.0f, threshold, -1.0, 1.0e-6 },
        { QX41AudioProcessor::compressorIndex, 0.0f, makeUp, 1.0, 1.0e-6 },
        { QX41AudioProcessor::masterGainIndex, 0.71f, gain, 1.0, 1.0e-6 },
        { QX41AudioProcessor::masterGainIndex, 1.0f, gain, 2.0, 1.0e-6 },
        { QX41AudioProcessor::masterGainIndex, 0.0f, gain, 0.0, 0.0 },
        { QX41AudioProcessor::masterGainIndex, 0.355f, gain, 0.25, 1.0e-6 },
        { QX41AudioProcessor::masterGainIndex, 0.855f, gain, 1.5, 1.0e-6 },
    };

    for (const auto& c : cases)
    {
        param (c.index).setValue (c.value);
        EXPECT_NEAR (c.read (*processor), c.expected, c.tolerance) << param (c.index).getName (50) << " = " << c.value;
    }
}

TEST_F (Parameters, ValuesOutsideTheRangeAreClampedAndTinyValuesReadAsZero)
{
    auto& kickVolume = param (indexOf (kick, volume));

    struct Case { float in; float stored; float target; };

    // Clamping comes before both the store and the engine, so 1.7 counts as 1 in each. Turning
    // tiny values into 0 affects the stored value alone: 0.0000005 reads back as 0, yet the voices
    // get its square.
    for (auto c : { Case { 1.7f, 1.0f, 1.0f }, Case { -0.2f, 0.0f, 0.0f }, Case { 0.0000005f, 0.0f, 0.0000005f * 0.0000005f },
                    Case { 0.3f, 0.3f, 0.09f } })
    {
        kickVolume.setValue (c.in);
        EXPECT_EQ (kickVolume.getValue(), c.stored) << c.in;
        EXPECT_FLOAT_EQ (voiceField (*processor, kick, volumeTarget), c.target) << c.in;
    }

    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity() })
    {
        // Sets a known value before each bad one, so that a refusal shows as 0.3 in the parameter
        // and 0.3² = 0.09 in the voices.
        kickVolume.setValue (0.3f);
        kickVolume.setValue (bad);
        EXPECT_EQ (kickVolume.getValue(), 0.3f) << bad;
        EXPECT_FLOAT_EQ (voiceField (*processor, kick, volumeTarget), 0.09f) << bad;

        param (QX41AudioProcessor::masterGainIndex).setValue (bad);
        // This test sets master gain to nothing but bad values, so the target is still the 1.0
        // that belongs to its default.
        EXPECT_FLOAT_EQ (processor->masterGain.getTarget(), 1.0f) << bad;
    }
}

TEST_F (Parameters, TextsOfValues)
{
    struct Case { int index; float value; const char* text; };

    // Pan counts in units of 1 / 200 and is cut down: 0.504 is 0.8 of a unit and still reads
    // Center, 0.51 reads 2R. A volume of 0.001 is a gain of 0.000001, which already reads -inf dB.
    // Decay switches from ms to sec at 1000 ms. The cymbal's text is 4 seconds times the value,
    // twice the length its voices get, so 0.5 reads 2.00sec and sets 1 second. Mute reads on when
    // the drum sounds, whereas bypass reads on when it is active.
    const Case cases[] {
        { indexOf (kick, pan), 0.5f, "Center" }, { indexOf (kick, pan), 0.504f, "Center" }, { indexOf (kick, pan), 0.51f, "2R" },
        { indexOf (kick, pan), 0.0f, "100L" }, { indexOf (snare, pan), 1.0f, "100R" }, { indexOf (cymbal, pan), 0.25f, "50L" },
        { indexOf (kick, pitch), 0.5f, "0.0st" }, { indexOf (kick, pitch), 1.0f, "+12.0st" },
        { indexOf (kick, pitch), 0.0f, "-12.0st" }, { indexOf (hiHat1, pitch), 15.5f / 24.0f, "+3.5st" },
        { indexOf (kick, volume), 1.0f, "0.0dB" }, { indexOf (kick, volume), 0.5f, "-12.0dB" },
        { indexOf (kick, volume), 0.0f, "-inf dB" }, { indexOf (hiHat2, volume), 0.001f, "-inf dB" },
        { indexOf (kick, decay), 0.0f, "5ms" }, { indexOf (kick, decay), 0.5f, "100ms" }, { indexOf (kick, decay), 1.0f, "200ms" },
        { indexOf (snare, decay), 0.0f, "20ms" }, { indexOf (snare, decay), 0.5f, "100ms" }, { indexOf (snare, decay), 1.0f, "200ms" },
        { indexOf (hiHat1, decay), 0.0f, "30ms" }, { indexOf (hiHat1, decay), 0.5f, "500ms" },
        { indexOf (hiHat1, decay), 0.999f, "999ms" }, { indexOf (hiHat1, decay), 1.0f, "1.00sec" },
        { indexOf (hiHat2, decay), 0.999f, "999ms" }, { indexOf (hiHat2, decay), 1.0f, "1.00sec" },
        { indexOf (cymbal, decay), 0.0f, "400ms" }, { indexOf (cymbal, decay), 0.5f, "2.00sec" },
        { indexOf (cymbal, decay), 1.0f, "4.00sec" }, { indexOf (cymbal, decay), 0.2f, "800ms" },
        { QX41AudioProcessor::filterCutoffIndex, 1.0f, "20.0kHz" }, { QX41AudioProcessor::filterCutoffIndex, 0.5f, "632Hz" },
        { QX41AudioProcessor::filterCutoffIndex, 0.0f, "20Hz" },
        { QX41AudioProcessor::filterResonanceIndex, 0.5f, "50%" }, { QX41AudioProcessor::driveIndex, 0.999f, "99%" },
        { QX41AudioProcessor::reverbIndex, 1.0f, "100%" }, { QX41AudioProcessor::compressorIndex, 0.0f, "0%" },
        { QX41AudioProcessor::masterGainIndex, 0.71f, "0.0dB" }, { QX41AudioProcessor::masterGainIndex, 1.0f, "6.0dB" },
        { QX41AudioProcessor::masterGainIndex, 0.0f, "-inf dB" },
        { indexOf (kick, muteRole), 0.5f, "on" }, { indexOf (kick, muteRole), 0.51f, "mute" },
        { indexOf (cymbal, muteRole), 0.0f, "on" }, { indexOf (cymbal, muteRole), 1.0f, "mute" },
        { QX41AudioProcessor::bypassIndex, 0.5f, "on" }, { QX41AudioProcessor::bypassIndex, 0.49f, "off" },
    };

    // The second argument of getText is a maximum length, but longer texts such as -12.0st are
    // expected back whole, so it doesn't shorten them.
    for (const auto& c : cases)
        EXPECT_EQ (param (c.index).getText (c.value, 3), juce::String (c.text)) << param (c.index).getName (50) << " at " << c.value;
}

TEST_F (Parameters, TypedTextsBecomeValues)
{
    struct Case { int index; const char* text; float expected; };

    // Units are optional and spaces are ignored, so " 25 " is 0.25 and 3.5 on pitch is (3.5 + 12)
    // / 24. Decay divides by the longest time the text can show: 5ms on the kick is 5 / 200 =
    // 0.025, and 2 s on the cymbal is 2 / 4 = 0.5. A k multiplies by 1000, so 1k gives ln(50) /
    // ln(1000) = 0.56632. On master gain 6.0dB is 1.99526, which gives 0.71 + 0.29 * 0.99526 =
    // 0.99863. Results outside 0 to 1 are clamped.
    const Case cases[] {
        { QX41AudioProcessor::reverbIndex, "50%", 0.5f }, { QX41AudioProcessor::filterResonanceIndex, "150%", 1.0f },
        { QX41AudioProcessor::driveIndex, " 25 ", 0.25f },
        { indexOf (kick, volume), "-inf dB", 0.0f }, { indexOf (kick, volume), "0.0dB", 1.0f },
        { indexOf (kick, volume), "-6.0 dB", 0.70795f }, { indexOf (kick, volume), "+6dB", 1.0f },
        { indexOf (kick, pan), "Center", 0.5f }, { indexOf (kick, pan), "center", 0.5f }, { indexOf (kick, pan), "25L", 0.375f },
        { indexOf (kick, pan), "25R", 0.625f }, { indexOf (kick, pan), "100L", 0.0f }, { indexOf (kick, pan), "200R", 1.0f },
        { indexOf (kick, pitch), "+12.0st", 1.0f }, { indexOf (kick, pitch), "0st", 0.5f }, { indexOf (kick, pitch), "-24st", 0.0f },
        { indexOf (kick, pitch), "3.5", 15.5f / 24.0f },
        { indexOf (kick, decay), "200ms", 1.0f }, { indexOf (kick, decay), "100ms", 0.5f }, { indexOf (kick, decay), "5ms", 0.025f },
        { indexOf (hiHat1, decay), "1.00sec", 1.0f }, { indexOf (hiHat1, decay), "500ms", 0.5f },
        { indexOf (cymbal, decay), "2.00sec", 0.5f }, { indexOf (cymbal, decay), "400ms", 0.1f }, { indexOf (cymbal, decay), "2 s", 0.5f },
        { QX41AudioProcessor::filterCutoffIndex, "632Hz", 0.49989f }, { QX41AudioProcessor::filterCutoffIndex, "20.0kHz", 1.0f },
        { QX41AudioProcessor::filterCutoffIndex, "1k", 0.56632f }, { QX41AudioProcessor::filterCutoffIndex, "5Hz", 0.0f },
        { QX41AudioProcessor::masterGainIndex, "0.0dB", 0.71f }, { QX41AudioProcessor::masterGainIndex, "6.0dB", 0.99863f },
        { QX41AudioProcessor::masterGainIndex, "-inf dB", 0.0f },
        { indexOf (kick, muteRole), "mute", 1.0f }, { indexOf (kick, muteRole), "Mute", 1.0f }, { indexOf (kick, muteRole), "on", 0.0f },
        { QX41AudioProcessor::bypassIndex, "on", 1.0f }, { QX41AudioProcessor::bypassIndex, "ON", 1.0f },
        { QX41AudioProcessor::bypassIndex, "off", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (param (c.index).getValueForText (c.text), c.expected, 1.0e-4f) << param (c.index).getName (50) << ", \"" << c.text << "\"";
}

TEST_F (Parameters, TextWithoutANumberKeepsTheCurrentValue)
{
    for (int index = 0; index < QX41AudioProcessor::numParameters; ++index)
    {
        param (index).setValue (0.3f);
        // The loop includes the mute and bypass switches. They too return the current 0.3 for an
        // unknown word, where the base's toggle kind returns 0.
        EXPECT_FLOAT_EQ (param (index).getValueForText ("loud"), 0.3f) << param (index).getName (50);
        EXPECT_FLOAT_EQ (param (index).getValueForText (""), 0.3f) << param (index).getName (50);
        param (index).setValue (param (index).getDefaultValue());
    }
}

TEST_F (Parameters, EveryTextReadsBackAsTheValueItShows)
{
    // What a value comes back as: the decay texts stop at each drum's shortest decay and the
    // switches read as fully on or off.
    const double decayFloor[] { 0.025, 0.1, 0.03, 0.03, 0.1 };

    for (int index = 0; index < QX41AudioProcessor::numParameters; ++index)
    {
        auto& p = param (index);

        for (auto v : { 0.0f, 0.05f, 0.1f, 0.2f, 0.33f, 0.5f, 0.62f, 0.75f, 0.9f, 1.0f })
        {
            auto expected = (double) v;
            // Just over one pan unit of 0.005, the margin leaving room for float rounding.
            auto tolerance = 0.0052;

            // The order of the branches matters, since cutoff has to be picked out before the
            // general case above 25. Its kHz texts have one decimal, and near 1 kHz half a step is
            // ln(1.05) / ln(1000), about 0.0071. The general case allows a whole percent, because
            // percentages are cut down. For the switches, mute takes 0.5 as off and bypass takes
            // it as on, the same limits that switch the engine.
            if (index < 25 && index % 5 == decay)
                expected = juce::jmax (decayFloor[index / 5], expected);
            else if (index < 25 && index % 5 == muteRole)
                expected = v > 0.5f ? 1.0 : 0.0;
            else if (index == QX41AudioProcessor::bypassIndex)
                expected = v >= 0.5f ? 1.0 : 0.0;
            else if (index == QX41AudioProcessor::filterCutoffIndex)
                tolerance = 0.0075;
            else if (index > 25)
                tolerance = 0.0101;

            const auto text = p.getText (v, 10);
            EXPECT_NEAR (p.getValueForText (text), expected, tolerance) << p.getName (50) << " at " << v << " reads " << text;
        }
    }
}

// Stands outside the fixture because it needs a processor prepared at a different rate for each
// case.
TEST (ParameterRates, DecayLengthsAndCutoffLimitFollowThePreparedRate)
{
    // Held for the whole test, so it covers the three processors made in the loop.
    const ScopedSettingsFiles noSettings;

    // At 32000 Hz the top cutoff is 14720, which is 0.46 times the rate. The same share of 44100
    // is 20286, above the parameter's own end of 20000, so the two higher rates show no limit.
    struct Case { double rate; double cutoffAtTop; };

    for (auto c : { Case { 44100.0, 20000.0 }, Case { 48000.0, 20000.0 }, Case { 32000.0, 14720.0 } })
    {
        auto p = makePreparedProcessor (c.rate, 256);
        // Set after preparing, so the new length has to use the prepared rate: 0.005 seconds at
        // 48000 Hz is 240 samples.
        p->params[indexOf (kick, decay)]->setValue (0.0f);
        p->params[indexOf (cymbal, decay)]->setValue (1.0f);

        EXPECT_NEAR (voiceField (*p, kick, decayLength), 0.005 * c.rate, 0.01) << c.rate;
        EXPECT_NEAR (voiceField (*p, cymbal, decayLength), 2.0 * c.rate, 0.05) << c.rate;
        // This decay isn't set in the test. Its default of half a second has to be converted again
        // for the new rate, giving 24000 samples at 48000 Hz.
        EXPECT_NEAR (voiceField (*p, hiHat1, decayLength), 0.5 * c.rate, 0.05) << "re-applied by prepareToPlay, " << c.rate;
        // Cutoff isn't set here either, so this reads the default, which is the top of the range.
        EXPECT_NEAR (p->masterFilter.getCutoffTarget(), c.cutoffAtTop, 1.0) << c.rate;
    }
}

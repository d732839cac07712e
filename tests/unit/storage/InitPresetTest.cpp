// The start-up sound: a new instance applies "Init.vkp" from the product data folder when
// it can, and otherwise starts from the defaults, with the DSP set to match the controls.

#include "ClapVoice.h"
#include "StorageTestSupport.h"

#include <cmath>

using namespace qx41test::storage;

namespace
{
    // A single fixed path that makeProcessor's instances look at, so a file left here changes the
    // start of later tests.
    juce::File initPresetFile()
    {
        return productDataFolder().getChildFile ("Init.vkp");
    }

    /** Puts an "Init.vkp" in place for the length of a test (never leaves one behind, since
        every later instance in the process would start from it). */
    struct ScopedInitPreset
    {
        // Clears the name whether a file or a folder holds it. Used alone, this constructor
        // guarantees that there is no init file.
        ScopedInitPreset()
        {
            productDataFolder().createDirectory();
            initPresetFile().deleteRecursively();
        }

        // Delegates first, so the content is written to a cleared name in a folder that exists.
        explicit ScopedInitPreset (const juce::MemoryBlock& content) : ScopedInitPreset()
        {
            initPresetFile().replaceWithData (content.getData(), content.getSize());
        }

        ~ScopedInitPreset()   { initPresetFile().deleteRecursively(); }
    };

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** Empty when every DSP target matches the given parameter values, otherwise the first
        mismatch. Checks the master chain and every voice of every drum. */
    std::string dspMismatch (QX41AudioProcessor& p, const std::vector<float>& values)
    {
        // The tolerance is 0.0001 for values up to 1 and grows with larger ones: around a
        // threshold of -40 dB it is 0.004.
        auto near = [] (float a, float b) { return std::abs (a - b) <= 1.0e-4f * juce::jmax (1.0f, std::abs (b)); };
        const auto gain = values[(size_t) QX41AudioProcessor::masterGainIndex];
        // Two curves that meet at unity: 0.355 gives 0.5 squared, 0.25; 0.71 gives 1 from either
        // side; 1.0 gives 1 + 0.29 / 0.29, which is 2.
        const auto expectedGain = gain <= 0.71f ? juce::square (gain / 0.71f) : 1.0f + (gain - 0.71f) / 0.29f;

        if (! near (p.masterGain.getTarget(), expectedGain))
            return "master gain target " + std::to_string (p.masterGain.getTarget()) + ", expected " + std::to_string (expectedGain);

        const auto reverb = values[(size_t) QX41AudioProcessor::reverbIndex];

        if (! near (p.reverbLevel.getTarget(), reverb * reverb))
            return "reverb level target " + std::to_string (p.reverbLevel.getTarget());

        // A second Drive works out the expected target, so the test does not repeat the drive
        // curve.
        Drive referenceDrive;
        referenceDrive.setAmount (values[(size_t) QX41AudioProcessor::driveIndex]);

        if (! near (p.masterDrive.getAmountTarget(), referenceDrive.getAmountTarget()))
            return "drive target " + std::to_string (p.masterDrive.getAmountTarget());

        // Exponential from 20 Hz at 0 through about 632 Hz at 0.5 to 20 kHz at 1. The filter may
        // hold less, hence the limit in the comparison.
        const auto cutoff = 20.0f * std::pow (1000.0f, values[(size_t) QX41AudioProcessor::filterCutoffIndex]);

        if (std::abs (p.masterFilter.getCutoffTarget() - juce::jmin (cutoff, p.masterFilter.getCutoffLimit())) > 0.01f * cutoff)
            return "cutoff target " + std::to_string (p.masterFilter.getCutoffTarget());

        if (! near ((float) p.masterCompressor.getThresholdDb(), -39.0f * values[(size_t) QX41AudioProcessor::compressorIndex] - 1.0f))
            return "compressor threshold " + std::to_string (p.masterCompressor.getThresholdDb());

        for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
        {
            // Each drum has five parameters in a row, so the volume of drum 2 is at 10 +
            // drumVolume.
            const auto volume = values[(size_t) (5 * d + QX41AudioProcessor::drumVolume)];
            const auto pan = values[(size_t) (5 * d + QX41AudioProcessor::drumPan)];
            std::string found;

            // A return inside the callback would leave just the callback, so the first mismatch is
            // kept in "found" and returned after the loop over the voices.
            p.synths[(size_t) d]->forEachVoice<VeldrimarkMarlith::ClapVoice> ([&] (auto& voice)
            {
                if (found.empty() && ! near (voice.volume.getTarget(), volume * volume))
                    found = "drum " + std::to_string (d) + " voice volume target " + std::to_string (voice.volume.getTarget());

                // The pan parameter runs from 0 to 1 and the voice's target from 0 to 2, with 1 in
                // the centre.
                if (found.empty() && ! near (voice.pan.getTarget(), 2.0f * pan))
                    found = "drum " + std::to_string (d) + " voice pan target " + std::to_string (voice.pan.getTarget());
            });

            if (! found.empty())
                return found;

            if (p.mute[(size_t) d].load() != (values[(size_t) (5 * d + QX41AudioProcessor::drumMute)] > 0.5f))
                return "drum " + std::to_string (d) + " mute";
        }

        // Exactly 0.5 counts as on here, whereas the mute comparison above needs more than 0.5.
        if (p.bypass.load() != (values[(size_t) QX41AudioProcessor::bypassIndex] >= 0.5f))
            return "bypass switch";

        return {};
    }

    std::vector<float> defaults()
    {
        std::vector<float> values;

        for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
            values.push_back (parameterDefault (i));

        return values;
    }
}

TEST (InitPreset, AnInitFileThatCannotBeAppliedCountsAsNoFile)
{
    // A leftover file would already shape the source instance below, so the test stops at once.
    ASSERT_FALSE (initPresetFile().exists()) << "left over from elsewhere";

    auto source = makeProcessor();
    setDistinctiveSound (*source, 50);
    const auto element = source->createSettingsXml();
    auto foreign = std::make_unique<juce::XmlElement> (*element);
    foreign->setTagName ("FOO");

    // The element is a valid one of ours; leaving out the XML header is all that makes it
    // unacceptable.
    juce::XmlElement::TextFormat noHeader;
    noHeader.addDefaultHeader = false;

    struct Case { const char* what; std::optional<juce::MemoryBlock> content; };
    // The junk is given with its length because it contains zero bytes, at which a plain C string
    // would end.
    const Case cases[] {
        { "no file", std::nullopt },
        { "empty file", juce::MemoryBlock() },
        { "another element", bytesOf (asFileText (*foreign)) },
        { "a pattern", bytesOf (asFileText (*settingsElement ({ { "KickStep1", "1" } }, patternTag))) },
        { "unmatched quote", bytesOf (juce::String (xmlHeader) + "\r\n<QX-41_SETTINGS KickVolume=\"0.2/>") },
        { "unsigned element", bytesOf (element->toString (noHeader)) },
        { "binary junk", juce::MemoryBlock ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) },
    };

    for (const auto& c : cases)
    {
        // Declared outside the branches so that the file stays until the instance has been
        // checked, and is removed before the next case.
        std::optional<ScopedInitPreset> init;

        if (c.content)
            init.emplace (*c.content);
        else
            init.emplace();

        auto p = makeProcessor();

        for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
            EXPECT_EQ (p->params[(size_t) i]->getValue(), parameterDefault (i)) << c.what << ": " << parameterKey (i);

        EXPECT_EQ (dspMismatch (*p, defaults()), "") << c.what;
        // A fixed number, independent of the gain formula in dspMismatch: the default must be
        // unity gain.
        EXPECT_NEAR (p->masterGain.getTarget(), 1.0f, 1.0e-4f) << c.what;
    }

    // A folder of that name is no file either.
    {
        const ScopedInitPreset init;
        initPresetFile().createDirectory();
        auto p = makeProcessor();
        EXPECT_EQ (dspMismatch (*p, defaults()), "") << "a folder named Init.vkp";
    }
}

TEST (InitPreset, AValidInitFileIsAppliedButBypassStaysOff)
{
    ASSERT_FALSE (initPresetFile().exists()) << "left over from elsewhere";
    const ScopedInitPreset init;

    auto source = makeProcessor();
    setDistinctiveSound (*source, 51, Rhythm { 12, 1, true, false, false });
    // Half of 0.71, so the gain target must come out as 0.5 squared, the 0.25 checked below.
    source->params[(size_t) QX41AudioProcessor::masterGainIndex]->setValue (0.355f);
    source->params[QX41AudioProcessor::drumVolume]->setValue (0.5f);
    ASSERT_EQ (source->writePresetFile (initPresetFile().getFullPathName()), "");
    ASSERT_TRUE (source->isPresetFileInDataFolder (initPresetFile().getFullPathName()));

    // Created after the file is in place, because the init preset is applied during construction.
    auto p = makeProcessor();

    std::vector<float> expected;

    // Everything comes from the file except Bypass, which has to be off at start-up whatever the
    // source had.
    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
        expected.push_back (i == QX41AudioProcessor::bypassIndex ? 0.0f : source->params[(size_t) i]->getValue());

    for (int i = 0; i < QX41AudioProcessor::numParameters; ++i)
        EXPECT_EQ (p->params[(size_t) i]->getValue(), expected[(size_t) i]) << parameterKey (i);

    EXPECT_EQ (dspMismatch (*p, expected), "");
    EXPECT_NEAR (p->masterGain.getTarget(), 0.25f, 1.0e-4f);
    EXPECT_FALSE (p->bypass.load());
    EXPECT_EQ (gridOf (*p), gridOf (*source));
    EXPECT_EQ (p->stepCount.load(), 12);
    EXPECT_EQ (p->arpeggiator.stepCount.load(), 12);
    EXPECT_EQ (p->rateIndex.load(), 1);
    EXPECT_TRUE (p->triplet.load());
    EXPECT_FALSE (p->filterOn.load());
    // The init file counts as the current preset, under its full path.
    EXPECT_EQ (p->getCurrentPreset(), initPresetFile().getFullPathName());
}

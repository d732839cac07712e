// What any host may do to an instance: every common rate, any block size, repeated
// prepare and release, any parameter values, its own and damaged state. Throughout, the
// output stays finite and bounded.
#include "ModuleTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace qx41::moduletest
{
    namespace
    {
        // A linear peak, about -26 dB of full scale. It separates playing from silence and is no
        // measure of loudness; the decay test below uses a far stricter limit for silence.
        constexpr float audible = 0.05f;

        /** The default rhythm under a running transport plus a host note for every drum. */
        RenderRequest playing (double rate, double seconds, int block, std::optional<uint64_t> seed)
        {
            // Length and note times scale with the rate, so a case covers the same musical stretch
            // at each rate: 1.5 s at 48000 Hz gives 72000 samples and passes 480 and 9000 to the
            // note helper. The transport itself is not started here; the caller sets it before
            // rendering.
            const auto length = (int64_t) (seconds * rate);
            return { length, block, seed, oneNotePerDrum ((int64_t) (0.01 * rate), length / 8) };
        }

        /** Sets every product parameter to a value from the generator. */
        void setRandomValues (HeadlessHost& host, TestRandom& random)
        {
            // One number is drawn per parameter, in list order, so a seed gives the same sound
            // again just as long as the parameters keep their order and number.
            for (const auto& p : productParameters (host))
                host.setParameterValue (p.index, random.nextFloat());
        }

        /** Bypass off and no drum muted, so that notes must be heard. */
        void letEveryDrumSound (HeadlessHost& host)
        {
            // Needed after random or extreme values, since those may switch the bypass or the
            // mutes on. Volumes and the rest stay as they are, so this alone doesn't promise a
            // loud result.
            host.setParameterValue (parameterIndex (host, "Bypass"), 0.0f);

            for (const auto& drum : drums())
                host.setParameterValue (parameterIndex (host, juce::String (drum.name) + " Mute"), 0.0f);
        }

        // The finite check has to stand beside the two comparisons: a NaN is neither below 0 nor
        // above 1 and would pass them both. The first offender ends the search and is named in the
        // failure.
        testing::AssertionResult parametersInRange (const HeadlessHost& host)
        {
            for (const auto& p : productParameters (host))
                if (! std::isfinite (p.currentValue) || p.currentValue < 0.0f || p.currentValue > 1.0f)
                    return testing::AssertionFailure() << p.name << " is " << p.currentValue;

            return testing::AssertionSuccess();
        }

        // The values stand in the order of the parameter list. Callers compare two such lists
        // index by index, after checking that the sizes agree.
        std::vector<float> valuesOf (const HeadlessHost& host)
        {
            std::vector<float> values;

            for (const auto& p : productParameters (host))
                values.push_back (p.currentValue);

            return values;
        }

        // The same size and seed give the same bytes, so a failing damage case can be repeated.
        juce::MemoryBlock randomBytes (size_t size, uint64_t seed)
        {
            TestRandom random (seed);
            juce::MemoryBlock block (size);

            for (size_t i = 0; i < size; ++i)
                block[i] = (char) random.nextInt (256);

            return block;
        }

        // Asking for more than the block holds yields the whole block instead of reading past its
        // end.
        juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t size)
        {
            return juce::MemoryBlock (block.getData(), std::min (size, block.getSize()));
        }

        /** The plug-in's own XML in its chunk, wherever the chunk's wrapping puts it. */
        std::unique_ptr<juce::XmlElement> xmlInChunk (const juce::MemoryBlock& chunk)
        {
            const auto* bytes = static_cast<const char*> (chunk.getData());

            // JUCE's binary XML starts with these four characters and a four-byte length, so a
            // match needs eight bytes left. Adding 8 to i, rather than subtracting it from the
            // unsigned size, keeps chunks shorter than that from wrapping round to a huge limit. A
            // chance match that holds no valid XML gives null and the scan goes on.
            for (size_t i = 0; i + 8 <= chunk.getSize(); ++i)
                if (std::memcmp (bytes + i, "VC2!", 4) == 0)
                    if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (chunk.getSize() - i)))
                        return xml;

            // With no binary header found, the chunk is tried as plain XML text. The result is
            // null if that fails too, which the caller has to check.
            return juce::parseXML (chunk.toString());
        }
    }

    //==============================================================================
    class ModuleRates : public ModuleTest<std::tuple<PluginFormat, double>>
    {
    protected:
        // The parameter here is a pair of format and rate, so the fixture has to be told which
        // part is the format.
        PluginFormat format() const override    { return std::get<0> (GetParam()); }
    };

    TEST_P (ModuleRates, PlayAtEveryRateInRandomBlocks)
    {
        const auto rate = std::get<1> (GetParam());

        for (const int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::to_string (channels) + " output channels");
            // A new instance for each channel count, so that the mono pass can't profit from
            // anything the stereo pass set up.
            ASSERT_TRUE (host->createInstance().wasOk());
            ASSERT_TRUE (host->prepare (rate, 4096, channels).wasOk());
            host->setTransport ({ 120.0, 0.0, true });

            // Rate plus channels gives each combination its own sequence of block sizes: 48002 for
            // stereo at 48000 Hz, 48001 for mono. The 4096 matches the maximum announced in
            // prepare.
            const auto out = renderOrFail (*host, playing (rate, 1.5, 4096, (uint64_t) rate + (uint64_t) channels));
            ASSERT_EQ (out.getNumChannels(), channels);
            EXPECT_TRUE (isSane (out));
            EXPECT_GT (peakOf (out, 0, out.getNumSamples()), audible);
        }
    }

    TEST_P (ModuleRates, SoundDiesAwayAfterTheNotes)
    {
        const auto rate = std::get<1> (GetParam());
        ASSERT_TRUE (host->prepare (rate, 2048, 2).wasOk());
        host->setTransport ({ 120.0, 0.0, false });

        // Every drum once, then eight seconds with the transport stopped and no notes: with
        // the default sound (no reverb) nothing may be left by the end.
        const auto length = (int64_t) (8.0 * rate);
        const auto out = renderOrFail (*host, { length, 2048, {}, oneNotePerDrum (0, (int64_t) (0.05 * rate)) });
        ASSERT_TRUE (isSane (out));
        // The first second must be audible, otherwise the silence checked below would also pass
        // for a plug-in that never played.
        EXPECT_GT (peakOf (out, 0, (int) rate), audible);

        // The windows run from [2 s, 3 s) to [7 s, 8 s), the last ending exactly at the rendered
        // length. The second from 1 s to 2 s is left unchecked as time for the tails. The limit is
        // -100 dB, and the message counts seconds from one.
        for (int second = 2; second < 8; ++second)
            EXPECT_LT (peakOf (out, (int) (second * rate), (int) rate), 1.0e-5f) << "still sounding in second " << second + 1;
    }

    INSTANTIATE_TEST_SUITE_P (Rates, ModuleRates,
                              testing::Combine (testing::ValuesIn (allFormats()),
                                                testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0)),
                              [] (const auto& info)
                              {
                                  // GoogleTest allows just letters, digits and underscores in
                                  // these names, so the rate is printed as an integer, without a
                                  // decimal point.
                                  return formatName (std::get<0> (info.param)) + "_" + std::to_string ((int) std::get<1> (info.param)) + "Hz";
                              });

    //==============================================================================
    using ModuleConformance = FormatTest;

    TEST_P (ModuleConformance, KeepsPlayingThroughRandomBlockSizes)
    {
        for (const uint64_t seed : { 1u, 2u, 3u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));
            ASSERT_TRUE (host->createInstance().wasOk());
            ASSERT_TRUE (host->prepare (48000.0, 4096, 2).wasOk());
            host->setTransport ({ 120.0, 0.0, true });

            // No notes are passed, so the sound has to come from the plug-in's own rhythm
            // following the transport. Three seconds give 144000 samples, which the loop below
            // splits into six windows of 24000; a dropout in one of them fails even if the rest
            // plays.
            const auto out = renderOrFail (*host, { 48000 * 3, 4096, seed, {} });
            ASSERT_TRUE (isSane (out));

            // The default rhythm has a Kick in every half second.
            for (int start = 0; start + 24000 <= out.getNumSamples(); start += 24000)
                EXPECT_GT (peakOf (out, start, 24000), audible) << "silence in the half second from sample " << start;
        }
    }

    TEST_P (ModuleConformance, PlaysAfterRepeatedPrepareAndRelease)
    {
        struct Setup { double rate; int block; int channels; };

        // One instance goes through all three setups. Rate, block size and channel count change
        // together, and the block shrinks to 64 before it grows to 4096, so buffers kept from an
        // earlier prepare would show up as wrong.
        for (const auto& setup : { Setup { 44100.0, 512, 2 }, Setup { 96000.0, 64, 1 }, Setup { 48000.0, 4096, 2 } })
        {
            SCOPED_TRACE (std::to_string ((int) setup.rate) + " Hz, blocks of " + std::to_string (setup.block)
                          + ", " + std::to_string (setup.channels) + " channels");

            // A host may also prepare twice without releasing in between.
            ASSERT_TRUE (host->prepare (setup.rate, setup.block, setup.channels).wasOk());
            ASSERT_TRUE (host->prepare (setup.rate, setup.block, setup.channels).wasOk());
            host->setTransport ({ 120.0, 0.0, true });

            const auto out = renderOrFail (*host, playing (setup.rate, 0.6, setup.block, {}));
            EXPECT_TRUE (isSane (out));
            EXPECT_GT (peakOf (out, 0, out.getNumSamples()), audible);

            // Releasing here lets the next setup begin from the released state, which covers the
            // other order a host may use.
            host->release();
        }
    }

    TEST_P (ModuleConformance, StaysBoundedForAnyParameterValues)
    {
        ASSERT_TRUE (host->prepare (48000.0, 1024, 2).wasOk());
        host->setTransport ({ 120.0, 0.0, true });
        TestRandom random (41);

        // Parameters are looked up by name, so the test doesn't depend on their indices, which may
        // differ between formats.
        const auto master = [this] (const char* name) { return parameterIndex (*host, name); };

        // Extremes first: everything at 0, everything at 1, then the master section driven
        // as hard as it goes with every drum playing.
        std::vector<std::function<void()>> rounds {
            [&] { for (const auto& p : productParameters (*host)) host->setParameterValue (p.index, 0.0f); },
            [&] { for (const auto& p : productParameters (*host)) host->setParameterValue (p.index, 1.0f); },
            [&]
            {
                // The order matters: setting everything to 1 also turns on the bypass and the
                // mutes, which the next call has to take back.
                for (const auto& p : productParameters (*host)) host->setParameterValue (p.index, 1.0f);
                letEveryDrumSound (*host);
            },
            [&]
            {
                // This round builds on the one before: the other parameters are still at 1, and
                // the cutoff alone drops to 0. Reordering the rounds would change what it tests.
                letEveryDrumSound (*host);
                host->setParameterValue (master ("Filter Cutoff"), 0.0f);
            },
        };

        // The draws happen when a round runs, not when it is added, so the sixteen rounds continue
        // one random sequence and each gets different values.
        for (int i = 0; i < 16; ++i)
            rounds.push_back ([&] { setRandomValues (*host, random); });

        for (size_t round = 0; round < rounds.size(); ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            // The values change on the prepared instance, with no new prepare, so whatever filters
            // and tails still hold from the last round meets the new settings.
            rounds[round]();

            // The round number seeds the block sizes over 16000 samples. Loudness isn't checked,
            // because many of these settings may rightly be silent.
            const auto out = renderOrFail (*host, { 48000 / 3, 1024, round, oneNotePerDrum (10, 1500) });
            EXPECT_TRUE (isSane (out));
            EXPECT_TRUE (parametersInRange (*host));
        }
    }

    TEST_P (ModuleConformance, DescribesEveryValueInTextItParsesBack)
    {
        // What a host shows for a value, typed back in, gives a value that reads the same.
        TestRandom random (7);

        for (const auto& p : productParameters (*host))
        {
            // A grid, values just off it and just below the centre and the top, and a few at random.
            std::vector<float> values { 0.499f, 0.998f };

            for (int k = 0; k <= 100; ++k)
            {
                values.push_back ((float) k / 100.0f);
                // Shifting by 0.37 of a step catches rounding that the even grid misses: k = 50
                // gives 0.5037. At k = 100 the sum is 1.0037 and has to be limited to 1.
                values.push_back (std::min (1.0f, ((float) k + 0.37f) / 100.0f));
            }

            for (int i = 0; i < 5; ++i)
                values.push_back (random.nextFloat());

            // Mismatches are collected rather than reported at once, so a parameter with a wrong
            // conversion gives one failure with a few examples instead of one for each value.
            std::vector<std::string> mismatches;

            for (const auto value : values)
            {
                const auto text = host->getParameterText (p.index, value);
                ASSERT_TRUE (text.isNotEmpty()) << p.name << " at " << value;

                const auto parsed = host->getParameterValueForText (p.index, text);
                ASSERT_TRUE (parsed.has_value()) << p.name << ": \"" << text << "\" is not parsed";

                // The texts are compared, not the values: a text may show fewer digits than the
                // value has, so the parsed value may differ a little as long as it is described
                // the same way.
                if (const auto reread = host->getParameterText (p.index, *parsed); reread != text)
                    mismatches.push_back (juce::String (value, 3).toStdString() + " reads \"" + text.toStdString()
                                          + "\", parsed to " + juce::String (*parsed, 6).toStdString()
                                          + " which reads \"" + reread.toStdString() + "\"");
            }

            // The check is needed because resize would fill a shorter list up with empty strings.
            if (mismatches.size() > 4)
                mismatches.resize (4);

            EXPECT_TRUE (mismatches.empty()) << p.name << ": texts that do not read back, e.g. " << joined (mismatches);

            // Describing and parsing leave the parameter where it was.
            EXPECT_EQ (host->getParameterValue (p.index), p.currentValue) << p.name;
        }
    }

    //==============================================================================
    TEST_P (ModuleConformance, StateRestoresInAFreshInstanceByteForByte)
    {
        // Taken before any value changes, as the contrast that shows below that a saved state
        // really depends on the parameters.
        const auto defaultState = host->getState();
        ASSERT_FALSE (defaultState.isEmpty());

        for (const uint64_t seed : { 5u, 6u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));
            ASSERT_TRUE (host->createInstance().wasOk());
            TestRandom random (seed);
            setRandomValues (*host, random);

            // The values reach a VST3 plug-in with the next block.
            ASSERT_TRUE (host->prepare (48000.0, 512, 2).wasOk());
            renderOrFail (*host, { 512, 512, {}, {} });

            const auto saved = host->getState();
            const auto savedValues = valuesOf (*host);
            // Saving must be repeatable first; otherwise the byte comparison after restoring would
            // fail for reasons unrelated to restoring.
            EXPECT_EQ (host->getState(), saved) << "two saves of the same instance differ";
            EXPECT_NE (saved, defaultState) << "the state does not carry the parameters";

            ASSERT_TRUE (host->createInstance().wasOk());
            ASSERT_TRUE (host->setState (saved).wasOk());

            // Read straight after setState, with no prepare or block in between: a restored state
            // must show in the parameters at once.
            const auto restoredValues = valuesOf (*host);
            ASSERT_EQ (restoredValues.size(), savedValues.size());

            for (size_t i = 0; i < savedValues.size(); ++i)
                EXPECT_NEAR (restoredValues[i], savedValues[i], 1.0e-6) << "parameter " << i;

            const auto again = host->getState();
            EXPECT_EQ (again.getSize(), saved.getSize());
            EXPECT_TRUE (again == saved) << "the restored instance saves different bytes";

            letEveryDrumSound (*host);
            ASSERT_TRUE (host->prepare (48000.0, 512, 2).wasOk());
            host->setTransport ({ 120.0, 0.0, false });
            // Bounded output is all that is asked for, since random volumes may leave the drums
            // too quiet for the audible limit.
            EXPECT_TRUE (isSane (renderOrFail (*host, { 24000, 512, {}, oneNotePerDrum (0, 4000) })));
        }
    }

    TEST_P (ModuleConformance, DamagedStateLeavesTheInstanceWorking)
    {
        // A reference state that still plays every drum, however much of it gets applied.
        const std::vector<std::pair<const char*, float>> reference {
            { "Kick Volume", 0.8f }, { "Snare Pan", 0.3f }, { "Hi Hat 1 Pitch", 0.6f },
            { "Cymbal Decay", 0.2f }, { "Drive", 0.3f }, { "Reverb", 0.2f }, { "Master Gain", 0.6f }
        };

        for (const auto& [name, value] : reference)
            host->setParameterValue (parameterIndex (*host, name), value);

        ASSERT_TRUE (host->prepare (48000.0, 512, 2).wasOk());
        renderOrFail (*host, { 512, 512, {}, {} });
        host->release();

        const auto goodState = host->getState();
        const auto goodValues = valuesOf (*host);
        const auto goodChunk = getPluginChunk (*host);
        ASSERT_TRUE (goodChunk.has_value()) << "cannot find the plug-in's chunk in the host state";
        ASSERT_GT (goodChunk->getSize(), 16u);

        // Handing the plug-in its own chunk directly restores it: the damaged chunks below
        // reach the plug-in the same way.
        const auto kickVolume = parameterIndex (*host, "Kick Volume");
        // Moved away from 0.8 first, so that reading 0.8 again proves the chunk was applied.
        host->setParameterValue (kickVolume, 0.1f);
        ASSERT_TRUE (setPluginChunk (*host, *goodChunk));
        ASSERT_NEAR (host->getParameterValue (kickVolume), 0.8f, 1.0e-6) << "the chunk did not reach the plug-in";

        std::unique_ptr<juce::XmlElement> hostileXml;

        if (auto xml = xmlInChunk (*goodChunk))
        {
            // Every attribute replaced by something that is no usable value.
            const char* hostile[] { "nan", "inf", "-inf", "1e30", "-1e30", "garbage", "", "-1", "99999999999" };
            // The counter runs on from the root's attributes to those of its direct children, so
            // the nine values are spread over all of them: the tenth attribute gets "nan" again.
            // Replacing a value under an existing name leaves the number of attributes unchanged,
            // so the index loops stay valid.
            int n = 0;

            for (int i = 0; i < xml->getNumAttributes(); ++i)
                xml->setAttribute (xml->getAttributeName (i), hostile[n++ % std::size (hostile)]);

            for (auto* child : xml->getChildIterator())
                for (int i = 0; i < child->getNumAttributes(); ++i)
                    child->setAttribute (child->getAttributeName (i), hostile[n++ % std::size (hostile)]);

            hostileXml = std::move (xml);
        }

        struct Damage
        {
            std::string name;
            bool pluginChunk;        // handed to the plug-in directly rather than to the host
            juce::MemoryBlock bytes;
        };

        std::vector<Damage> damages {
            { "host state of 1 random byte", false, randomBytes (1, 1) },
            { "host state of 1000 random bytes", false, randomBytes (1000, 2) },
            { "host state cut in half", false, firstBytes (goodState, goodState.getSize() / 2) },
            { "host state without its last byte", false, firstBytes (goodState, goodState.getSize() - 1) },
            { "chunk of 1 random byte", true, randomBytes (1, 3) },
            { "chunk of 7 random bytes", true, randomBytes (7, 4) },
            { "chunk of 5000 random bytes", true, randomBytes (5000, 5) },
            { "chunk of 4096 zero bytes", true, juce::MemoryBlock (4096, true) },
            { "chunk cut after 1 byte", true, firstBytes (*goodChunk, 1) },
            { "chunk cut after 8 bytes", true, firstBytes (*goodChunk, 8) },
            { "chunk cut after 64 bytes", true, firstBytes (*goodChunk, 64) },
            { "chunk cut in half", true, firstBytes (*goodChunk, goodChunk->getSize() / 2) },
            { "chunk without its last byte", true, firstBytes (*goodChunk, goodChunk->getSize() - 1) },
        };

        if (hostileXml != nullptr)
        {
            juce::MemoryBlock bytes;
            // The XML gets a correct binary header, so the damage lies in the values alone and not
            // in the wrapping.
            juce::AudioProcessor::copyXmlToBinary (*hostileXml, bytes);
            damages.push_back ({ "chunk with unusable values", true, bytes });
            // The raw pointer belongs to a temporary string that lives until the end of the
            // statement, by which time the block has copied the bytes.
            damages.push_back ({ "chunk with unusable values as plain XML", true,
                                 juce::MemoryBlock (hostileXml->toString().toRawUTF8(), hostileXml->toString().getNumBytesAsUTF8()) });
        }
        else
        {
            // Reported without stopping, so the other kinds of damage are still tried.
            ADD_FAILURE() << "the plug-in's chunk holds no XML to damage";
        }

        for (const auto& damage : damages)
        {
            SCOPED_TRACE (damage.name);
            // One instance goes through every case, so each starts again from the good state and
            // no damage adds to the last.
            ASSERT_TRUE (host->setState (goodState).wasOk());

            // The host may take or refuse a damaged state of its own, so that result is ignored.
            // What counts are the checks below, which hold either way.
            if (damage.pluginChunk)
                EXPECT_TRUE (setPluginChunk (*host, damage.bytes));
            else
                host->setState (damage.bytes);

            EXPECT_TRUE (parametersInRange (*host));
            EXPECT_FALSE (host->getState().isEmpty());

            ASSERT_TRUE (host->prepare (48000.0, 512, 2).wasOk());
            host->setTransport ({ 120.0, 0.0, true });
            EXPECT_TRUE (isSane (renderOrFail (*host, playing (48000.0, 0.5, 512, {}))));

            // Still playable once the sound is made audible again ...
            letEveryDrumSound (*host);
            // With the transport stopped the rhythm no longer plays along, and the notes are what
            // has to be heard.
            host->setTransport ({ 120.0, 0.0, false });
            const auto out = renderOrFail (*host, { 24000, 512, {}, oneNotePerDrum (512, 2000) });
            EXPECT_TRUE (isSane (out));
            EXPECT_GT (peakOf (out, 0, out.getNumSamples()), audible);
            host->release();

            // ... and still restores a good state.
            ASSERT_TRUE (host->setState (goodState).wasOk());
            const auto values = valuesOf (*host);
            ASSERT_EQ (values.size(), goodValues.size());

            // The damage must leave nothing behind that blocks or alters a later restore. The
            // tolerance allows for values passing through a text or another number format.
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR (values[i], goodValues[i], 1.0e-6) << "parameter " << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleConformance, testing::ValuesIn (allFormats()), FormatNamer());
}

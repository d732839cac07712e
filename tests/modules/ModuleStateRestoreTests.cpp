// A state round trip right after the host has edited parameters, with the editor open: the
// sequence of pluginval's editor automation and fuzzing tests followed by its state
// restoration test. The host sets every parameter from a thread of its own and processes no
// audio in between; what it set must end up in the saved state, and after the restore every
// parameter must read its stored value in the host and in the processor, whatever the host
// changed just before.
#include "ModuleTestSupport.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace qx41::moduletest
{
    namespace
    {
        /** The stored parameter values of a settings element, by the key it stores them under. */
        std::map<juce::String, double> storedValues (const juce::MemoryBlock& chunk)
        {
            // The element's binary form may sit behind a format's own header (VST3 keeps a
            // VST2-compatible one), so it is found by JUCE's magic number.
            const auto* bytes = static_cast<const char*> (chunk.getData());
            const auto size = (int) chunk.getSize();
            int start = 0;

            while (start + 8 < size && std::memcmp (bytes + start, "VC2!", 4) != 0)
                ++start;

            std::map<juce::String, double> values;

            if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + start, size - start))
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    values[xml->getAttributeName (i)] = xml->getAttributeValue (i).getDoubleValue();

            return values;
        }

        /** What the processor holds now, as its own state reports it. */
        std::map<juce::String, double> processorValues (HeadlessHost& host)
        {
            const auto chunk = getPluginChunk (host);
            return chunk.has_value() ? storedValues (*chunk) : std::map<juce::String, double> {};
        }

        /** Sets every product parameter to values from the generator, `rounds` times over, from
            a thread that is not the message thread, as pluginval's tests do. */
        void editFromAnotherThread (HeadlessHost& host, uint64_t seed, int rounds)
        {
            std::vector<juce::AudioProcessorParameter*> parameters;

            for (const auto& p : productParameters (host))
                parameters.push_back (host.getInstance()->getParameters()[p.index]);

            std::thread editor ([&parameters, seed, rounds]
            {
                TestRandom random (seed);

                for (int round = 0; round < rounds; ++round)
                    for (auto* p : parameters)
                        p->setValue (random.nextFloat());
            });

            editor.join();
        }

        /** Every product parameter against the stored values: the host's view, and the
            processor's when given. */
        testing::AssertionResult readStoredValues (const HeadlessHost& host,
                                                   const std::map<juce::String, double>& stored,
                                                   const std::map<juce::String, double>* processor)
        {
            juce::String wrong;

            for (const auto& p : productParameters (host))
            {
                const auto key = p.name.removeCharacters (" ");
                const auto found = stored.find (key);

                if (found == stored.end())
                    return testing::AssertionFailure() << key << " is not in the state";

                if (std::abs ((double) p.currentValue - found->second) > 1.0e-6)
                    wrong << "\n  " << p.name << ": host " << p.currentValue << ", stored " << found->second;

                if (processor == nullptr)
                    continue;

                if (const auto held = processor->find (key); held == processor->end())
                    wrong << "\n  " << p.name << ": not in the processor's state";
                else if (std::abs (held->second - found->second) > 1.0e-6)
                    wrong << "\n  " << p.name << ": processor " << held->second << ", stored " << found->second;
            }

            if (wrong.isNotEmpty())
                return testing::AssertionFailure() << wrong;

            return testing::AssertionSuccess();
        }
    }

    //==============================================================================
    using ModuleStateRestore = FormatTest;

    TEST_P (ModuleStateRestore, EveryParameterReadsItsStoredValueAfterHostEditsAroundARoundTrip)
    {
        // Running and stopped, as in pluginval, which gives its instance no play head.
        ASSERT_TRUE (host->prepare (48000.0, 512, 2).wasOk());
        host->setTransport ({ 120.0, 0.0, false });
        renderOrFail (*host, { 512, 512, {}, {} });

        const auto opened = host->openEditor();
        ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        for (const uint64_t seed : { 3u, 4u })
        {
            SCOPED_TRACE ("seed " + std::to_string (seed));

            // Far more changes than parameters, as the editor automation makes them.
            editFromAnotherThread (*host, seed, 200);

            std::map<juce::String, double> hostValues;

            for (const auto& p : productParameters (*host))
                hostValues[p.name.removeCharacters (" ")] = p.currentValue;

            const auto saved = host->getState();
            ASSERT_FALSE (saved.isEmpty());
            const auto stored = processorValues (*host);
            ASSERT_FALSE (stored.empty()) << "the state carries no settings element";

            for (const auto& [key, value] : hostValues)
                EXPECT_NEAR (stored.at (key), value, 1.0e-6) << key << ": the state lacks what the host set last";

            // Other values just before the restore, which must not outlast it.
            editFromAnotherThread (*host, seed + 100, 1);
            ASSERT_TRUE (host->setState (saved).wasOk());
            HeadlessHost::pumpUntil ([&] { return (bool) readStoredValues (*host, stored, nullptr); });
            EXPECT_TRUE (readStoredValues (*host, stored, nullptr)) << "after the restore";

            // The next block carries whatever either side still had queued.
            renderOrFail (*host, { 512, 512, {}, {} });
            HeadlessHost::pumpUntil ([&] { return (bool) readStoredValues (*host, stored, nullptr); });
            const auto held = processorValues (*host);
            EXPECT_TRUE (readStoredValues (*host, stored, &held)) << "after the next block";
        }

        host->closeEditor();
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleStateRestore, testing::ValuesIn (allFormats()), FormatNamer());
}

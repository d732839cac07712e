// CLAP state loads as a host makes them: on the main thread while its audio thread renders,
// and with chunks the plug-in cannot take, which state.load() must refuse.
#include "ModuleTestSupport.h"

#include "ClapPluginInstance.h"
#include "FakePlayHead.h"
#include "RenderingThread.h"

#ifdef QX41_TEST_CLAP_MODULE
 #include <clap/ext/state.h>
 #include <clap/plugin.h>
#endif

#include <chrono>

namespace qx41::moduletest
{
   #ifdef QX41_TEST_CLAP_MODULE
    namespace
    {
        // Null when the bytes are not XML in JUCE's binary wrapping, so callers check the result
        // before using it.
        std::unique_ptr<juce::XmlElement> elementOf (const juce::MemoryBlock& chunk)
        {
            return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        }

        // The inverse of elementOf, so a test can read a state, change attributes and hand it back
        // in the form the plug-in saves.
        juce::MemoryBlock chunkOf (const juce::XmlElement& element)
        {
            juce::MemoryBlock chunk;
            juce::AudioProcessor::copyXmlToBinary (element, chunk);
            return chunk;
        }

        /** The attributes in which two elements differ, for a failure message. */
        juce::String differences (const juce::XmlElement& expected, const juce::XmlElement& actual)
        {
            // Walks the expected attributes only. One missing from the actual element reads as
            // empty text, but an extra one is not listed; when no value differs, the fallback text
            // points to order or count instead.
            juce::String text;

            for (int i = 0; i < expected.getNumAttributes(); ++i)
            {
                const auto name = expected.getAttributeName (i);

                if (actual.getStringAttribute (name) != expected.getAttributeValue (i))
                    text << " " << name << "=" << actual.getStringAttribute (name) << " (saved " << expected.getAttributeValue (i) << ")";
            }

            return text.isEmpty() ? juce::String (" the attributes' order or count") : text;
        }

        /** The plug-in's state extension, called as a host calls it. */
        struct StateExtension
        {
            // Both pointers stay null when the host's instance is not a CLAP one, so a test must
            // check state before it calls load.
            explicit StateExtension (HeadlessHost& host)
            {
                if (auto* instance = dynamic_cast<host::ClapPluginInstance*> (host.getInstance()))
                {
                    plugin = instance->getClapPlugin();
                    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
                }
            }

            bool load (const juce::MemoryBlock& chunk) const
            {
                // Reads the chunk in place without copying it, so the chunk has to outlive the
                // call.
                juce::MemoryInputStream in (chunk, false);

                // The lambda captures nothing, which lets it serve as a C function pointer; the
                // stream reaches it through ctx instead.
                const clap_istream_t stream { &in, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                {
                    // The cap of 1 MiB keeps the 64-bit size within the int that read takes. A
                    // larger request is answered in part, and the plug-in asks again for the rest.
                    return (int64_t) static_cast<juce::MemoryInputStream*> (s->ctx)->read (buffer, (int) juce::jmin<uint64_t> (size, 1u << 20));
                } };

                const auto taken = state->load (plugin, &stream);
                // Runs whatever the load posted to the message thread, so a state read after this
                // call is the settled one.
                HeadlessHost::pumpMessages();
                return taken;
            }

            const clap_plugin_t* plugin = nullptr;
            const clap_plugin_state_t* state = nullptr;
        };
    }

    class ClapState : public ModuleTest<PluginFormat>
    {
    protected:
        PluginFormat format() const override    { return PluginFormat::clap; }
    };

    TEST_F (ClapState, LoadsWhileAnotherThreadRendersTakeEveryStateWhole)
    {
        // State A re-rolls its random Kick row at every step (a cycle of one step at 1/32);
        // state B, loaded over it, has a fixed Kick row. A block that runs in the middle of
        // B's load still sees A's random flag and re-rolls the row just loaded, which B then
        // keeps for good.
        constexpr int blockSize = 512;
        constexpr double sampleRate = 48000.0;
        ASSERT_TRUE (host->prepare (sampleRate, blockSize, 2).wasOk());

        auto a = elementOf (host->getState());
        ASSERT_NE (a, nullptr);
        // Built on the plug-in's own state, so everything not set here keeps a value the plug-in
        // wrote itself.
        a->setAttribute ("KickRandom", 1);
        a->setAttribute ("SequencerPower", 1);
        a->setAttribute ("SequencerSteps", 1);
        a->setAttribute ("CurrentRate", 5);
        a->setAttribute ("StepperTriplet", 0);

        // A copy of A, so the two differ only in the Kick attributes set below.
        auto b = std::make_unique<juce::XmlElement> (*a);
        b->setAttribute ("KickRandom", 0);
        b->setAttribute ("KickVolume", 0.25);

        // Steps 0, 3, 6 and so on up to 30 are on, 11 of 32. A re-rolled row is unlikely to match
        // this pattern by chance.
        for (int step = 0; step < 32; ++step)
            b->setAttribute ("KickStep" + juce::String (step), step % 3 == 0 ? 1 : 0);

        const auto stateA = chunkOf (*a);
        const auto stateB = chunkOf (*b);

        auto* instance = host->getInstance();
        qx41test::FakePlayHead transport;
        // At 240 bpm a 1/32 step lasts 0.03125 s, or 1500 samples at 48 kHz. That is just under
        // three blocks, so state A re-rolls its row every few blocks.
        transport.bpm = 240.0;
        transport.playing = true;
        instance->setPlayHead (&transport);

        constexpr int loads = 400;
        int wrong = 0;
        juce::String firstWrong;
        bool rendered = true;

        {
            // Declared before the thread object because locals are destroyed in reverse order: the
            // buffers must outlast the thread that renders into them.
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            qx41test::RenderingThread audio ([&]
            {
                {
                    // Held for the block alone and released before the transport moves on, which
                    // leaves the main thread a gap between blocks.
                    const juce::ScopedLock sl (instance->getCallbackLock());
                    instance->processBlock (buffer, midi);
                }

                transport.advance (blockSize, sampleRate);
            });

            // One deadline shared by all the loads, not 120 seconds for each wait.
            const auto deadline = qx41test::RenderingThread::Clock::now() + std::chrono::seconds (120);

            for (int load = 0; load < loads && rendered; ++load)
            {
                ASSERT_TRUE (host->setState (stateA).wasOk());
                // Lets blocks run with A loaded, so its random row is being played when B arrives.
                // No such wait follows B's load, which is read back at once.
                rendered = audio.waitForBlocks (2, deadline);

                ASSERT_TRUE (host->setState (stateB).wasOk());
                const auto loaded = elementOf (host->getState());
                ASSERT_NE (loaded, nullptr);

                // The count rises on every mismatch, but only the first one is described. Passing
                // false makes the order of the attributes count as well.
                if (! loaded->isEquivalentTo (b.get(), false) && wrong++ == 0)
                    firstWrong << "load " << load << ":" << differences (*b, *loaded);
            }
        }

        // The instance keeps only a pointer to the local transport, so it is cleared before the
        // transport goes out of scope, and after the block that holds the rendering thread has
        // ended.
        instance->setPlayHead (nullptr);

        // Checked first, because loads made without a rendering thread would say nothing about the
        // race.
        ASSERT_TRUE (rendered) << "the audio thread stopped rendering";
        EXPECT_EQ (wrong, 0) << wrong << " of " << loads << " loads made while another thread rendered do not read back "
                             << "as saved; first " << firstWrong;
    }

    TEST_F (ClapState, LoadRefusesAChunkItIgnoresAndKeepsThePreviousState)
    {
        // Goes to the extension directly, since the test needs the very answer that the plug-in's
        // load returns.
        const StateExtension extension (*host);
        ASSERT_NE (extension.state, nullptr);
        ASSERT_NE (extension.state->load, nullptr);

        auto element = elementOf (host->getState());
        ASSERT_NE (element, nullptr);

        // A state of our own that differs from the instance's first one.
        element->setAttribute ("KickVolume", 0.375);
        element->setAttribute ("KickStep1", 1);
        element->setAttribute ("SequencerSteps", 12);
        element->setAttribute ("Preset", "/presets/Previous.vkp");
        const auto previous = chunkOf (*element);
        ASSERT_TRUE (extension.load (previous)) << "a state of ours";
        // Shows that an accepted chunk reads back byte for byte, which is what makes the exact
        // comparisons after each refusal meaningful.
        ASSERT_EQ (host->getState(), previous);

        // Keeps every attribute and changes the tag alone, so only a check of the tag can refuse
        // it.
        auto foreign = std::make_unique<juce::XmlElement> (*element);
        foreign->setTagName ("OTHER_SYNTH_STATE");
        auto pattern = std::make_unique<juce::XmlElement> ("QX-41_PATTERN");
        pattern->setAttribute ("KickStep0", 1);

        const auto text = element->toString();
        juce::MemoryBlock random (2000);
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        juce::Random (41).fillBitsRandomly (random.getData(), random.getSize());

        struct Case { const char* what; juce::MemoryBlock chunk; };
        // The cases fail at different depths: some are not wrapped XML at all, two are well-formed
        // but carry the wrong tag, and the cut ones start with a valid marker but lack the rest.
        const Case refused[] {
            { "an empty chunk", {} },
            { "random bytes", random },
            { "another plug-in's state", chunkOf (*foreign) },
            { "a pattern element", chunkOf (*pattern) },
            { "the settings as text, not as a chunk", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) },
            { "a chunk cut in half", juce::MemoryBlock (previous.getData(), previous.getSize() / 2) },
            { "only the chunk's marker", juce::MemoryBlock (previous.getData(), 8) },
        };

        for (const auto& c : refused)
        {
            EXPECT_FALSE (extension.load (c.chunk)) << c.what;
            // Nothing is reloaded between cases, so a chunk that altered the state makes this fail
            // for the later cases too; the first failure names the culprit.
            EXPECT_EQ (host->getState(), previous) << c.what << " changed the state";
        }

        // Moves the volume from 0.375 to 0.625, so a load that reports success without applying
        // the chunk is caught by the comparison below.
        element->setAttribute ("KickVolume", 0.625);
        const auto next = chunkOf (*element);
        EXPECT_TRUE (extension.load (next)) << "a state of ours after refused ones";
        EXPECT_EQ (host->getState(), next);
    }
   #endif
}

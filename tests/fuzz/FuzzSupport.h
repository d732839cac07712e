#pragma once

// Shared by the fuzz targets: a private home folder, the JUCE runtime and one processor per
// process, created once in LLVMFuzzerInitialize and kept until the process ends.
#include "QX41AudioProcessor.h"
#include "SafeXml.h"
#include "TemporaryFiles.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qx41fuzz
{
    /** Stops the run with a message when a rule the product promises is broken. */
    inline void require (bool condition, const char* what)
    {
        if (condition)
            return;

        std::fprintf (stderr, "\n==QX41 FUZZ== invariant broken: %s\n", what);
        std::fflush (stderr);
        std::abort();
    }

    /** Points HOME and the XDG folders at a new folder under $TMPDIR (or /tmp) before any
        processor exists, so the settings store never sees the real user folders. The folder
        goes away when the process exits normally; after a crash it stays for inspection. */
    inline const juce::File& home()
    {
        // Never destroyed: the exit handler below still needs it.
        static const juce::File* const folder = new juce::File (qx41test::pointHomeAtNewFolder ("qx41-fuzz-home-"));

        static const bool cleanUpRegistered = []
        {
            std::atexit ([] { folder->deleteRecursively(); });
            return true;
        }();

        (void) cleanUpRegistered;
        return *folder;
    }

    /** The JUCE runtime (message manager on this thread); never torn down. */
    inline void initialiseJuce()
    {
        [[maybe_unused]] static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    }

    /** The one processor of the process, prepared like a host would. It is several MB and
        lives on the heap; it is never deleted, the process ends right after the run. */
    inline QX41AudioProcessor& processor()
    {
        static QX41AudioProcessor* const instance = []
        {
            auto* p = new QX41AudioProcessor();
            p->setRateAndBufferSizeDetails (48000.0, 256);
            p->prepareToPlay (48000.0, 256);
            p->arpeggiator.setFixedSeed (1);   // random rows re-roll the same way every run
            return p;
        }();

        return *instance;
    }

    /** Everything a target needs before its first input: call from LLVMFuzzerInitialize. */
    inline void initialise()
    {
        home();
        initialiseJuce();
        processor();
    }

    /** Delivers the change messages a host's message loop would deliver. */
    inline void deliverChangeMessages (QX41AudioProcessor& p)
    {
        p.arpeggiator.dispatchPendingMessages();
        p.dispatchPendingMessages();
    }

    /** A host transport that plays from the start and moves on by the block length. */
    class PlayingTransport : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }

        double ppq = 0.0;
    };

    /** Renders a few short blocks with the host playing, so that what was just loaded goes
        through the sequencer and the drums once; the output must stay finite. */
    inline void renderAFewBlocks (QX41AudioProcessor& p)
    {
        static PlayingTransport transport;
        static juce::AudioBuffer<float> buffer (2, 64);
        static juce::MidiBuffer midi;

        p.setPlayHead (&transport);

        for (int block = 0; block < 4; ++block)
        {
            midi.clear();
            p.processBlock (buffer, midi);
            transport.ppq += 64.0 * 120.0 / (60.0 * 48000.0);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    require (std::isfinite (buffer.getSample (ch, i)), "rendered output is finite");
        }
    }

    /** SafeXml decodes long reference-laden attribute values alongside JUCE's parser: whatever
        it accepts must come out exactly as the parser reads it. */
    inline void requireSameParseAsJuce (const uint8_t* data, size_t size)
    {
        const auto text = SafeXml::textFromBytes (data, size);

        if (! SafeXml::isSafeToParse (text))
            return;

        const auto ours = SafeXml::parse (text);
        const auto parsers = juce::XmlDocument (text).getDocumentElement();

        require ((ours == nullptr) == (parsers == nullptr), "SafeXml parses exactly what the parser parses");
        require (ours == nullptr || ours->isEquivalentTo (parsers.get(), false), "SafeXml reads what the parser reads");
    }

    /** Replaces a file with the input bytes; false when it cannot be written. */
    inline bool writeFile (const juce::String& path, const uint8_t* data, size_t size)
    {
        std::FILE* f = std::fopen (path.toRawUTF8(), "wb");

        if (f == nullptr)
            return false;

        const auto written = size == 0 ? 0 : std::fwrite (data, 1, size, f);
        return std::fclose (f) == 0 && written == size;
    }

    /** A scratch file inside the private home. */
    inline juce::String scratchFile (const char* name)
    {
        return home().getChildFile (name).getFullPathName();
    }
}

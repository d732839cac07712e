/*
 * Gives the module tests their shared plumbing: it finds the built module of each format, loads it
 * at most once per suite, builds MIDI input, renders, and judges the audio. A test first asks
 * whether a format can be hosted, then takes the cached host, creates an instance on it and passes
 * that host to the helpers here. Rendered buffers go on to the measuring functions, which work on
 * plain sample data and need no host. The chunk functions form a pair: what one unwraps from the
 * host's state, the other puts back in the same wrapping. The cache of loaded hosts is the one
 * piece of changeable state kept between calls.
 */
#include "ModuleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qx41::moduletest
{
    const std::vector<PluginFormat>& allFormats()
    {
        // Built on the first call, so the list is ready even if another file's static initialiser
        // asks for it.
        static const std::vector<PluginFormat> formats { PluginFormat::vst3, PluginFormat::vst2, PluginFormat::clap };
        return formats;
    }

    std::string formatName (PluginFormat format)
    {
        return host::getPluginFormatName (format).toStdString();
    }

    juce::File moduleFile (PluginFormat format)
    {
        switch (format)
        {
            case PluginFormat::vst3: return juce::File (QX41_TEST_VST3_MODULE);
            case PluginFormat::vst2: return juce::File (QX41_TEST_VST2_MODULE);
            // CLAP is optional at build time, while the VST3 and VST2 paths must be defined or
            // this does not compile. Without a CLAP path the empty file tells whyNotHostable() to
            // report it.
            case PluginFormat::clap:
               #ifdef QX41_TEST_CLAP_MODULE
                return juce::File (QX41_TEST_CLAP_MODULE);
               #else
                return {};
               #endif
        }

        return {};
    }

    std::string whyNotHostable (PluginFormat format)
    {
        const auto file = moduleFile (format);

        // Only the path is compared. A module that is configured but absent from disk is not
        // reported here, so it does not cause a skip.
        if (file == juce::File())
            return "this build has no " + formatName (format) + " module";

        if (host::createPluginLoader (format) == nullptr)
            return "the headless host cannot load " + formatName (format) + " modules yet";

        return {};
    }

    //==============================================================================
    std::map<PluginFormat, std::unique_ptr<HeadlessHost>>& SharedModules::hosts()
    {
        // The map owns the hosts through pointers, so a host keeps its address when other formats
        // are added, and fixtures can hold a raw pointer until clear().
        static std::map<PluginFormat, std::unique_ptr<HeadlessHost>> loaded;
        return loaded;
    }

    // Only a host that passes both checks is cached. A failed load is therefore tried again on the
    // next call, and error is written only when nullptr is returned.
    HeadlessHost* SharedModules::get (PluginFormat format, std::string& error)
    {
        auto& loaded = hosts();

        if (auto found = loaded.find (format); found != loaded.end())
            return found->second.get();

        auto newHost = std::make_unique<HeadlessHost>();
        const auto file = moduleFile (format);

        if (const auto r = newHost->loadModule (file, format); r.failed())
        {
            error = "cannot load " + file.getFullPathName().toStdString() + ": " + r.getErrorMessage().toStdString();
            return nullptr;
        }

        // The fixtures call createInstance() without naming a type, so the module must offer
        // exactly one.
        if (newHost->getPluginTypes().size() != 1)
        {
            error = file.getFullPathName().toStdString() + " provides " + std::to_string (newHost->getPluginTypes().size())
                    + " plug-in types instead of one";
            return nullptr;
        }

        return (loaded[format] = std::move (newHost)).get();
    }

    // Destroys the hosts, so every pointer handed out by get() is dangling afterwards. Pending
    // messages are pumped once the hosts are gone.
    void SharedModules::clear()
    {
        hosts().clear();
        HeadlessHost::pumpMessages();
    }

    //==============================================================================
    std::vector<host::ParameterInfo> productParameters (const HeadlessHost& host)
    {
        // A local copy, so its elements can be moved out. Positions in the filtered result can
        // differ from the host's own indices; use parameterIndex() for those.
        auto all = host.getParameters();
        std::vector<host::ParameterInfo> result;

        for (auto& p : all)
            if (! p.name.startsWith ("MIDI CC"))
                result.push_back (std::move (p));

        return result;
    }

    int parameterIndex (const HeadlessHost& host, const juce::String& name)
    {
        const auto num = host.getNumParameters();

        // Searches the instance's unfiltered list, so an instance must exist. The first match
        // wins, and the generous length limit keeps long names from being cut before the
        // comparison.
        for (int i = 0; i < num; ++i)
            if (host.getInstance()->getParameters()[i]->getName (1024) == name)
                return i;

        // This failure does not stop the test, so the caller must not index with the returned -1.
        ADD_FAILURE() << "no parameter named \"" << name << "\"";
        return -1;
    }

    const std::vector<Drum>& drums()
    {
        static const std::vector<Drum> list {
            { "Kick", 60 }, { "Snare", 62 }, { "Hi Hat 1", 64 }, { "Hi Hat 2", 65 }, { "Cymbal", 67 }
        };
        return list;
    }

    //==============================================================================
    Measure measure (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
    {
        // A negative count means up to the end: 1000 samples from 200 gives 800. Nothing is
        // clamped, so an explicit range must lie inside the buffer.
        if (numSamples < 0)
            numSamples = audio.getNumSamples() - startSample;

        Measure m;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto* data = audio.getReadPointer (ch);

            for (int i = startSample; i < startSample + numSamples; ++i)
            {
                const auto x = data[i];

                if (! std::isfinite (x))
                {
                    // Channels are scanned one after another, so a later channel can hold an
                    // earlier bad sample. If channel 0 first fails at 500 and channel 1 at 300,
                    // the result moves to 300. The count is per channel, so one position bad on
                    // both adds two.
                    if (m.firstNonFinite < 0 || i < m.firstNonFinite)
                        m.firstNonFinite = i;

                    ++m.nonFinite;
                    continue;
                }

                m.peak = std::max (m.peak, std::abs (x));
            }
        }

        return m;
    }

    float peakOf (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
    {
        // Non-finite samples are left out of the peak, so a range of nothing but NaN gives 0.
        return measure (audio, startSample, numSamples).peak;
    }

    int64_t firstAbove (const juce::AudioBuffer<float>& audio, float threshold, int startSample, int numSamples)
    {
        if (numSamples < 0)
            numSamples = audio.getNumSamples() - startSample;

        // Samples are the outer loop here, so the first hit is the earliest on any channel. The
        // index counts from the start of the buffer, not from startSample.
        for (int i = startSample; i < startSample + numSamples; ++i)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                if (std::abs (audio.getSample (ch, i)) > threshold)
                    return i;

        return -1;
    }

    std::vector<int64_t> findOnsets (const juce::AudioBuffer<float>& audio, float threshold, int minSilence)
    {
        std::vector<int64_t> onsets;
        // Starting with a full silent run lets a sound at sample 0 count as an onset. With
        // minSilence 200 and a loud sample at 0, another at 200 follows only 199 quiet ones and is
        // ignored, while one at 201 is a new onset.
        int64_t silentRun = minSilence;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            float level = 0.0f;

            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                level = std::max (level, std::abs (audio.getSample (ch, i)));

            if (level > threshold)
            {
                if (silentRun >= minSilence)
                    onsets.push_back (i);

                // Reset by every loud sample, not just by onsets, so a long sound with short dips
                // is reported once.
                silentRun = 0;
            }
            else
            {
                ++silentRun;
            }
        }

        return onsets;
    }

    testing::AssertionResult isSane (const juce::AudioBuffer<float>& audio, float maxPeak)
    {
        // Must come first: an empty buffer measures as peak 0 and would pass. This also catches
        // the empty buffer renderOrFail() returns.
        if (audio.getNumSamples() == 0 || audio.getNumChannels() == 0)
            return testing::AssertionFailure() << "no audio was rendered";

        const auto m = measure (audio);

        // Checked before the peak, which says nothing about these samples. A peak equal to the
        // bound fails too.
        if (m.nonFinite > 0)
            return testing::AssertionFailure() << m.nonFinite << " NaN or infinite samples, the first at sample " << m.firstNonFinite;

        if (m.peak >= maxPeak)
            return testing::AssertionFailure() << "peak " << m.peak << " is not below " << maxPeak;

        return testing::AssertionSuccess() << "peak " << m.peak;
    }

    //==============================================================================
    void addNote (std::vector<TimedMidiEvent>& midi, int64_t position, int note, int velocity, int64_t length)
    {
        // The pair is appended together, so with overlapping notes the list is not in order of
        // position.
        midi.push_back (TimedMidiEvent::noteOn (position, 1, note, velocity));
        midi.push_back (TimedMidiEvent::noteOff (position + length, 1, note));
    }

    std::vector<TimedMidiEvent> oneNotePerDrum (int64_t start, int64_t spacing)
    {
        std::vector<TimedMidiEvent> midi;

        // With start 0 and spacing 500 the note-ons fall at 0 to 2000. The default length of 2400
        // puts the last note-off at 4400, so a render of 4410 samples still contains it.
        for (size_t d = 0; d < drums().size(); ++d)
            addNote (midi, start + (int64_t) d * spacing, drums()[d].note);

        return midi;
    }

    juce::AudioBuffer<float> renderOrFail (HeadlessHost& host, const RenderRequest& request)
    {
        juce::AudioBuffer<float> out;
        const auto r = host.render (request, out);

        if (r.failed())
        {
            // Records the failure without ending the test, and drops whatever was rendered before
            // the error.
            ADD_FAILURE() << "render failed: " << r.getErrorMessage();
            return {};
        }

        return out;
    }

    //==============================================================================
    std::optional<juce::MemoryBlock> getPluginChunk (HeadlessHost& host)
    {
        // A module must be loaded, as the format is dereferenced unchecked.
        switch (*host.getFormat())
        {
            case PluginFormat::vst3:
            {
                const auto state = host.getState();
                const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

                if (xml == nullptr)
                    return {};

                if (auto* component = xml->getChildByName ("IComponent"))
                {
                    juce::MemoryBlock chunk;

                    // This is JUCE's own base64 form, the one toBase64Encoding() writes in
                    // setPluginChunk(). Text that does not decode ends in an empty optional.
                    if (chunk.fromBase64Encoding (component->getAllSubText()))
                        return chunk;
                }

                return {};
            }

            case PluginFormat::vst2:
            {
                juce::MemoryBlock chunk;

                // The false selects the bank rather than a single program, and must match the flag
                // in setPluginChunk().
                if (juce::VSTPluginFormat::getChunkData (host.getInstance(), chunk, false))
                    return chunk;

                return {};
            }

            case PluginFormat::clap:
                return host.getState();
        }

        return {};
    }

    testing::AssertionResult setPluginChunk (HeadlessHost& host, const juce::MemoryBlock& chunk)
    {
        switch (*host.getFormat())
        {
            case PluginFormat::vst3:
            {
                // The current state serves as the envelope: only the component text is replaced,
                // and the rest goes back as the host wrote it.
                const auto state = host.getState();
                auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

                if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
                    return testing::AssertionFailure() << "the host's VST3 state has no component chunk";

                auto* component = xml->getChildByName ("IComponent");
                // Adding text appends, so the old chunk has to go first or both would be read as
                // one.
                component->deleteAllTextElements();
                component->addTextElement (chunk.toBase64Encoding());

                juce::MemoryBlock wrapped;
                juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);

                if (const auto r = host.setState (wrapped); r.failed())
                    return testing::AssertionFailure() << r.getErrorMessage();

                return testing::AssertionSuccess();
            }

            case PluginFormat::vst2:
                // The result only says whether the plug-in answered the call.
                juce::VSTPluginFormat::setChunkData (host.getInstance(), chunk.getData(), (int) chunk.getSize(), false);
                host.pumpMessages();
                return testing::AssertionSuccess();

            case PluginFormat::clap:
                // Reported as success, but the plug-in keeps its present state.
                if (chunk.isEmpty())
                    return testing::AssertionSuccess() << "empty chunk not passed on";

                if (const auto r = host.setState (chunk); r.failed())
                    return testing::AssertionFailure() << r.getErrorMessage();

                return testing::AssertionSuccess();
        }

        return testing::AssertionFailure() << "unknown format";
    }

    //==============================================================================
    int countThreads()
    {
        int n = 0;

        // Linux lists one entry per live thread, the calling one included. The count is a
        // snapshot, so a thread still shutting down is included.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
            ++n;

        return n;
    }

    std::vector<std::string> threadNames()
    {
        std::vector<std::string> names;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            // The thread may have ended since it was listed. The name then stays empty, but the
            // entry keeps its id.
            std::ifstream comm (entry.path() / "comm");
            std::string name;
            std::getline (comm, name);
            names.push_back (name + " (" + entry.path().filename().string() + ")");
        }

        // Sorted so that lists taken before and after can be compared by eye in a failure message.
        std::sort (names.begin(), names.end());
        return names;
    }

    std::string joined (const std::vector<std::string>& items)
    {
        std::ostringstream s;

        for (size_t i = 0; i < items.size(); ++i)
            s << (i > 0 ? ", " : "") << items[i];

        return s.str();
    }
}

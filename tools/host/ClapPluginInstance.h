#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

struct clap_plugin;

namespace qx41::host
{

class PluginLoader;

//==============================================================================
/**
    A CLAP plug-in hosted through JUCE's AudioPluginInstance interface (JUCE 7 has no CLAP
    hosting of its own).

    The module (.clap) is loaded once and shared by every instance created from it; its
    clap_entry is deinitialised and the library closed with the last instance. The host side
    is minimal: thread-check, timer-support (timers run on JUCE's message thread, so the
    caller must keep dispatching messages), params, state, latency, audio-ports and gui.

    - prepareToPlay() activates and starts processing; releaseResources() stops and
      deactivates.
    - processBlock() turns MIDI into CLAP note events (note on/off) and raw MIDI events (the
      rest), the play head's position into the CLAP transport, and processes 32-bit audio.
    - Parameters are juce::HostedAudioProcessorParameter objects: getParameterID() is the
      CLAP parameter id, setValue() (from any thread) is sent as a CLAP_EVENT_PARAM_VALUE with
      the next block, or flushed straight away while the plug-in is not active; of changes
      not yet sent, only each parameter's latest value goes out.
    - get/setStateInformation() go through the plug-in's state extension, after sending the
      changes that no block has carried yet (through params.flush(), under the callback lock
      while active): a saved state holds what the host set, and a loaded one is not
      overwritten by older changes with the next block.
    - The editor embeds the plug-in's X11 gui (not floating) in its own window.
    - Output buses are the plug-in's audio ports; a mono/stereo choice on the main output
      is applied through audio-ports-config when the plug-in offers it. No inputs.

    Every call except processBlock() belongs on the message thread.
*/
class ClapPluginInstance : public juce::AudioPluginInstance
{
public:
    using juce::AudioPluginInstance::AudioPluginInstance;

    /** "CLAP" */
    static const char* const formatName;

    /** The hosted plug-in, for direct use of extensions this class does not map. */
    virtual const clap_plugin* getClapPlugin() const noexcept = 0;

    /** The plug-in's CLAP id, e.g. "com.Veldrimark.QX41". */
    virtual juce::String getClapId() const = 0;

    /** Calls the plug-in's on_main_thread() if it asked for it, and flushes parameter changes
        while it is not active. Runs from the message loop anyway; tests may call it. */
    virtual void dispatchPendingHostWork() = 0;
};

/** Lists the plug-ins in a .clap module: one description each, with fileOrIdentifier the
    module's path, pluginFormatName "CLAP" and uniqueId the hash of the CLAP id. */
juce::Result findClapPluginTypes (const juce::File& clapFile, juce::OwnedArray<juce::PluginDescription>& types);

/** Creates (and initialises) the plug-in with the given CLAP id from a module; an empty id
    selects the module's first plug-in. Returns nullptr and sets error on failure. */
std::unique_ptr<juce::AudioPluginInstance> createClapPluginInstance (const juce::File& clapFile,
                                                                     const juce::String& clapId,
                                                                     juce::String& error);

/** The module's first plug-in. */
std::unique_ptr<juce::AudioPluginInstance> createClapPluginInstance (const juce::File& clapFile, juce::String& error);

/** A text that a CLAP plug-in hands its host, and where the host found it. */
struct ClapPluginText
{
    juce::String where;                 // e.g. "audio-ports-config[0].main_input_port_type"
    std::optional<juce::String> text;   // none: a null pointer, a fixed-size field without its
                                        // closing zero, or a query the plug-in did not answer
};

/** Every text the plug-in hands a host, as it hands it: the descriptor's fields and features,
    the audio ports both ways, the audio-ports configurations, the note ports both ways, each
    parameter's info and the text of its default value, and the editor's preferred window
    API. [main-thread] */
std::vector<ClapPluginText> readClapPluginTexts (const clap_plugin* plugin);

/** The PluginLoader that HeadlessHost uses for PluginFormat::clap. */
std::unique_ptr<PluginLoader> createClapPluginLoader();

} // namespace qx41::host

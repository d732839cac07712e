#pragma once

#include "ClapExtraExtensions.h"
#include "ClapOutgoingQueue.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace qx41::clapformat
{

//==============================================================================
/** JUCE inside the CLAP module: initialised by the first clap_entry.init(), shut down by the
    last deinit(). The module has no message loop of its own; the host's main thread drives
    JUCE's queue through pumpMessages() (from host timers and on_main_thread). */
namespace Runtime
{
    bool acquire();
    void release();
    bool isInitialised() noexcept;

    /** Dispatches what is pending on JUCE's queue (messages, X11 events, timers); only on the
        message thread, never re-entrantly. */
    void pumpMessages();

    /** Instances alive; JUCE is not shut down while one still exists. */
    void instanceCreated() noexcept;
    void instanceDestroyed();
}

//==============================================================================
/** The play head that the processor sees while the module renders: the host's transport at
    the start of the current sub-block. */
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    /** The transport describes the position at sample transportTime of the host's block;
        nullptr means a free-running host. [audio-thread] */
    void setTransport (const clap_event_transport_t* transport, uint32_t transportTime, double sampleRate) noexcept;

    /** The sample of the host's block at which the next sub-block starts. [audio-thread] */
    void setBlockStart (uint32_t sample) noexcept   { blockStart = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    bool hasTransport = false;
    clap_event_transport_t transport {};
    uint32_t transportTime = 0, blockStart = 0;
    double rate = 44100.0;
};

//==============================================================================
/** One CLAP plug-in instance around one processor. */
class PluginAdapter final : private juce::AudioProcessorListener,
                            private juce::ComponentListener
{
public:
    static const clap_plugin_descriptor_t descriptor;

    /** The factory's create_plugin(); nullptr when JUCE is not initialised. */
    static const clap_plugin_t* create (const clap_host_t* host);

    ~PluginAdapter() override;

private:
    explicit PluginAdapter (const clap_host_t* host);

    static PluginAdapter& from (const clap_plugin_t* plugin) noexcept
    {
        return *static_cast<PluginAdapter*> (plugin->plugin_data);
    }

    template <typename Extension>
    const Extension* getHostExtension (const char* id) const
    {
        return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
    }

    //==============================================================================
    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t* process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    //==============================================================================
    // Audio thread helpers
    void renderSubBlock (uint32_t start, uint32_t end);
    void addMidiEvent (const clap_event_header_t& header, uint32_t sampleInSubBlock);
    void addMidiBytes (const juce::uint8* data, int numBytes, uint32_t sampleInSubBlock);
    void applyParameterEvent (const clap_event_param_value_t& event, std::atomic<std::thread::id>& applyingSlot);
    void sendOutgoingEvents (const clap_output_events_t* out);

    //==============================================================================
    // Extensions
    uint32_t getLatency() const;
    uint32_t getTail() const;
    bool setRenderMode (clap_plugin_render_mode mode);
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    uint32_t getAudioPortCount (bool isInput) const;
    bool getAudioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
    uint32_t getAudioPortsConfigCount() const;
    bool getAudioPortsConfig (uint32_t index, clap_audio_ports_config_t* config) const;
    bool selectAudioPortsConfig (clap_id configId);

    uint32_t getNotePortCount (bool isInput) const;
    bool getNotePortInfo (uint32_t index, bool isInput, clap_note_port_info_t* info) const;

    uint32_t getParameterCount() const;
    bool getParameterInfo (uint32_t index, clap_param_info_t* info) const;
    bool getParameterValue (clap_id id, double* value) const;
    bool parameterValueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool parameterTextToValue (clap_id id, const char* display, double* value) const;
    void flushParameters (const clap_input_events_t* in, const clap_output_events_t* out);

    void onTimer (clap_id timerId);

    bool guiIsApiSupported (const char* api, bool isFloating) const;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiGetSize (uint32_t* width, uint32_t* height) const;
    bool guiCanResize() const;
    bool guiGetResizeHints (clap_gui_resize_hints_t* hints) const;
    bool guiAdjustSize (uint32_t* width, uint32_t* height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t* window);
    bool guiShow();
    bool guiHide();
    double guiScale() const;

    //==============================================================================
    bool isMainThread() const;
    bool isAudioThread() const;
    bool isApplyingHostChange() const;
    void ensureTimer();
    void queueOutgoing (uint16_t type, int parameterIndex, double value);
    void requestMainThreadWork (uint32_t flags);

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    // juce::ComponentListener (the editor)
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    //==============================================================================
    struct PortsConfig
    {
        clap_id id;
        const char* name;
        int channels;
    };

    enum MainThreadWork : uint32_t
    {
        markDirty            = 1u << 0,
        latencyChanged       = 1u << 1,
        parameterInfoChanged = 1u << 2,
        parameterValuesChanged = 1u << 3
    };

    static constexpr int maxChannels = 8;
    static constexpr size_t midiCapacityBytes = 64 * 1024;

    clap_plugin_t plugin {};
    const clap_host_t* const host;

    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_timer_support_t* hostTimerSupport = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<PortsConfig> portsConfigs;

    ClapPlayHead playHead;

    // Audio thread; sized in activate().
    juce::MidiBuffer midi;
    size_t midiBytesUsed = 0;
    juce::AudioBuffer<float> blockBuffer;
    juce::AudioBuffer<float> scratch;
    std::array<float*, (size_t) maxChannels> channelPointers {};
    int numOutputChannels = 0;

    double sampleRate = 44100.0;
    uint32_t maxFramesCount = 0;
    bool active = false, processing = false, initialised = false;

    ClapOutgoingQueue outgoing;
    std::array<ClapOutgoingQueue::Event, (size_t) ClapOutgoingQueue::capacity> sending {};   // audio thread

    std::atomic<uint32_t> pendingMainThreadWork { 0 };

    // The thread inside process() or flush(), and the threads applying changes that came
    // from the host (which the listener callbacks must not send back).
    std::atomic<std::thread::id> processThread {}, applyingOnAudioThread {}, applyingOnMainThread {};

    clap_id timerId = CLAP_INVALID_ID;
    bool settingSizeFromHost = false;

    JUCE_DECLARE_NON_COPYABLE (PluginAdapter)
};

} // namespace qx41::clapformat

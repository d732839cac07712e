/*
 * Wraps one JUCE AudioProcessor as a CLAP plug-in instance, reached through C function pointers
 * that find their adapter from the clap_plugin_t. In process(), host events become MIDI, parameter
 * changes and transport updates, and the block is cut at the last two. In the other direction, the
 * processor's listener callbacks fill an outgoing queue, which process() or flushParameters()
 * empties, and raise flags that onMainThread() works off. The processor's callback lock keeps
 * blocks, flushes and state loads apart. Runtime counts module users and live instances to decide
 * when JUCE starts and stops.
 */
#include "ClapPluginAdapter.h"

#include "BlockTimeline.h"
#include "MarlithProcessor.h"
#include "ModuleIdentity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
    // Defined by juce_events for Linux: runs the callbacks of every ready file descriptor of
    // JUCE's run loop (the message queue, the X11 connection, ...) once.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace qx41::clapformat
{

//==============================================================================
namespace Runtime
{
    namespace
    {
        // Guards initCount and the decision to start or shut down JUCE. The atomics can be read
        // without it, as PluginAdapter::create() does through isInitialised().
        std::mutex runtimeMutex;
        int initCount = 0;
        // Counted apart from initCount because an instance can outlive the module's deinit; JUCE
        // stays up until both counts are zero.
        std::atomic<int> liveInstances { 0 };
        std::atomic<bool> initialised { false };
        bool pumping = false;   // message thread only
    }

    bool acquire()
    {
        const std::lock_guard<std::mutex> lock (runtimeMutex);

        // The second test covers a module that was deinitialised while instances lived and is now
        // initialised again: initCount is 0, but JUCE is still running and must not be started
        // twice.
        if (initCount++ == 0 && ! initialised.load())
        {
            juce::initialiseJuce_GUI();
            initialised = true;
        }

        return true;
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (runtimeMutex);

        // A release without a matching acquire finds 0 and returns, so the count cannot go
        // negative. After two acquires, the first release leaves 1 and returns; the second reaches
        // 0 and goes on.
        if (initCount == 0 || --initCount > 0)
            return;

        // A host that deinitialises the module with instances still alive would leave them
        // without JUCE: the last of them shuts it down instead.
        if (liveInstances.load() == 0 && initialised.load())
        {
            juce::shutdownJuce_GUI();
            initialised = false;
        }
    }

    bool isInitialised() noexcept
    {
        return initialised.load();
    }

    void pumpMessages()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        // Dispatching elsewhere would run JUCE callbacks on the wrong thread. The flag stops
        // nesting: a dispatched callback may call into the host, which may fire the timer or
        // on_main_thread and arrive here again.
        if (mm == nullptr || ! mm->isThisTheMessageThread() || pumping)
            return;

        pumping = true;

        // Bounded, so that a flood of messages cannot hold the host's main thread.
        for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {}

        pumping = false;
    }

    void instanceCreated() noexcept
    {
        // Raised before the processor is built and lowered after it is destroyed, so the count
        // covers the whole time in which an instance needs JUCE.
        ++liveInstances;
    }

    void instanceDestroyed()
    {
        const std::lock_guard<std::mutex> lock (runtimeMutex);

        // The counterpart of the live-instance test in release(): with the module already
        // deinitialised, the last instance to go shuts JUCE down. While initCount is above 0, JUCE
        // stays up for the next instance.
        if (--liveInstances == 0 && initCount == 0 && initialised.load())
        {
            juce::shutdownJuce_GUI();
            initialised = false;
        }
    }
}

//==============================================================================
namespace
{
    /** Marks the calling thread in an atomic slot for the scope's duration. Thread ids rather
        than thread_local flags: the first touch of a module's thread_local on a new thread
        allocates, and the audio thread must not. */
    struct ScopedThreadSlot
    {
        // The exchange stores the caller's id and returns the earlier one in a single step.
        // Putting that back, rather than an empty id, lets scopes on one slot nest. The four uses
        // below all run under the processor's callback lock, so two threads do not interleave
        // their save and restore.
        explicit ScopedThreadSlot (std::atomic<std::thread::id>& s)
            : slot (s), previous (s.exchange (std::this_thread::get_id())) {}

        ~ScopedThreadSlot()   { slot.store (previous); }

        std::atomic<std::thread::id>& slot;
        const std::thread::id previous;
    };

    void copyString (char* dest, size_t capacity, const juce::String& text)
    {
        if (capacity == 0)
            return;

        // A text that is too long is cut to the buffer. The final byte is zeroed regardless, so
        // the host gets a terminated string even from a full buffer.
        text.copyToUTF8 (dest, capacity);
        dest[capacity - 1] = 0;
    }

    const char* const features[] { CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr };

    // What a MidiBuffer stores per event besides the event's bytes.
    constexpr size_t midiEventOverhead = sizeof (juce::int32) + sizeof (juce::uint16);
}

// Static data that the factory gives out before an instance exists; plugin.desc points at it too.
// The id is what createPlugin() compares the host's request with, and the feature list ends with a
// null pointer, which is how the host finds its length.
const clap_plugin_descriptor_t PluginAdapter::descriptor {
    CLAP_VERSION_INIT,
    ModuleIdentity::clapId,
    ModuleIdentity::productName,
    ModuleIdentity::vendorName,
    "",
    "",
    "",
    ModuleIdentity::versionString,
    "Drum machine: five sample drums, a step sequencer and a master chain",
    const_cast<const char**> (features)
};

//==============================================================================
void ClapPlayHead::setTransport (const clap_event_transport_t* t, uint32_t time, double sampleRate) noexcept
{
    // Without a transport the previous copy stays in place, but getPosition() does not read it
    // while this is false.
    hasTransport = t != nullptr;

    if (t != nullptr)
        transport = *t;

    // Both start at the same sample, so the offset in getPosition() begins at 0 and grows as
    // renderSubBlock() moves blockStart on.
    transportTime = time;
    blockStart = time;
    // The rate is a divisor in getPosition(), so zero or a negative value is replaced.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    if (! hasTransport)
        return {};

    const auto flags = transport.flags;
    const bool playing = (flags & CLAP_TRANSPORT_IS_PLAYING) != 0;

    // A stopped transport does not move within the block.
    const auto offset = playing && blockStart > transportTime ? (double) (blockStart - transportTime) : 0.0;

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    const bool hasTempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && transport.tempo > 0.0;

    // The tempo at the sub-block's first sample. The increment is per sample, so 120 BPM with an
    // increment of 0.001 is 121 BPM 1000 samples on.
    if (hasTempo)
        info.setBpm (transport.tempo + transport.tempo_inc * offset);

    const bool hasSignature = (flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0
                              && transport.tsig_num > 0 && transport.tsig_denom > 0;

    if (hasSignature)
        info.setTimeSignature (TimeSignature { (int) transport.tsig_num, (int) transport.tsig_denom });

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // CLAP gives beats as fixed-point integers; dividing by the factor turns them into quarter
        // notes.
        constexpr auto beatFactor = (double) CLAP_BEATTIME_FACTOR;
        const auto transportPpq = (double) transport.song_pos_beats / beatFactor;
        auto ppq = transportPpq;

        // Quarter notes travelled since the transport's sample, with the tempo ramp; a loop
        // that the host plays wraps on the way.
        if (hasTempo && offset > 0.0)
        {
            // The tempo summed over the offset, divided by the samples in a minute. At a steady
            // 120 BPM and 48000 Hz, 24000 samples give 120 * 24000 / 2880000 = 1 quarter note. The
            // second term adds the ramp's share, half the increment times the offset squared.
            ppq += (transport.tempo * offset + 0.5 * transport.tempo_inc * offset * offset) / (60.0 * rate);

            if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
                ppq = BlockTimeline::wrappedPosition (transportPpq, ppq,
                                                      { (double) transport.loop_start_beats / beatFactor,
                                                        (double) transport.loop_end_beats / beatFactor },
                                                      transport.tempo / (60.0 * rate));
        }

        auto barStart = (double) transport.bar_start / beatFactor;
        auto barNumber = (int64_t) transport.bar_number;

        if (hasSignature && offset > 0.0)
        {
            // In quarter notes: 6/8 gives 4 * 6 / 8 = 3.
            const auto barLength = 4.0 * transport.tsig_num / transport.tsig_denom;

            // The host's bar start belongs to the transport's own sample, so bars crossed since
            // then are counted on. In 6/8 with the bar starting at 0 and ppq at 6.5, two steps
            // reach 6 and raise the bar number by 2. The limit of 64 bounds the work when bars are
            // very short.
            for (int i = 0; i < 64 && ppq >= barStart + barLength; ++i)
            {
                barStart += barLength;
                ++barNumber;
            }
        }

        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (barStart);
        info.setBarCount (barNumber);

        if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (LoopPoints { (double) transport.loop_start_beats / beatFactor,
                                             (double) transport.loop_end_beats / beatFactor });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        // Seconds advance with the sample count, whatever the tempo. The sample position is
        // derived from the same value, so the two agree.
        const auto seconds = (double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR + offset / rate;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((int64_t) std::llround (seconds * rate));
    }

    return info;
}

//==============================================================================
const clap_plugin_t* PluginAdapter::create (const clap_host_t* host)
{
    // JUCE must be up before a processor can be constructed, hence the runtime test. A refusal
    // here comes before an instance is counted.
    if (host == nullptr || ! clap_version_is_compatible (host->clap_version) || ! Runtime::isInitialised())
        return nullptr;

    // Owned by the host once returned: the clap_plugin_t is a member of the adapter, and the
    // host's call to destroy deletes the whole object.
    auto* adapter = new PluginAdapter (host);

    // Deleting the adapter also takes back its instance count; the destructor copes with a null
    // processor.
    if (adapter->processor == nullptr)
    {
        delete adapter;
        return nullptr;
    }

    return &adapter->plugin;
}

PluginAdapter::PluginAdapter (const clap_host_t* hostIn)
    : host (hostIn)
{
    Runtime::instanceCreated();

    // Set before the factory call because a JUCE processor takes its wrapper type while it is
    // being constructed.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.reset (createPluginFilter());

    plugin.desc = &descriptor;
    // The way back from the C pointer: the lambdas below receive a clap_plugin_t and need the
    // adapter behind it. They capture nothing, so they convert to plain function pointers.
    plugin.plugin_data = this;

    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // The clap_plugin_t lies inside the adapter, so p is dangling once this returns.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        return from (p).activate (rate, minFrames, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return from (p).process (process); };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
}

PluginAdapter::~PluginAdapter()
{
    // The editor goes first, while its processor is still alive; a JUCE editor refers to its
    // processor until it is deleted.
    guiDestroy();

    // Skipped when no timer was granted, since timerId then still holds the invalid id.
    if (timerId != CLAP_INVALID_ID && hostTimerSupport != nullptr && hostTimerSupport->unregister_timer != nullptr)
        hostTimerSupport->unregister_timer (host, timerId);

    if (processor != nullptr)
    {
        // Stops callbacks into an adapter that is being taken apart, for example from a parameter
        // that changes while resources are released.
        processor->removeListener (this);

        // The host must deactivate before destroying; should it not have, the processor is
        // still released properly.
        if (active)
            processor->releaseResources();

        // playHead is a member of this adapter, so the processor lets go of it before either is
        // destroyed.
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    // Comes after the processor is gone, since this call may shut JUCE down and the processor's
    // destructor still needs it.
    Runtime::instanceDestroyed();
}

//==============================================================================
bool PluginAdapter::init()
{
    // A repeated call must not add the listener or the port configurations a second time.
    if (initialised)
        return true;

    // The host calls init() on its main thread, which becomes JUCE's message thread even if
    // the module was initialised elsewhere.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // A host may lack an extension or leave a function in it null, hence the pairs of tests where
    // these are used. They are fetched before addListener() because the listener callbacks rely on
    // them.
    hostThreadCheck = getHostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    hostTimerSupport = getHostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    hostParams = getHostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostState = getHostExtension<clap_host_state_t> (CLAP_EXT_STATE);
    hostLatency = getHostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY);
    hostGui = getHostExtension<clap_host_gui_t> (CLAP_EXT_GUI);

    // A CLAP parameter id is an index into this list, in getParameterInfo() as in
    // applyParameterEvent(), so the list's order decides which parameter a host's automation
    // reaches.
    parameters = processor->getParameters();
    processor->setPlayHead (&playHead);
    processor->addListener (this);

    // The output layouts we offer, main output first: whichever the processor accepts.
    for (const auto& config : { PortsConfig { 0, "Stereo", 2 }, PortsConfig { 1, "Mono", 1 } })
    {
        // Starts from the current layout each time and changes just the main output, so further
        // buses are tested as they stand. Nothing is applied here; selectAudioPortsConfig() does
        // that.
        auto layout = processor->getBusesLayout();

        if (layout.outputBuses.isEmpty())
            break;

        layout.outputBuses.getReference (0) = config.channels == 1 ? juce::AudioChannelSet::mono()
                                                                   : juce::AudioChannelSet::stereo();

        if (processor->checkBusesLayoutSupported (layout))
            portsConfigs.push_back (config);
    }

    ensureTimer();

    // Set at the end: until then the listener callbacks return at once, so changes made during
    // set-up are not reported to the host.
    initialised = true;
    return true;
}

void PluginAdapter::ensureTimer()
{
    // Called from init() and again from guiCreate(), so a host that refused the timer at first is
    // asked once more when a window needs messages. A timer already granted is kept.
    if (timerId != CLAP_INVALID_ID || hostTimerSupport == nullptr || hostTimerSupport->register_timer == nullptr)
        return;

    clap_id id = CLAP_INVALID_ID;

    // The timer drives JUCE's message loop, about 60 times a second at 16 ms. The id is stored on
    // success alone, so a refusal leaves the invalid id that allows another try.
    if (hostTimerSupport->register_timer (host, 16, &id))
        timerId = id;
}

bool PluginAdapter::activate (double newSampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    juce::ignoreUnused (minFrames);

    // The upper limit exists because JUCE takes block sizes as int; a larger count would not
    // survive the casts below.
    if (active || newSampleRate <= 0.0 || maxFrames == 0 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    numOutputChannels = processor->getTotalNumOutputChannels();

    // channelPointers holds maxChannels entries, and process() fills one per output channel.
    // Inputs are refused because process() does not read the host's audio inputs.
    if (numOutputChannels > maxChannels || processor->getTotalNumInputChannels() > 0)
        return false;

    sampleRate = newSampleRate;
    maxFramesCount = maxFrames;

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    // A JUCE processor may ask for its sample rate and block size during prepareToPlay(), so both
    // are set first.
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    // Everything process() touches keeps this capacity, so it never allocates.
    midi.clear();
    midi.ensureSize (midiCapacityBytes);
    midiBytesUsed = 0;
    // At least one channel even for a processor without outputs, so that the clamp in the loop
    // below yields index 0 rather than -1. With mono output, the entries past the first also point
    // at channel 0.
    scratch.setSize (juce::jmax (1, numOutputChannels), (int) maxFrames, false, true, false);

    for (int ch = 0; ch < maxChannels; ++ch)
        channelPointers[(size_t) ch] = scratch.getWritePointer (juce::jmin (ch, scratch.getNumChannels() - 1));

    // No samples yet: renderSubBlock() points the buffer at the right stretch before each use.
    blockBuffer.setDataToReferTo (channelPointers.data(), numOutputChannels, 0, 0);

    active = true;
    return true;
}

void PluginAdapter::deactivate()
{
    if (! active)
        return;

    processor->releaseResources();
    active = false;
    processing = false;
}

bool PluginAdapter::startProcessing()
{
    // A start without activation is refused, and the flag stays false with it.
    processing = active;
    return active;
}

void PluginAdapter::stopProcessing()
{
    processing = false;
}

void PluginAdapter::reset()
{
    processor->reset();
}

//==============================================================================
clap_process_status PluginAdapter::process (const clap_process_t* p)
{
    if (p == nullptr || ! active)
        return CLAP_PROCESS_ERROR;

    // As in the other formats, a block waits for a state that is being saved or applied on
    // the main thread: a block that ran in the middle of a load would re-roll random rows
    // into the steps just loaded, and send events queued before it. Waiting rather than
    // skipping the block: a save or a load holds the lock for well under a millisecond, and
    // a skipped block would leave a gap in the sound at every save a host makes in playback.
    const juce::ScopedLock sl (processor->getCallbackLock());
    // Taken after the lock, so the slot names a thread that really is inside a block.
    // isAudioThread() reads it, which gives an answer even with a host that lacks the thread-check
    // extension.
    const ScopedThreadSlot audioThread (processThread);
    const juce::ScopedNoDenormals noDenormals;

    const auto numFrames = p->frames_count;

    // Comes before the zero-length test, so an empty block takes part in delivery too. What the
    // listener queues while this block renders goes out with the next process() or flush.
    sendOutgoingEvents (p->out_events);

    // The host's output channels, with scratch standing in for any the host did not give.
    auto* port = p->audio_outputs_count > 0 ? p->audio_outputs : nullptr;
    // Counts as 0 when the host gives no 32-bit buffers; the channels are then rendered into
    // scratch and the result is discarded.
    const auto portChannels = (port != nullptr && port->data32 != nullptr) ? (int) port->channel_count : 0;

    for (uint32_t i = 0; i < p->audio_outputs_count; ++i)
    {
        auto& out = p->audio_outputs[i];
        // Cleared so that the host does not take a channel for constant on the strength of an old
        // bit.
        out.constant_mask = 0;

        // Silences what the processor will not write: on the main port the channels from
        // numOutputChannels on, on further ports the whole port. With 2 processor channels and a
        // main port of 4, channels 2 and 3 are zeroed here, and 0 and 1 are left to rendering.
        if (out.data32 != nullptr)
            for (uint32_t ch = (i == 0 ? (uint32_t) numOutputChannels : 0); ch < out.channel_count; ++ch)
                if (out.data32[ch] != nullptr)
                    std::fill_n (out.data32[ch], numFrames, 0.0f);
    }

    // Must come before the event loop, where numFrames - 1 is the upper limit and would wrap round
    // to the largest uint32_t.
    if (numFrames == 0)
        return CLAP_PROCESS_CONTINUE;

    // Scratch and the processor were prepared for maxFramesCount. The channels left out above are
    // silenced now, so that the host does not play old buffer contents along with the error.
    if (numFrames > maxFramesCount)
    {
        for (int ch = 0; ch < juce::jmin (portChannels, numOutputChannels); ++ch)
            if (port->data32[ch] != nullptr)
                std::fill_n (port->data32[ch], numFrames, 0.0f);

        return CLAP_PROCESS_ERROR;
    }

    // The processor renders straight into the host's memory; a missing channel gets its own
    // scratch channel, so there are still numOutputChannels valid pointers.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        channelPointers[(size_t) ch] = (ch < portChannels && port->data32[ch] != nullptr) ? port->data32[ch]
                                                                                          : scratch.getWritePointer (ch);

    // The block's transport describes sample 0; a transport event in the loop may replace it later
    // on.
    playHead.setTransport (p->transport, 0, sampleRate);
    midi.clear();
    midiBytesUsed = 0;

    // Events in time order; a parameter change or a transport update ends the sub-block
    // before it, so that the change applies from its own sample on.
    uint32_t start = 0;
    const auto* in = p->in_events;
    const auto numEvents = (in != nullptr && in->size != nullptr) ? in->size (in) : 0u;

    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = in->get (in, i);

        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;

        // Held between the sub-block's start and the last sample, so time cannot run backwards. In
        // a block of 256 with start at 100, an event at 40 becomes 100 and one at 300 becomes 255.
        const auto time = juce::jlimit (start, numFrames - 1, header->time);

        switch (header->type)
        {
            case CLAP_EVENT_PARAM_VALUE:
                // Event structs differ in length, so the declared size is checked before the
                // header is read as the larger type.
                if (header->size >= sizeof (clap_event_param_value_t))
                {
                    // Renders up to the event with the old value, before the new one is applied.
                    // Changes at 100 and 300 in a block of 512 give the stretches 0-100, 100-300
                    // and 300-512. Several changes at one sample cost no extra render, since the
                    // range between them is empty.
                    renderSubBlock (start, time);
                    start = time;
                    applyParameterEvent (*reinterpret_cast<const clap_event_param_value_t*> (header), applyingOnAudioThread);
                }
                break;

            case CLAP_EVENT_TRANSPORT:
                if (header->size >= sizeof (clap_event_transport_t))
                {
                    renderSubBlock (start, time);
                    start = time;
                    // Takes the event's own sample as the reference, so getPosition() measures
                    // from here instead of from the block's start.
                    playHead.setTransport (reinterpret_cast<const clap_event_transport_t*> (header), time, sampleRate);
                }
                break;

            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
            case CLAP_EVENT_NOTE_CHOKE:
            case CLAP_EVENT_MIDI:
            case CLAP_EVENT_MIDI_SYSEX:
                // Notes do not split the block; they are collected with an offset from the current
                // sub-block. With start at 100, a note at 130 gets offset 30.
                addMidiEvent (*header, time - start);
                break;

            default:
                break;
        }
    }

    // Renders the rest. After the clamp, start is at most numFrames - 1, so at least one sample is
    // left.
    renderSubBlock (start, numFrames);
    return CLAP_PROCESS_CONTINUE;
}

void PluginAdapter::renderSubBlock (uint32_t start, uint32_t end)
{
    // Returns before the MIDI is cleared, so notes already collected at this sample wait for the
    // next stretch.
    if (end <= start)
        return;

    playHead.setBlockStart (start);
    // Refers to the channel memory without copying; the processor sees a block that starts at 0
    // and is end - start samples long.
    blockBuffer.setDataToReferTo (channelPointers.data(), numOutputChannels, (int) start, (int) (end - start));

    // Under the callback lock (see process()). While the processor has suspended itself, the
    // block stays silent.
    if (processor->isSuspended())
        blockBuffer.clear();
    else
        processor->processBlock (blockBuffer, midi);

    // The offsets held here were relative to this stretch, so the next one starts empty. This also
    // drops whatever the processor may have written into the buffer; no note output port is
    // offered.
    midi.clear();
    midiBytesUsed = 0;
}

void PluginAdapter::addMidiBytes (const juce::uint8* data, int numBytes, uint32_t sampleInSubBlock)
{
    // A three-byte message takes 4 + 2 + 3 = 9 bytes of the reserve. The sum is kept by hand to
    // mirror what the MidiBuffer stores.
    const auto needed = midiEventOverhead + (size_t) numBytes;

    // Past the capacity reserved in activate() an event is dropped rather than allocated for.
    if (numBytes <= 0 || midiBytesUsed + needed > midiCapacityBytes)
        return;

    midi.addEvent (data, numBytes, (int) sampleInSubBlock);
    midiBytesUsed += needed;
}

void PluginAdapter::addMidiEvent (const clap_event_header_t& header, uint32_t sampleInSubBlock)
{
    if (header.type == CLAP_EVENT_MIDI)
    {
        if (header.size < sizeof (clap_event_midi_t))
            return;

        const auto& e = reinterpret_cast<const clap_event_midi_t&> (header);

        // A first byte below 0x80 is data without a status byte. 0xf0 and 0xf7 delimit system
        // exclusive messages, which come through an event type with a length of its own.
        if (e.data[0] < 0x80 || e.data[0] == 0xf0 || e.data[0] == 0xf7)
            return;

        // The event has three bytes whatever the message needs. A program change (0xc0) is two
        // long, so its third byte is not passed on; the clamp keeps the length within the array.
        const auto length = juce::jlimit (1, 3, juce::MidiMessage::getMessageLengthFromFirstByte (e.data[0]));
        addMidiBytes (e.data, length, sampleInSubBlock);
        return;
    }

    if (header.type == CLAP_EVENT_MIDI_SYSEX)
    {
        if (header.size < sizeof (clap_event_midi_sysex_t))
            return;

        const auto& e = reinterpret_cast<const clap_event_midi_sysex_t&> (header);

        // Wants the start byte and at least one more, and stops at 4096 bytes so that a single
        // dump cannot claim more than that of the block's MIDI reserve.
        if (e.buffer != nullptr && e.size >= 2 && e.size <= 4096 && e.buffer[0] == 0xf0)
            addMidiBytes (e.buffer, (int) e.size, sampleInSubBlock);

        return;
    }

    if (header.size < sizeof (clap_event_note_t))
        return;

    const auto& note = reinterpret_cast<const clap_event_note_t&> (header);
    // CLAP velocity runs from 0 to 1: 0.5 gives 63.5, which rounds to 64.
    const auto velocity = juce::jlimit (0, 127, (int) std::lround (note.velocity * 127.0));

    // Channels -1 (every channel) and keys -1 (every key) only mean something for a choke.
    const auto channel = juce::jlimit (0, 15, (int) note.channel);
    // An out-of-range key such as -1 must not be clamped to a real one: note-on and note-off drop
    // it, and a choke takes it as every key.
    const bool validKey = note.key >= 0 && note.key <= 127;

    if (header.type == CLAP_EVENT_NOTE_ON)
    {
        if (! validKey)
            return;

        // A CLAP note-on with velocity 0 is still a note-on; in MIDI it would be a note-off.
        const juce::uint8 bytes[] { (juce::uint8) (0x90 | channel), (juce::uint8) note.key,
                                    (juce::uint8) juce::jmax (1, velocity) };
        addMidiBytes (bytes, 3, sampleInSubBlock);
        return;
    }

    if (header.type == CLAP_EVENT_NOTE_OFF)
    {
        if (! validKey)
            return;

        // Velocity 0 may stay here, unlike in a note-on, because the status byte already says
        // note-off.
        const juce::uint8 bytes[] { (juce::uint8) (0x80 | channel), (juce::uint8) note.key, (juce::uint8) velocity };
        addMidiBytes (bytes, 3, sampleInSubBlock);
        return;
    }

    // A choke ends the matching notes: one key or all of them (all notes off), on one
    // channel or on every channel.
    for (int ch = 0; ch < 16; ++ch)
    {
        // Tests the event's raw channel, since the clamped one turns -1 into 0. Key 60 on channel
        // -1 sends 16 note-offs; key -1 on channel 2 sends one message, on channel 2.
        if (note.channel >= 0 && ch != channel)
            continue;

        if (validKey)
        {
            const juce::uint8 bytes[] { (juce::uint8) (0x80 | ch), (juce::uint8) note.key, 0 };
            addMidiBytes (bytes, 3, sampleInSubBlock);
        }
        else
        {
            // Controller 123 is MIDI's all-notes-off message.
            const juce::uint8 bytes[] { (juce::uint8) (0xb0 | ch), 123, 0 };
            addMidiBytes (bytes, 3, sampleInSubBlock);
        }
    }
}

void PluginAdapter::applyParameterEvent (const clap_event_param_value_t& event, std::atomic<std::thread::id>& slot)
{
    // Ids are list indices, so a larger one has no parameter. NaN and infinity are dropped here,
    // as clamping cannot turn NaN into a usable value.
    if (event.param_id >= (clap_id) parameters.size() || ! std::isfinite (event.value))
        return;

    auto* parameter = parameters.getUnchecked ((int) event.param_id);
    const auto value = (float) juce::jlimit (0.0, 1.0, event.value);

    // Marked, so that the listener callback does not send the host's own change back.
    const ScopedThreadSlot applying (slot);
    // Set first, then announced: the message reaches the parameter's listeners and also
    // audioProcessorParameterChanged() on this same thread, where the mark above makes it return.
    parameter->setValue (value);
    parameter->sendValueChangedMessageToListeners (value);
}

void PluginAdapter::sendOutgoingEvents (const clap_output_events_t* out)
{
    // Copied out under the queue's lock and sent after it is released, so a push from the editor
    // does not wait for the host's try_push. When a push holds the lock at this moment, 0 comes
    // back and the events wait for the next call.
    const auto numEvents = outgoing.takeAll (sending);

    if (out == nullptr || out->try_push == nullptr)
        return;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& e = sending[(size_t) i];

        if (e.kind == ClapOutgoingQueue::Kind::value)
        {
            clap_event_param_value_t event {};
            // The fields are size, time, space, type and flags. Each event is stamped with time 0,
            // so the order of pushing is what tells the host the sequence.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = (clap_id) e.parameter;
            event.cookie = nullptr;
            // -1 in these fields is CLAP's wildcard: the change concerns the parameter as a whole,
            // not one note.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = e.value;
            out->try_push (out, &event.header);
        }
        else
        {
            const auto type = e.kind == ClapOutgoingQueue::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                              : CLAP_EVENT_PARAM_GESTURE_END;
            clap_event_param_gesture_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) type, 0 };
            event.param_id = (clap_id) e.parameter;
            out->try_push (out, &event.header);
        }
    }
}

//==============================================================================
bool PluginAdapter::isMainThread() const
{
    // The host's answer comes first; without the extension, JUCE's message thread stands in, which
    // init() has made the host's main thread.
    if (hostThreadCheck != nullptr && hostThreadCheck->is_main_thread != nullptr)
        return hostThreadCheck->is_main_thread (host);

    return juce::MessageManager::existsAndIsCurrentThread();
}

bool PluginAdapter::isApplyingHostChange() const
{
    // Compares ids rather than testing for a busy slot. A knob turned on the message thread while
    // the audio thread applies automation is therefore still sent to the host.
    const auto me = std::this_thread::get_id();
    return applyingOnAudioThread.load() == me || applyingOnMainThread.load() == me;
}

bool PluginAdapter::isAudioThread() const
{
    // Set during process() and flushParameters(). In a flush while inactive this is the main
    // thread, and the answer is still true, which keeps queueOutgoing() from asking for a flush
    // inside a flush.
    if (processThread.load() == std::this_thread::get_id())
        return true;

    if (hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr)
        return hostThreadCheck->is_audio_thread (host);

    return false;
}

void PluginAdapter::queueOutgoing (uint16_t type, int parameterIndex, double value)
{
    const auto kind = type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? ClapOutgoingQueue::Kind::gestureBegin
                    : type == CLAP_EVENT_PARAM_GESTURE_END   ? ClapOutgoingQueue::Kind::gestureEnd
                                                             : ClapOutgoingQueue::Kind::value;
    // Queued before the request below, so a host that reacts at once can find the event.
    outgoing.push (kind, (uint32_t) parameterIndex, value);

    // The host sends the change on with its next process() or flush().
    if (! isAudioThread() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void PluginAdapter::requestMainThreadWork (uint32_t flags)
{
    // The flags are set before the callback is requested, so onMainThread() sees them however soon
    // it runs. Or-ing lets several requests share one callback.
    pendingMainThreadWork.fetch_or (flags);

    if (host->request_callback != nullptr)
        host->request_callback (host);
}

void PluginAdapter::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (isApplyingHostChange() || ! initialised)
        return;

    queueOutgoing (CLAP_EVENT_PARAM_VALUE, parameterIndex, (double) newValue);

    // CLAP allows mark_dirty on the main thread only; from other threads the flag carries it over
    // to onMainThread().
    if (isMainThread())
    {
        if (hostState != nullptr && hostState->mark_dirty != nullptr)
            hostState->mark_dirty (host);
    }
    else
    {
        requestMainThreadWork (markDirty);
    }
}

void PluginAdapter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! isApplyingHostChange() && initialised)
        queueOutgoing (CLAP_EVENT_PARAM_GESTURE_BEGIN, parameterIndex, 0.0);
}

void PluginAdapter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! isApplyingHostChange() && initialised)
        queueOutgoing (CLAP_EVENT_PARAM_GESTURE_END, parameterIndex, 0.0);
}

void PluginAdapter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (! initialised)
        return;

    uint32_t work = 0;

    if (details.latencyChanged)             work |= latencyChanged;
    if (details.parameterInfoChanged)       work |= parameterInfoChanged;
    // A program change makes the host read the values again, through the same flag that
    // loadState() uses.
    if (details.programChanged)             work |= parameterValuesChanged;
    if (details.nonParameterStateChanged)   work |= markDirty;

    if (work != 0)
        requestMainThreadWork (work);
}

void PluginAdapter::onMainThread()
{
    // Read and cleared in one step: a flag raised by another thread from here on stays for the
    // next callback.
    const auto work = pendingMainThreadWork.exchange (0);

    if ((work & markDirty) != 0 && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);

    if ((work & latencyChanged) != 0)
    {
        // The latency may only change while deactivated: ask the host to restart us first.
        if (active)
        {
            if (host->request_restart != nullptr)
                host->request_restart (host);
        }
        else if (hostLatency != nullptr && hostLatency->changed != nullptr)
        {
            hostLatency->changed (host);
        }
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        // Joined into one set of flags, so the host gets at most one rescan per call, and none
        // when neither bit is set.
        clap_param_rescan_flags flags = 0;

        if ((work & parameterInfoChanged) != 0)     flags |= CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT;
        if ((work & parameterValuesChanged) != 0)   flags |= CLAP_PARAM_RESCAN_VALUES;

        if (flags != 0)
            hostParams->rescan (host, flags);
    }

    // Runs with or without pending work, so JUCE's messages also move along when a host without
    // the timer extension makes this call.
    Runtime::pumpMessages();
}

void PluginAdapter::onTimer (clap_id id)
{
    if (id == timerId)
        Runtime::pumpMessages();
}

//==============================================================================
uint32_t PluginAdapter::getLatency() const
{
    return (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

uint32_t PluginAdapter::getTail() const
{
    const auto seconds = processor->getTailLengthSeconds();
    // 2.5 seconds at 48000 Hz make 120000 samples. An infinite tail is reported as INT32_MAX,
    // which CLAP reads as endless; the same test keeps NaN out of the cast.
    const auto samples = seconds * sampleRate;

    if (! std::isfinite (samples) || samples >= (double) std::numeric_limits<int32_t>::max())
        return (uint32_t) std::numeric_limits<int32_t>::max();

    return (uint32_t) juce::jmax (0.0, std::round (samples));
}

bool PluginAdapter::setRenderMode (clap_plugin_render_mode mode)
{
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;

    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

bool PluginAdapter::saveState (const clap_ostream_t* stream)
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto* data = static_cast<const char*> (state.getData());
    auto remaining = (uint64_t) state.getSize();

    // The stream may take less than it is given.
    while (remaining > 0)
    {
        const auto written = stream->write (stream, data, remaining);

        // If the host takes 4096 of 10000 bytes, 5904 are left for the next round. Zero counts as
        // failure, since the loop would not advance, and a count above what was offered would wrap
        // remaining round.
        if (written <= 0 || (uint64_t) written > remaining)
            return false;

        data += written;
        remaining -= (uint64_t) written;
    }

    return true;
}

bool PluginAdapter::loadState (const clap_istream_t* stream)
{
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryOutputStream state;
    char chunk[16384];

    for (;;)
    {
        // Reads until the stream reports 0, its end; a short chunk does not mean the end. Nothing
        // reaches the processor before the whole state is in memory, so a failed read leaves it as
        // it was.
        const auto numRead = stream->read (stream, chunk, sizeof (chunk));

        if (numRead < 0 || numRead > (int64_t) sizeof (chunk))
            return false;

        if (numRead == 0)
            break;

        state.write (chunk, (size_t) numRead);

        // The size goes to the processor as int. Testing inside the loop also stops a stream that
        // does not end.
        if (state.getDataSize() > (size_t) std::numeric_limits<int>::max())
            return false;
    }

    if (state.getDataSize() == 0)
        return false;

    bool restored = true;

    {
        // No block runs while the state goes in (process() takes the same lock), so the
        // events queued before the load cannot reach the host after it.
        const juce::ScopedLock sl (processor->getCallbackLock());
        // Parameter changes that the restore makes on this thread are thereby neither queued nor
        // marked as dirty.
        const ScopedThreadSlot applying (applyingOnMainThread);

        // restoreStateInformation() reports whether the data was accepted; JUCE's
        // setStateInformation() returns nothing, so on that path restored stays true.
        if (auto* ours = dynamic_cast<MarlithProcessor*> (processor.get()))
            restored = ours->restoreStateInformation (state.getData(), (int) state.getDataSize());
        else
            processor->setStateInformation (state.getData(), (int) state.getDataSize());

        // The values queued before the load are ones the plug-in no longer holds.
        if (restored)
            outgoing.discardValues();
    }

    // A chunk that was ignored is refused, so that the host can say so.
    if (! restored)
        return false;

    // The host reads the parameters again once this call has returned.
    requestMainThreadWork (parameterValuesChanged);
    return true;
}

//==============================================================================
uint32_t PluginAdapter::getAudioPortCount (bool isInput) const
{
    return (uint32_t) processor->getBusCount (isInput);
}

bool PluginAdapter::getAudioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (info == nullptr || index >= getAudioPortCount (isInput))
        return false;

    auto* bus = processor->getBus (isInput, (int) index);

    if (bus == nullptr)
        return false;

    const auto channels = bus->getNumberOfChannels();

    *info = {};
    info->id = (clap_id) index;
    copyString (info->name, sizeof (info->name), bus->getName());
    info->flags = index == 0 ? (uint32_t) CLAP_AUDIO_PORT_IS_MAIN : 0u;
    info->channel_count = (uint32_t) channels;
    // Never null: hosts read every text without checking, and "" says "no named layout".
    info->port_type = channels == 1 ? CLAP_PORT_MONO : (channels == 2 ? CLAP_PORT_STEREO : "");
    // No input port is paired with this one for in-place processing.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t PluginAdapter::getAudioPortsConfigCount() const
{
    return (uint32_t) portsConfigs.size();
}

bool PluginAdapter::getAudioPortsConfig (uint32_t index, clap_audio_ports_config_t* config) const
{
    if (config == nullptr || index >= portsConfigs.size())
        return false;

    const auto& c = portsConfigs[index];

    *config = {};
    config->id = c.id;
    copyString (config->name, sizeof (config->name), c.name);
    config->input_port_count = 0;
    config->output_port_count = 1;
    config->has_main_input = false;
    config->main_input_channel_count = 0;
    config->main_input_port_type = "";   // no input, but never a null text
    config->has_main_output = true;
    config->main_output_channel_count = (uint32_t) c.channels;
    config->main_output_port_type = c.channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    return true;
}

bool PluginAdapter::selectAudioPortsConfig (clap_id configId)
{
    // activate() has sized scratch and set numOutputChannels for the present layout, so a change
    // has to come before activation.
    if (active)
        return false;

    const auto found = std::find_if (portsConfigs.begin(), portsConfigs.end(),
                                     [configId] (const PortsConfig& c) { return c.id == configId; });

    if (found == portsConfigs.end())
        return false;

    auto layout = processor->getBusesLayout();

    if (layout.outputBuses.isEmpty())
        return false;

    layout.outputBuses.getReference (0) = found->channels == 1 ? juce::AudioChannelSet::mono()
                                                               : juce::AudioChannelSet::stereo();
    // Further buses keep their layout. The processor may still refuse, and its answer is passed
    // on.
    return processor->setBusesLayout (layout);
}

uint32_t PluginAdapter::getNotePortCount (bool isInput) const
{
    return isInput ? (processor->acceptsMidi() ? 1u : 0u) : 0u;
}

bool PluginAdapter::getNotePortInfo (uint32_t index, bool isInput, clap_note_port_info_t* info) const
{
    if (info == nullptr || index >= getNotePortCount (isInput))
        return false;

    *info = {};
    info->id = 0;
    // Both dialects are taken because addMidiEvent() turns CLAP notes into MIDI; MIDI is preferred
    // as it needs no such conversion.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyString (info->name, sizeof (info->name), "MIDI In");
    return true;
}

//==============================================================================
uint32_t PluginAdapter::getParameterCount() const
{
    return (uint32_t) parameters.size();
}

bool PluginAdapter::getParameterInfo (uint32_t index, clap_param_info_t* info) const
{
    if (info == nullptr || index >= getParameterCount())
        return false;

    auto* parameter = parameters.getUnchecked ((int) index);

    *info = {};
    info->id = (clap_id) index;
    info->flags = parameter->isAutomatable() ? (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE : 0u;
    info->cookie = nullptr;
    copyString (info->name, sizeof (info->name), parameter->getName (CLAP_NAME_SIZE - 1));
    copyString (info->module, sizeof (info->module), {});
    // Values cross to the host in JUCE's normalised 0..1 range, the one applyParameterEvent()
    // clamps to. Readable values come as text, through the two conversions below.
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = (double) parameter->getDefaultValue();
    return true;
}

bool PluginAdapter::getParameterValue (clap_id id, double* value) const
{
    if (value == nullptr || id >= getParameterCount())
        return false;

    *value = (double) parameters.getUnchecked ((int) id)->getValue();
    return true;
}

bool PluginAdapter::parameterValueToText (clap_id id, double value, char* display, uint32_t size) const
{
    if (display == nullptr || size == 0 || id >= getParameterCount() || ! std::isfinite (value))
        return false;

    // One less than the buffer, for the terminator. The limit counts characters, and UTF-8 may
    // need several bytes for one, so copyString() makes the final cut.
    const auto text = parameters.getUnchecked ((int) id)->getText ((float) juce::jlimit (0.0, 1.0, value), (int) size - 1);
    copyString (display, size, text);
    return true;
}

bool PluginAdapter::parameterTextToValue (clap_id id, const char* display, double* value) const
{
    if (display == nullptr || value == nullptr || id >= getParameterCount())
        return false;

    const auto v = parameters.getUnchecked ((int) id)->getValueForText (juce::String::fromUTF8 (display));

    // A result that is not finite is refused, while a finite one out of range, such as 1.2,
    // becomes 1.
    if (! std::isfinite (v))
        return false;

    *value = (double) juce::jlimit (0.0f, 1.0f, v);
    return true;
}

void PluginAdapter::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // [active ? audio-thread : main-thread]; apart from a state load, as process() is.
    const juce::ScopedLock sl (processor->getCallbackLock());
    const ScopedThreadSlot flushThread (processThread);
    auto& applyingSlot = active ? applyingOnAudioThread : applyingOnMainThread;

    const auto numEvents = (in != nullptr && in->size != nullptr) ? in->size (in) : 0u;

    // Event times are ignored, since no audio is rendered here: the values take effect at once, in
    // list order.
    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = in->get (in, i);

        if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID
             && header->type == CLAP_EVENT_PARAM_VALUE && header->size >= sizeof (clap_event_param_value_t))
            applyParameterEvent (*reinterpret_cast<const clap_event_param_value_t*> (header), applyingSlot);
    }

    // Sent after the incoming values, so that changes queued while they were applied can go out
    // with this call.
    sendOutgoingEvents (out);
}

//==============================================================================
bool PluginAdapter::guiIsApiSupported (const char* api, bool isFloating) const
{
    return ! isFloating && api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

bool PluginAdapter::guiCreate (const char* api, bool isFloating)
{
    if (! guiIsApiSupported (api, isFloating))
        return false;

    if (editor != nullptr)
        return true;

    ensureTimer();

    editor.reset (processor->createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    // Makes the editor's own size changes reach componentMovedOrResized().
    editor->addComponentListener (this);
    return true;
}

void PluginAdapter::guiDestroy()
{
    if (editor == nullptr)
        return;

    // The listener goes first, so that hiding and removal cannot turn into a resize request to the
    // host.
    editor->removeComponentListener (this);
    editor->setVisible (false);

    if (editor->isOnDesktop())
        editor->removeFromDesktop();

    editor.reset();
}

// With a factor of 1.5, an editor 800 wide is 1200 pixels to the host. The floor of 0.1 matters to
// the callers that divide by the result. Without a peer, as before guiSetParent(), sizes pass
// through unscaled.
double PluginAdapter::guiScale() const
{
    // CLAP's X11 sizes are physical pixels; JUCE's component sizes are logical.
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            return juce::jmax (0.1, peer->getPlatformScaleFactor());

    return 1.0;
}

bool PluginAdapter::guiGetSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;

    const auto scale = guiScale();
    *width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    *height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool PluginAdapter::guiCanResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool PluginAdapter::guiGetResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editor == nullptr || hints == nullptr)
        return false;

    const bool resizable = editor->isResizable();
    auto* constrainer = editor->getConstrainer();
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;

    *hints = {};
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    hints->preserve_aspect_ratio = resizable && ratio > 0.0;

    if (hints->preserve_aspect_ratio)
    {
        // A width-to-height ratio of 1.6 becomes 16000 to 10000, which keeps four decimals in
        // CLAP's integer fields.
        hints->aspect_ratio_width = (uint32_t) juce::jmax (1, juce::roundToInt (ratio * 10000.0));
        hints->aspect_ratio_height = 10000;
    }

    return true;
}

bool PluginAdapter::guiAdjustSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;

    if (! editor->isResizable())
    {
        // The host still learns the size the editor has, though the answer is false.
        guiGetSize (width, height);
        return false;
    }

    const auto scale = guiScale();
    // Converted to logical size, constrained there and converted back, because the constrainer
    // works in component coordinates. The flags passed to checkBounds() say that the bottom and
    // right edges are being dragged, so the top left corner stays in place.
    juce::Rectangle<int> bounds (juce::roundToInt (*width / scale), juce::roundToInt (*height / scale));

    // Within the editor's limits, keeping its fixed aspect ratio if it has one.
    if (auto* constrainer = editor->getConstrainer())
        constrainer->checkBounds (bounds, editor->getLocalBounds(), {}, false, false, true, true);

    *width = (uint32_t) juce::jmax (1, juce::roundToInt (bounds.getWidth() * scale));
    *height = (uint32_t) juce::jmax (1, juce::roundToInt (bounds.getHeight() * scale));
    return true;
}

bool PluginAdapter::guiSetSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    const auto scale = guiScale();
    const auto w = juce::roundToInt (width / scale);
    const auto h = juce::roundToInt (height / scale);

    // Comes before the resizable test: a host that sets the size guiGetSize() gave it succeeds
    // even with a fixed-size editor.
    if (w == editor->getWidth() && h == editor->getHeight())
        return true;

    if (! editor->isResizable())
        return false;

    // setSize() calls componentMovedOrResized() before it returns; the flag keeps that from asking
    // the host for the size it has just set.
    const juce::ScopedValueSetter<bool> fromHost (settingSizeFromHost, true);
    editor->setSize (w, h);
    return true;
}

bool PluginAdapter::guiSetParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || window->api == nullptr
         || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;

    // The host's window becomes the parent of the editor's JUCE peer. From then on guiScale() has
    // a peer to ask, so sizes may differ from those given before.
    editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    return editor->isOnDesktop();
}

bool PluginAdapter::guiShow()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool PluginAdapter::guiHide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

void PluginAdapter::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The editor resized itself: ask the host to follow.
    if (! wasResized || settingSizeFromHost || &component != editor.get())
        return;

    if (hostGui != nullptr && hostGui->request_resize != nullptr)
    {
        // Sent in physical pixels, the unit in which guiSetSize() receives sizes from the host.
        const auto scale = guiScale();
        hostGui->request_resize (host, (uint32_t) juce::roundToInt (component.getWidth() * scale),
                                       (uint32_t) juce::roundToInt (component.getHeight() * scale));
    }
}

//==============================================================================
const void* PluginAdapter::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    // The tables are static because the host may keep the pointers, and they hold no instance
    // data: a function that needs its adapter finds it from the clap_plugin_t passed in. Entries
    // are matched to the CLAP structs by position, so their order must follow the struct's.
    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) { return from (p).getLatency(); }
    };

    static const clap_plugin_tail_t tail {
        [] (const clap_plugin_t* p) { return from (p).getTail(); }
    };

    static const clap_plugin_render_t render {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode) { return from (p).setRenderMode (mode); }
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* s) { return from (p).saveState (s); },
        [] (const clap_plugin_t* p, const clap_istream_t* s) { return from (p).loadState (s); }
    };

    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).getAudioPortCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            return from (p).getAudioPortInfo (index, isInput, info);
        }
    };

    static const clap_plugin_audio_ports_config_t audioPortsConfig {
        [] (const clap_plugin_t* p) { return from (p).getAudioPortsConfigCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
        {
            return from (p).getAudioPortsConfig (index, config);
        },
        [] (const clap_plugin_t* p, clap_id configId) { return from (p).selectAudioPortsConfig (configId); }
    };

    static const clap_plugin_note_ports_t notePorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).getNotePortCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
        {
            return from (p).getNotePortInfo (index, isInput, info);
        }
    };

    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return from (p).getParameterCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return from (p).getParameterInfo (index, info); },
        [] (const clap_plugin_t* p, clap_id paramId, double* value) { return from (p).getParameterValue (paramId, value); },
        [] (const clap_plugin_t* p, clap_id paramId, double value, char* display, uint32_t size)
        {
            return from (p).parameterValueToText (paramId, value, display, size);
        },
        [] (const clap_plugin_t* p, clap_id paramId, const char* display, double* value)
        {
            return from (p).parameterTextToValue (paramId, display, value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            from (p).flushParameters (in, out);
        }
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id timer) { from (p).onTimer (timer); }
    };

    // Nothing of ours goes into the host's menus, and there is nothing to perform.
    static const clap_plugin_context_menu_t contextMenu {
        [] (const clap_plugin_t*, const clap_context_menu_target_t*, const clap_context_menu_builder_t*) { return true; },
        [] (const clap_plugin_t*, const clap_context_menu_target_t*, clap_id) { return false; }
    };

    // Some entries do not forward: set_scale returns false, as the scale comes from the peer;
    // set_transient returns false and suggest_title does nothing, since both concern floating
    // windows, which guiIsApiSupported() refuses.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).guiIsApiSupported (api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = CLAP_WINDOW_API_X11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).guiCreate (api, isFloating); },
        [] (const clap_plugin_t* p) { from (p).guiDestroy(); },
        [] (const clap_plugin_t*, double) { return false; },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return from (p).guiGetSize (w, h); },
        [] (const clap_plugin_t* p) { return from (p).guiCanResize(); },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return from (p).guiGetResizeHints (hints); },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return from (p).guiAdjustSize (w, h); },
        [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return from (p).guiSetSize (w, h); },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return from (p).guiSetParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return from (p).guiShow(); },
        [] (const clap_plugin_t* p) { return from (p).guiHide(); }
    };

    // Compares text, not pointers: the host's copy of an id has its own address.
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_LATENCY))              return &latency;
    if (is (CLAP_EXT_TAIL))                 return &tail;
    if (is (CLAP_EXT_RENDER))               return &render;
    if (is (CLAP_EXT_STATE))                return &state;
    if (is (CLAP_EXT_AUDIO_PORTS))          return &audioPorts;
    // With fewer than two accepted layouts there is nothing to choose, so the extension is
    // withheld.
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))   return portsConfigs.size() > 1 ? &audioPortsConfig : nullptr;
    if (is (CLAP_EXT_NOTE_PORTS))           return &notePorts;
    if (is (CLAP_EXT_PARAMS))               return &params;
    if (is (CLAP_EXT_TIMER_SUPPORT))        return &timerSupport;
    // The draft and the stable id share one table because the layout is the same.
    if (is (CLAP_EXT_CONTEXT_MENU) || is (CLAP_EXT_CONTEXT_MENU_STABLE))  return &contextMenu;
    if (is (CLAP_EXT_GUI))                  return processor->hasEditor() ? &gui : nullptr;

    return nullptr;
}

} // namespace qx41::clapformat

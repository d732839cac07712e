/*
 * Loads CLAP modules and presents each plug-in as a JUCE AudioPluginInstance. A module is opened
 * once and shared; a host context is made next, because the plug-in may call its host from init(),
 * and the instance then takes over both together with the plug-in. Parameter changes wait in
 * per-parameter slots until the next block or flush turns them into events, while values reported
 * by the plug-in come back as output events or rescans. Requests from the plug-in set flags that
 * the message thread works off. Calls that count as audio-thread work are made under a
 * thread-local mark.
 */
#include "ClapPluginInstance.h"

#include "HeadlessHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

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

#include "../../formats/clap/ClapExtraExtensions.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace qx41::host
{

const char* const ClapPluginInstance::formatName = "CLAP";

namespace
{
    //==============================================================================
    /** One loaded .clap module, its entry initialised for as long as it is loaded. */
    class ClapModule
    {
    public:
        static std::shared_ptr<ClapModule> open (const juce::File& file, juce::String& error)
        {
            // The cache holds weak pointers, so a module is unloaded when its last user lets go
            // and a later open loads it again. The lock covers the whole load, so two threads
            // cannot initialise the same path twice.
            static std::mutex cacheMutex;
            static std::map<juce::String, std::weak_ptr<ClapModule>> cache;

            const std::lock_guard<std::mutex> lock (cacheMutex);
            const auto path = file.getFullPathName();

            if (auto existing = cache[path].lock())
                return existing;

            if (! file.existsAsFile())
            {
                error = "no such file: " + path;
                return nullptr;
            }

            // The constructor is private, which rules out make_shared. From here on each failing
            // return destroys the module, and its destructor undoes just the steps that were
            // reached.
            std::shared_ptr<ClapModule> module (new ClapModule (file));

            if (! module->library.open (path))
            {
                // dlerror gives the reason for the last failed load and clears it, so it is read
                // once and kept. It may be null.
                const auto* reason = dlerror();
                error = "cannot load " + path + (reason != nullptr ? ": " + juce::String (reason) : juce::String());
                return nullptr;
            }

            module->entry = static_cast<const clap_plugin_entry_t*> (module->library.getFunction ("clap_entry"));

            if (module->entry == nullptr)
            {
                error = path + " does not export clap_entry";
                return nullptr;
            }

            if (! clap_version_is_compatible (module->entry->clap_version)
                 || module->entry->init == nullptr || module->entry->deinit == nullptr
                 || module->entry->get_factory == nullptr)
            {
                error = path + " has an incompatible CLAP entry (version "
                        + juce::String (module->entry->clap_version.major) + "."
                        + juce::String (module->entry->clap_version.minor) + ")";
                module->entry = nullptr;
                return nullptr;
            }

            // The entry's init() gets the module's path and has to succeed before the factory is
            // asked for. deinit() is owed only after a success, which the initialised flag
            // records.
            if (! module->entry->init (path.toRawUTF8()))
            {
                error = "the CLAP entry of " + path + " failed to initialise";
                module->entry = nullptr;
                return nullptr;
            }

            module->initialised = true;
            module->factory = static_cast<const clap_plugin_factory_t*> (module->entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

            if (module->factory == nullptr || module->factory->get_plugin_count == nullptr
                 || module->factory->get_plugin_descriptor == nullptr || module->factory->create_plugin == nullptr)
            {
                error = path + " has no plug-in factory";
                return nullptr;
            }

            // Only a module that passed all the checks is remembered, so a failed load is tried
            // afresh the next time.
            cache[path] = module;
            return module;
        }

        ~ClapModule()
        {
            // deinit() is code inside the library, so it has to run before the library is closed.
            if (initialised)
                entry->deinit();

            library.close();
        }

        std::vector<const clap_plugin_descriptor_t*> getDescriptors() const
        {
            // Descriptors that are null or have no id are left out, since the id is needed both
            // for creating the plug-in and for its number. The pointers belong to the module, so
            // the caller must keep the module while using them.
            std::vector<const clap_plugin_descriptor_t*> result;
            const auto count = factory->get_plugin_count (factory);

            for (uint32_t i = 0; i < count; ++i)
                if (auto* d = factory->get_plugin_descriptor (factory, i); d != nullptr && d->id != nullptr)
                    result.push_back (d);

            return result;
        }

        const juce::File file;
        const clap_plugin_entry_t* entry = nullptr;
        const clap_plugin_factory_t* factory = nullptr;

    private:
        explicit ClapModule (const juce::File& f) : file (f) {}

        juce::DynamicLibrary library;
        bool initialised = false;
    };

    //==============================================================================
    juce::String safeString (const char* text)
    {
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    bool hasFeature (const clap_plugin_descriptor_t& d, const char* feature)
    {
        // The feature list is an array of strings that ends with a null pointer; a missing list
        // counts as having no features.
        if (d.features != nullptr)
            for (auto** f = d.features; *f != nullptr; ++f)
                if (std::strcmp (*f, feature) == 0)
                    return true;

        return false;
    }

    int uniqueIdFor (const clap_plugin_descriptor_t& d)
    {
        // JUCE identifies a plug-in by an int, CLAP by a string, so the string is hashed. A scan
        // and a later load must use the same hash, because createInstance finds the plug-in by
        // this number alone.
        return safeString (d.id).hashCode();
    }

    juce::AudioChannelSet channelSetFor (uint32_t channels)
    {
        if (channels == 1)  return juce::AudioChannelSet::mono();
        if (channels == 2)  return juce::AudioChannelSet::stereo();

        // Wider ports get plain numbered channels: six channels become six discrete ones, not a
        // surround layout.
        return juce::AudioChannelSet::discreteChannels ((int) channels);
    }

    // Set while this thread acts as the plug-in's audio thread.
    thread_local bool onAudioThread = false;

    // Marks the current thread as the audio thread for one scope, which is what the thread-check
    // extension reports to the plug-in. The earlier value is restored, not simply false, so that
    // an inner scope does not end the mark of an outer one.
    struct ScopedAudioThread
    {
        ScopedAudioThread() : previous (onAudioThread)  { onAudioThread = true; }
        ~ScopedAudioThread()                             { onAudioThread = previous; }

        const bool previous;
    };

    struct PortInfo
    {
        juce::String name;
        uint32_t channels = 0;
        bool isMain = false;
    };

    std::vector<PortInfo> readAudioPorts (const clap_plugin_t* plugin, const clap_plugin_audio_ports_t* ports, bool isInput)
    {
        // A missing extension gives an empty list, and a port that the plug-in does not describe
        // is left out. The result is a snapshot: selecting another ports configuration can change
        // it, so callers read it again.
        std::vector<PortInfo> result;

        if (ports == nullptr || ports->count == nullptr || ports->get == nullptr)
            return result;

        const auto count = ports->count (plugin, isInput);

        for (uint32_t i = 0; i < count; ++i)
        {
            clap_audio_port_info_t info {};

            if (ports->get (plugin, i, isInput, &info))
                result.push_back ({ safeString (info.name), info.channel_count, (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 });
        }

        return result;
    }

    //==============================================================================
    class ClapPluginInstanceImpl;

    /** The clap_host_t of one instance. It exists before the instance (the plug-in's init()
        may already register timers), and the instance attaches itself once it is built. */
    class HostContext final : private juce::AsyncUpdater
    {
    public:
        // The struct stores this object's address in host_data and the plug-in keeps a pointer to
        // the struct, so the context must stay at one address. It is therefore held by unique_ptr
        // and outlives the plug-in.
        HostContext()
        {
            host.clap_version = CLAP_VERSION;
            host.host_data = this;
            host.name = "qx41-host";
            host.vendor = "Veldrimark";
            host.url = "";
            host.version = "1.0";
            host.get_extension = getExtension;
            host.request_restart = [] (const clap_host_t* h) { from (h).requestRestart(); };
            // There is nothing to wake up: processBlock calls process() for each block it accepts,
            // whether or not the plug-in has asked for it.
            host.request_process = [] (const clap_host_t*) {};
            host.request_callback = [] (const clap_host_t* h) { from (h).requestCallback(); };
        }

        ~HostContext() override
        {
            // A pending update or a running timer would call back into a context that is gone, so
            // both end here.
            cancelPendingUpdate();
            timers.clear();
            retiredTimers.clear();
        }

        const clap_host_t* getHost() const noexcept        { return &host; }

        void attach (ClapPluginInstanceImpl* newOwner, const clap_plugin_t* newPlugin) noexcept
        {
            // The timer extension is looked up here, after init(). A timer registered during
            // init() may already be running, but its ticks have no effect until this pointer is
            // set.
            owner = newOwner;
            plugin = newPlugin;
            timerExtension = newPlugin != nullptr
                               ? static_cast<const clap_plugin_timer_support_t*> (newPlugin->get_extension (newPlugin, CLAP_EXT_TIMER_SUPPORT))
                               : nullptr;
        }

        // Called before init(), so that a callback the plug-in requests from inside init() can
        // reach its on_main_thread().
        void setPlugin (const clap_plugin_t* p) noexcept  { plugin = p; }

        /** Stops the timers; the plug-in is about to be destroyed. */
        void stopTimers()
        {
            // The timers are stopped but stay in the map, so the plug-in can still unregister them
            // by id from its destroy(). Clearing the pointer afterwards makes a late tick or
            // callback request do nothing.
            for (auto& t : timers)
                t.second->stopTimer();

            plugin = nullptr;
        }

        void dispatchPendingWork();

        // Restart and flush requests are only recorded here. They may arrive on another thread,
        // and dispatchPendingWork takes them later on the message thread.
        std::atomic<bool> restartRequested { false }, flushRequested { false }, dirty { false };

    private:
        struct HostTimer final : public juce::Timer
        {
            HostTimer (HostContext& c, clap_id i) : context (c), id (i) {}
            void timerCallback() override   { context.timerFired (id); }

            HostContext& context;
            const clap_id id;
        };

        static HostContext& from (const clap_host_t* h) noexcept   { return *static_cast<HostContext*> (h->host_data); }

        static const void* getExtension (const clap_host_t* h, const char* id);

        void requestRestart()
        {
            // The flag is set before the update is triggered, so the handler cannot run and miss
            // it. Several requests before the handler runs end in a single restart.
            restartRequested = true;
            triggerAsyncUpdate();
        }

        void requestCallback()
        {
            callbackRequested = true;
            triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override   { dispatchPendingWork(); }

        bool registerTimer (uint32_t periodMs, clap_id* id)
        {
            // The timer map has no lock, so registration from any thread but the message thread is
            // refused. A null id is refused because the plug-in could not name the timer later.
            if (id == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
                return false;

            retiredTimers.clear();

            // Ids start at 1 and count up, so one that has been unregistered is not handed to the
            // next timer.
            const auto newId = nextTimerId++;
            auto timer = std::make_unique<HostTimer> (*this, newId);
            // A period of 0 is raised to 1 ms.
            timer->startTimer ((int) juce::jmax (1u, periodMs));
            timers[newId] = std::move (timer);
            *id = newId;
            return true;
        }

        bool unregisterTimer (clap_id id)
        {
            const auto found = timers.find (id);

            if (found == timers.end())
                return false;

            // The timer may be the one whose callback is running; it is deleted later.
            found->second->stopTimer();
            retiredTimers.push_back (std::move (found->second));
            timers.erase (found);
            return true;
        }

        void timerFired (clap_id id)
        {
            // Ticks that arrive before attach() or after stopTimers() are dropped by these checks.
            if (plugin != nullptr && timerExtension != nullptr && timerExtension->on_timer != nullptr)
                timerExtension->on_timer (plugin, id);
        }

        clap_host_t host {};
        ClapPluginInstanceImpl* owner = nullptr;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_timer_support_t* timerExtension = nullptr;

        std::atomic<bool> callbackRequested { false };

        std::map<clap_id, std::unique_ptr<HostTimer>> timers;
        std::vector<std::unique_ptr<HostTimer>> retiredTimers;
        clap_id nextTimerId = 1;

        friend class ClapPluginInstanceImpl;
    };

    //==============================================================================
    class ClapParameter final : public juce::HostedAudioProcessorParameter
    {
    public:
        ClapParameter (ClapPluginInstanceImpl& ownerIn, const clap_param_info_t& info, double plainValue)
            : owner (ownerIn),
              id (info.id),
              cookie (info.cookie),
              flags (info.flags),
              minValue (info.min_value),
              maxValue (info.max_value > info.min_value ? info.max_value : info.min_value + 1.0),
              defaultNormalised (toNormalised (info.default_value)),
              name (safeString (info.name)),
              value (toNormalised (plainValue))
        {
        }

        float toNormalised (double plain) const noexcept
        {
            // Plain values outside the range are clamped. With a range of -24 to 12, a plain 0
            // becomes 24 / 36, about 0.667. The divisor is above zero because the constructor
            // replaces a maximum that is not above the minimum by the minimum plus 1. The range
            // members must stay declared before the default and the value, whose initialisers call
            // this function.
            return (float) juce::jlimit (0.0, 1.0, (plain - minValue) / (maxValue - minValue));
        }

        double toPlain (float normalised) const noexcept
        {
            // The reverse of toNormalised, with stepped parameters rounded to a whole value: in a
            // range of 0 to 3, a normalised 0.4 gives 1.2 and is sent as 1.
            auto plain = minValue + (double) juce::jlimit (0.0f, 1.0f, normalised) * (maxValue - minValue);

            if ((flags & CLAP_PARAM_IS_STEPPED) != 0)
                plain = std::round (plain);

            return plain;
        }

        float getValue() const override                 { return value.load(); }
        void setValue (float newValue) override;
        float getDefaultValue() const override          { return defaultNormalised; }
        juce::String getName (int maximumLength) const override     { return name.substring (0, maximumLength); }
        juce::String getLabel() const override          { return {}; }
        juce::String getText (float normalised, int maximumLength) const override;
        float getValueForText (const juce::String& text) const override;
        bool isAutomatable() const override             { return (flags & CLAP_PARAM_IS_AUTOMATABLE) != 0; }
        bool isDiscrete() const override                { return (flags & CLAP_PARAM_IS_STEPPED) != 0; }
        // A stepped parameter counts as a switch when its range spans exactly 1, such as 0 to 1.
        bool isBoolean() const override                 { return isDiscrete() && maxValue - minValue == 1.0; }

        int getNumSteps() const override
        {
            // Both ends count as steps, so a range of 0 to 3 has four. Two is the least reported.
            if (isDiscrete())
                return juce::jmax (2, (int) std::round (maxValue - minValue) + 1);

            return juce::AudioProcessor::getDefaultNumParameterSteps();
        }

        // The id comes from the plug-in's own number and not from the list position, so it stays
        // the same if the plug-in changes the order of its parameters.
        juce::String getParameterID() const override    { return juce::String ((juce::uint32) id); }

        /** A value the plug-in reported (an output event, or a rescan). */
        void setValueFromPlugin (double plain, bool notify)
        {
            // The value is stored directly and not through setValue(), which would queue it and
            // send the plug-in its own change back. With notify off, the value changes without
            // telling the listeners.
            const auto v = toNormalised (plain);
            value = v;

            if (notify)
                sendValueChangedMessageToListeners (v);
        }

        void setName (const juce::String& newName)      { name = newName; }

        ClapPluginInstanceImpl& owner;
        const clap_id id;
        // The plug-in's own pointer, passed back with each value event for this parameter. The
        // host does not look inside it.
        void* const cookie;
        const clap_param_info_flags flags;
        const double minValue, maxValue;
        const float defaultNormalised;

    private:
        juce::String name;
        // Normalised, from 0 to 1. It is atomic because the audio thread may store a reported
        // value while another thread reads or sets it.
        std::atomic<float> value;
    };

    //==============================================================================
    /** Storage for one input event of any type we send. */
    union EventSlot
    {
        // The CLAP event structs in this union begin with their header, so a pointer to this
        // member serves as the event pointer whichever member is filled.
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
        clap_event_param_value_t param;
    };

    /** The host's latest value for one parameter that the plug-in has not been sent yet:
        written by setValue() on any thread, taken by the next block or flush. Only the
        latest value matters, so a burst of changes never overflows or drops the last one. */
    struct PendingParameterChange
    {
        std::atomic<double> plainValue { 0.0 };
        std::atomic<bool> isPending { false };
    };

    //==============================================================================
    /** The host side of a CLAP plug-in's X11 window: an embedding component whose window the
        plug-in's editor is parented to, sized both ways (host resizes, plug-in requests). */
    class ClapEditor final : public juce::AudioProcessorEditor
    {
    public:
        ClapEditor (juce::AudioProcessor& owner, const clap_plugin_t* pluginIn, const clap_plugin_gui_t* guiIn)
            : juce::AudioProcessorEditor (owner), plugin (pluginIn), gui (guiIn)
        {
            // The editor has to be created before its size can be asked for. The default of 400 x
            // 300 stands if creation fails or the plug-in cannot tell its size.
            created = gui->create (plugin, CLAP_WINDOW_API_X11, false);
            uint32_t width = 400, height = 300;

            if (created && gui->get_size != nullptr)
                gui->get_size (plugin, &width, &height);

            addAndMakeVisible (embedded);
            // Setting the size calls resized(); the flag keeps that call from sending the plug-in
            // its own size back.
            const juce::ScopedValueSetter<bool> fromPlugin (sizingFromPlugin, true);
            setSize ((int) width, (int) height);
        }

        ~ClapEditor() override
        {
            // The destructor's body runs before the members are destroyed, so the plug-in removes
            // its window while the embedding window still exists.
            if (created)
                gui->destroy (plugin);
        }

        bool isCreated() const noexcept   { return created; }

        /** The plug-in asked for a new size. */
        bool requestResize (uint32_t width, uint32_t height)
        {
            // The flag holds off the negotiation in resized(), so the plug-in gets set_size()
            // once, with the very size it asked for.
            const juce::ScopedValueSetter<bool> fromPlugin (sizingFromPlugin, true);
            setSize ((int) width, (int) height);
            gui->set_size (plugin, width, height);
            return true;
        }

        void resized() override
        {
            embedded.setBounds (getLocalBounds());

            if (! created || sizingFromPlugin || ! attached)
                return;

            // A size from the host: the plug-in may adjust it to its limits, and the host follows.
            auto width = (uint32_t) getWidth(), height = (uint32_t) getHeight();

            // If the host asks for 500 x 300 and the plug-in adjusts it to 480 x 288, the plug-in
            // is set to 480 x 288 and the component then shrinks to match.
            if (gui->can_resize != nullptr && gui->can_resize (plugin) && gui->adjust_size != nullptr)
                gui->adjust_size (plugin, &width, &height);

            gui->set_size (plugin, width, height);

            if ((int) width != getWidth() || (int) height != getHeight())
            {
                // Without the flag this second setSize() would start another round of negotiation
                // from inside the first.
                const juce::ScopedValueSetter<bool> fromPlugin (sizingFromPlugin, true);
                setSize ((int) width, (int) height);
            }
        }

        void parentHierarchyChanged() override   { attachWhenShowing(); }
        void visibilityChanged() override        { attachWhenShowing(); }

    private:
        void attachWhenShowing()
        {
            // Both component callbacks lead here and may come many times, but the plug-in is given
            // its parent once. If set_parent() fails, attached stays false and the next change
            // tries again.
            if (attached || ! created || ! isShowing())
                return;

            const auto hostWindow = embedded.getHostWindowID();

            // No native window exists yet, so the attempt is left to a later callback.
            if (hostWindow == 0)
                return;

            clap_window_t window {};
            window.api = CLAP_WINDOW_API_X11;
            window.x11 = hostWindow;
            attached = gui->set_parent (plugin, &window);

            if (attached)
                gui->show (plugin);
        }

        const clap_plugin_t* plugin;
        const clap_plugin_gui_t* gui;
        // Letting the plug-in's window size the embedding component keeps JUCE from answering
        // its configure events asynchronously (a message that would outlive the component).
        juce::XEmbedComponent embedded { true, true };
        bool created = false, attached = false, sizingFromPlugin = false;
    };

    //==============================================================================
    class ClapPluginInstanceImpl final : public ClapPluginInstance
    {
    public:
        // The base class needs its buses at once, so the output ports are read by the caller and
        // passed in. From here on this object owns the plug-in and destroys it.
        ClapPluginInstanceImpl (const std::vector<PortInfo>& outputs,
                                std::shared_ptr<ClapModule> moduleIn,
                                std::unique_ptr<HostContext> contextIn,
                                const clap_plugin_t* pluginIn)
            : ClapPluginInstance (busesFor (outputs)),
              module (std::move (moduleIn)),
              context (std::move (contextIn)),
              plugin (pluginIn)
        {
            // An extension the plug-in lacks leaves its pointer null, so each later use checks the
            // pointer and the function it needs before calling.
            auto ext = [this] (const char* id) { return plugin->get_extension != nullptr ? plugin->get_extension (plugin, id) : nullptr; };

            audioPorts = static_cast<const clap_plugin_audio_ports_t*> (ext (CLAP_EXT_AUDIO_PORTS));
            audioPortsConfig = static_cast<const clap_plugin_audio_ports_config_t*> (ext (CLAP_EXT_AUDIO_PORTS_CONFIG));
            notePorts = static_cast<const clap_plugin_note_ports_t*> (ext (CLAP_EXT_NOTE_PORTS));
            params = static_cast<const clap_plugin_params_t*> (ext (CLAP_EXT_PARAMS));
            state = static_cast<const clap_plugin_state_t*> (ext (CLAP_EXT_STATE));
            latency = static_cast<const clap_plugin_latency_t*> (ext (CLAP_EXT_LATENCY));
            tail = static_cast<const clap_plugin_tail_t*> (ext (CLAP_EXT_TAIL));
            render = static_cast<const clap_plugin_render_t*> (ext (CLAP_EXT_RENDER));
            gui = static_cast<const clap_plugin_gui_t*> (ext (CLAP_EXT_GUI));

            // From here on the context can pass the plug-in's requests to this instance, and it
            // has the timer extension.
            context->attach (this, plugin);

            readNotePorts();
            readPortsConfigs();
            createParameters();
            inputPorts = readAudioPorts (plugin, audioPorts, true);

            if (latency != nullptr && latency->get != nullptr)
                setLatencySamples ((int) latency->get (plugin));
        }

        ~ClapPluginInstanceImpl() override
        {
            // The order matters. The plug-in is stopped and deactivated first, then its timers,
            // then it is destroyed. Its host struct lives in the context and its code in the
            // module, so these two go last, in that order.
            releaseResources();

            context->stopTimers();
            plugin->destroy (plugin);
            plugin = nullptr;
            context.reset();
            module.reset();
        }

        //==============================================================================
        const clap_plugin* getClapPlugin() const noexcept override  { return plugin; }
        juce::String getClapId() const override                     { return safeString (plugin->desc->id); }

        void dispatchPendingHostWork() override
        {
            if (context != nullptr)
                context->dispatchPendingWork();
        }

        //==============================================================================
        const juce::String getName() const override                 { return safeString (plugin->desc->name); }

        void fillInPluginDescription (juce::PluginDescription& d) const override
        {
            const auto& desc = *plugin->desc;

            d.name = safeString (desc.name);
            // A missing or empty description is replaced by the name.
            d.descriptiveName = desc.description != nullptr && *desc.description != 0 ? safeString (desc.description) : d.name;
            d.pluginFormatName = formatName;
            d.category = hasFeature (desc, CLAP_PLUGIN_FEATURE_INSTRUMENT) ? "Instrument" : "Effect";
            d.manufacturerName = safeString (desc.vendor);
            d.version = safeString (desc.version);
            d.fileOrIdentifier = module->file.getFullPathName();
            d.lastFileModTime = module->file.getLastModificationTime();
            d.lastInfoUpdateTime = juce::Time::getCurrentTime();
            // This has to be the number that findClapPluginTypes gives the same descriptor, or
            // createInstance would not find the plug-in from this description.
            d.uniqueId = uniqueIdFor (desc);
            d.deprecatedUid = d.uniqueId;
            d.isInstrument = hasFeature (desc, CLAP_PLUGIN_FEATURE_INSTRUMENT);
            d.numInputChannels = getTotalNumInputChannels();
            d.numOutputChannels = getTotalNumOutputChannels();
            d.hasSharedContainer = false;
            d.hasARAExtension = false;
        }

        double getTailLengthSeconds() const override
        {
            // Without a sample rate a length in samples cannot be turned into seconds, so the tail
            // is reported as 0.
            if (tail == nullptr || tail->get == nullptr || getSampleRate() <= 0.0)
                return 0.0;

            const auto samples = tail->get (plugin);

            // CLAP treats a tail of INT32_MAX samples or more as endless. Below that, 96000
            // samples at 48000 Hz give 2 seconds.
            if (samples >= (uint32_t) std::numeric_limits<int32_t>::max())
                return std::numeric_limits<double>::infinity();

            return samples / getSampleRate();
        }

        bool acceptsMidi() const override       { return numNoteInputs > 0; }
        bool producesMidi() const override      { return numNoteOutputs > 0; }
        bool isMidiEffect() const override      { return false; }

        bool hasEditor() const override
        {
            return gui != nullptr && gui->is_api_supported != nullptr
                && gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false);
        }

        juce::AudioProcessorEditor* createEditor() override
        {
            // This check also makes sure that gui is not null, which the editor's constructor
            // relies on.
            if (! hasEditor())
                return nullptr;

            auto editor = std::make_unique<ClapEditor> (*this, plugin, gui);
            // When the plug-in could not create its window, the component is deleted here and the
            // caller gets null. Otherwise the ownership passes to the caller.
            return editor->isCreated() ? editor.release() : nullptr;
        }

        /** The plug-in asked its host window for a new size. */
        bool requestEditorResize (uint32_t width, uint32_t height)
        {
            // Only an editor that is open now can be resized; without one the plug-in is told that
            // the request failed.
            if (auto* editor = dynamic_cast<ClapEditor*> (getActiveEditor()))
                return editor->requestResize (width, height);

            return false;
        }

        int getNumPrograms() override                           { return 1; }
        int getCurrentProgram() override                        { return 0; }
        void setCurrentProgram (int) override                   {}
        const juce::String getProgramName (int) override        { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        void setNonRealtime (bool isNonRealtime) noexcept override
        {
            juce::AudioPluginInstance::setNonRealtime (isNonRealtime);

            if (render != nullptr && render->set != nullptr)
                render->set (plugin, isNonRealtime ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
        }

        //==============================================================================
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            // The instance declares output buses only, so a layout with any input bus is refused.
            if (! layouts.inputBuses.isEmpty())
                return false;

            // Read afresh, because an earlier change of configuration may have altered the channel
            // counts.
            const auto outputs = readAudioPorts (plugin, audioPorts, false);

            if ((size_t) layouts.outputBuses.size() != outputs.size())
                return false;

            for (int i = 0; i < layouts.outputBuses.size(); ++i)
            {
                const auto& set = layouts.outputBuses.getReference (i);

                // The main bus may take any channel count that one of the configurations offers;
                // the other buses must match their port exactly. With configurations for 1 and 2
                // channels, a mono main bus is accepted beside a stereo port, but a mono bus on
                // that stereo port is not.
                if (i == 0 && ! set.isDisabled() && findConfigFor ((uint32_t) set.size()) != nullptr)
                    continue;

                if (set != channelSetFor (outputs[(size_t) i].channels))
                    return false;
            }

            return true;
        }

        void processorLayoutsChanged() override
        {
            if (getBusCount (false) == 0)
                return;

            const auto wanted = (uint32_t) getChannelCountOfBus (false, 0);
            const auto outputs = readAudioPorts (plugin, audioPorts, false);

            // If the main port already has the wanted width, the plug-in is left running
            // undisturbed.
            if (outputs.empty() || outputs[0].channels == wanted)
                return;

            if (auto* config = findConfigFor (wanted); config != nullptr && audioPortsConfig->select != nullptr)
            {
                // CLAP allows the selection only while the plug-in is inactive. The state is noted
                // first, because releaseResources clears it.
                const bool wasActive = active;
                releaseResources();

                if (! audioPortsConfig->select (plugin, config->id))
                {
                    DBG ("CLAP: " << getName() << " refused its audio ports configuration " << (int) config->id);
                }

                // The restart happens even after a refusal, so an active plug-in does not stay
                // silent. prepareToPlay reads the ports again and sizes the buffers for what the
                // plug-in really has.
                if (wasActive && lastSampleRate > 0.0)
                    prepareToPlay (lastSampleRate, lastBlockSize);
            }
        }

        //==============================================================================
        void prepareToPlay (double sampleRate, int maximumBlockSize) override
        {
            // A running plug-in is deactivated first, so this function can be called again at any
            // time to apply a new rate or to restart. It runs before the argument check, so
            // invalid values leave the plug-in inactive.
            releaseResources();

            if (sampleRate <= 0.0 || maximumBlockSize <= 0)
                return;

            setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
            lastSampleRate = sampleRate;
            lastBlockSize = maximumBlockSize;

            // The plug-in's ports as they are now, for the buffers handed to process().
            outputPorts = readAudioPorts (plugin, audioPorts, false);
            inputPorts = readAudioPorts (plugin, audioPorts, true);

            uint32_t totalChannels = 0;

            for (auto& p : outputPorts)  totalChannels += p.channels;
            for (auto& p : inputPorts)   totalChannels += p.channels;

            // There is room for each input and output channel at once, the worst case in which
            // none can use the caller's buffer. At least one channel is kept so that there is a
            // last channel for the clamp in processBlock.
            scratch.setSize ((int) juce::jmax (1u, totalChannels), maximumBlockSize);
            channelPointers.assign (totalChannels, nullptr);
            outputBuffers.assign (outputPorts.size(), clap_audio_buffer_t {});
            inputBuffers.assign (inputPorts.size(), clap_audio_buffer_t {});

            // The event storage gets its full size here, so that filling it during a block needs
            // no allocation.
            eventSlots.assign (eventCapacity, EventSlot {});
            eventPointers.assign (eventCapacity, nullptr);

            // The plug-in is promised blocks of 1 to maximumBlockSize frames. processBlock keeps
            // that promise by refusing longer ones.
            if (! plugin->activate (plugin, sampleRate, 1, (uint32_t) maximumBlockSize))
            {
                DBG ("CLAP: " << getName() << " failed to activate");
                return;
            }

            active = true;

            // Read again after activation, since the latency may depend on the sample rate.
            if (latency != nullptr && latency->get != nullptr)
                setLatencySamples ((int) latency->get (plugin));

            // start_processing() belongs to the audio thread in CLAP, while the activation above
            // belongs to the main thread, so the mark begins only here. If the plug-in refuses, it
            // stays active but processBlock gives silence.
            const ScopedAudioThread audioThread;
            processing = plugin->start_processing == nullptr || plugin->start_processing (plugin);
        }

        void releaseResources() override
        {
            if (! active)
                return;

            if (processing && plugin->stop_processing != nullptr)
            {
                // The mark ends with this block, because deactivate() below is a main-thread call
                // again.
                const ScopedAudioThread audioThread;
                plugin->stop_processing (plugin);
            }

            processing = false;
            plugin->deactivate (plugin);
            active = false;

            // Changes made while active and not yet delivered go out now.
            flushParameterChanges();
        }

        void reset() override
        {
            // An inactive plug-in is not reset, since CLAP allows this call only while it is
            // active.
            if (active && plugin->reset != nullptr)
            {
                const ScopedAudioThread audioThread;
                plugin->reset (plugin);
            }
        }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            const auto numFrames = buffer.getNumSamples();

            // A longer block than announced would run past the scratch buffer and break the limit
            // given to activate(). In all these cases the output is silence and the events are
            // dropped.
            if (! active || ! processing || numFrames <= 0 || numFrames > lastBlockSize)
            {
                buffer.clear();
                midi.clear();
                return;
            }

            const ScopedAudioThread audioThread;

            numEvents = 0;
            // Parameter changes go first because they carry time 0 and the event list has to be in
            // time order. They also get their slots before the MIDI events do.
            addPendingParameterChanges();
            addMidiEvents (midi, (uint32_t) numFrames);

            // Audio: the plug-in's outputs write straight into the buffer; anything the
            // buffer lacks (and every input) is scratch. The buffer is cleared before its
            // channels are handed out, so that it is not marked as silent afterwards.
            buffer.clear();
            scratch.clear();
            int scratchChannel = 0;
            size_t pointer = 0;

            // Each call hands out the next channel of the scratch buffer. The clamp to the last
            // one keeps the index inside the buffer.
            auto nextScratch = [&]
            {
                return scratch.getWritePointer (juce::jmin (scratchChannel++, scratch.getNumChannels() - 1));
            };

            for (size_t port = 0; port < inputPorts.size(); ++port)
            {
                auto& b = inputBuffers[port];
                b = {};
                // The ports share one flat pointer list, each using its own stretch of it. With a
                // stereo input and a stereo output, the input takes entries 0 and 1 and the output
                // 2 and 3. The list must not be resized while these addresses are in use.
                b.data32 = channelPointers.data() + pointer;
                b.channel_count = inputPorts[port].channels;

                for (uint32_t ch = 0; ch < inputPorts[port].channels; ++ch)
                    channelPointers[pointer++] = nextScratch();
            }

            for (size_t port = 0; port < outputPorts.size(); ++port)
            {
                auto& b = outputBuffers[port];
                b = {};
                b.data32 = channelPointers.data() + pointer;
                b.channel_count = outputPorts[port].channels;

                for (uint32_t ch = 0; ch < outputPorts[port].channels; ++ch)
                {
                    // A port without a matching JUCE bus gets -1, so its channels go to scratch
                    // and are not heard.
                    const auto index = port < (size_t) getBusCount (false)
                                         ? getChannelIndexInProcessBlockBuffer (false, (int) port, (int) ch) : -1;

                    channelPointers[pointer++] = (index >= 0 && index < buffer.getNumChannels()) ? buffer.getWritePointer (index)
                                                                                                 : nextScratch();
                }
            }

            // The struct sits on the stack, which is enough because process() has returned before
            // it goes away. Without a play head position the plug-in gets a null transport.
            clap_event_transport_t transport {};
            const bool hasTransport = fillTransport (transport);

            const clap_input_events_t inEvents { this, inputEventCount, inputEventGet };
            const clap_output_events_t outEvents { this, outputEventPush };

            clap_process_t process {};
            process.steady_time = steadyTime;
            process.frames_count = (uint32_t) numFrames;
            process.transport = hasTransport ? &transport : nullptr;
            process.audio_inputs = inputBuffers.data();
            process.audio_outputs = outputBuffers.data();
            process.audio_inputs_count = (uint32_t) inputBuffers.size();
            process.audio_outputs_count = (uint32_t) outputBuffers.size();
            process.in_events = &inEvents;
            process.out_events = &outEvents;

            // After an error the output may be half written, so it is silenced as a whole.
            if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
                buffer.clear();

            // Only blocks that reached the plug-in are counted, and a restart does not set the
            // count back.
            steadyTime += numFrames;
            // The events are cleared only now, because system exclusive events point into this
            // buffer while process() runs.
            midi.clear();
        }

        using juce::AudioPluginInstance::processBlock;

        //==============================================================================
        void getStateInformation (juce::MemoryBlock& destData) override
        {
            destData.reset();

            if (state == nullptr || state->save == nullptr)
                return;

            // The state holds what the host has set, including changes no block has carried yet.
            deliverPendingParameterChanges();

            bool saved = false;

            {
                // The stream may give the block spare room while it grows and trims it to the
                // written size when destroyed. This inner scope therefore has to end before the
                // block is used.
                juce::MemoryOutputStream out (destData, false);

                // The lambda captures nothing, so it can serve as a C function pointer; the stream
                // reaches it through ctx. A failed write is reported as -1.
                const clap_ostream_t stream { &out, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                {
                    auto& o = *static_cast<juce::MemoryOutputStream*> (s->ctx);
                    return o.write (data, (size_t) size) ? (int64_t) size : -1;
                } };

                saved = state->save (plugin, &stream);
            }

            // A failed save leaves nothing rather than a partial state.
            if (! saved)
                destData.reset();
        }

        void setStateInformation (const void* data, int sizeInBytes) override
        {
            if (state == nullptr || state->load == nullptr || data == nullptr || sizeInBytes <= 0)
                return;

            // Changes the host made before the load go first, so that the loaded values win
            // instead of arriving with the next block and overwriting them.
            deliverPendingParameterChanges();

            // The stream reads the caller's memory without copying it, which is enough because
            // load() finishes before this function returns.
            juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);

            const clap_istream_t stream { &in, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
            {
                auto& i = *static_cast<juce::MemoryInputStream*> (s->ctx);
                // A single read is limited to 1,048,576 bytes so that the 64-bit size fits into an
                // int. A plug-in that asks for more gets a short read and calls again for the
                // rest.
                return (int64_t) i.read (buffer, (int) juce::jmin<uint64_t> (size, 1u << 20));
            } };

            if (! state->load (plugin, &stream))
            {
                DBG ("CLAP: " << getName() << " rejected a state of " << sizeInBytes << " bytes");
            }

            // This also runs after a rejected state, so the parameters show what the plug-in
            // really holds. Listeners hear only of values that differ.
            refreshParameterValues (true);
        }

        //==============================================================================
        // Called by the parameters and the host context.
        void queueParameterChange (ClapParameter& parameter, double plainValue)
        {
            // Parameters are added to JUCE and to the local list in the same order, so this index
            // fits both. An index of -1 becomes a huge unsigned number and is turned away by the
            // check below.
            const auto index = (size_t) parameter.getParameterIndex();

            if (index >= pending.size())
                return;

            // The value is written before its flag, and the flag before the common one. The reader
            // goes the other way, so a change made while it reads is either taken now or still
            // flagged for the next time.
            pending[index].plainValue.store (plainValue);
            pending[index].isPending.store (true);
            anyPending.store (true);

            // While not active the change is flushed straight away (on the main thread);
            // otherwise it goes with the next block.
            if (! active && juce::MessageManager::existsAndIsCurrentThread())
                flushParameterChanges();
        }

        juce::String valueToText (const ClapParameter& parameter, double plainValue, int maximumLength) const
        {
            // Without an answer from the plug-in the number itself is shown with two decimals, 0.5
            // as 0.50.
            if (params == nullptr || params->value_to_text == nullptr)
                return juce::String (plainValue, 2);

            char text[CLAP_NAME_SIZE] = {};

            if (! params->value_to_text (plugin, parameter.id, plainValue, text, sizeof (text)))
                return juce::String (plainValue, 2);

            return safeString (text).substring (0, maximumLength);
        }

        std::optional<double> textToValue (const ClapParameter& parameter, const juce::String& text) const
        {
            double plain = 0.0;

            // No result means that the plug-in could not read the text, and the parameter then
            // keeps its current value.
            if (params != nullptr && params->text_to_value != nullptr
                 && params->text_to_value (plugin, parameter.id, text.toRawUTF8(), &plain))
                return plain;

            return {};
        }

        /** Flushes queued parameter changes through params.flush() while the plug-in is not
            processing. [main thread, inactive] */
        void flushParameterChanges()
        {
            // While the plug-in is active the changes stay queued for the next block.
            if (active)
                return;

            flushWithPendingChanges();
        }

        /** Sends the changes that no block has carried yet, whether or not the plug-in is
            active. While active, flush() counts as audio-thread work: the callback lock keeps
            it apart from processBlock(). [main thread] */
        void deliverPendingParameterChanges()
        {
            if (! anyPending.load())
                return;

            if (! active)
            {
                flushWithPendingChanges();
                return;
            }

            // This keeps the two apart only if the caller of processBlock() holds the same lock
            // during the call.
            const juce::ScopedLock sl (getCallbackLock());
            const ScopedAudioThread audioThread;
            flushWithPendingChanges();
        }

        void flushWithPendingChanges()
        {
            if (params == nullptr || params->flush == nullptr)
                return;

            // The event list is shared with processBlock(), so a flush must not run at the same
            // time as a block.
            numEvents = 0;

            // A flush can come before the first prepareToPlay, when no event storage exists yet.
            if (eventSlots.empty())
            {
                eventSlots.assign (eventCapacity, EventSlot {});
                eventPointers.assign (eventCapacity, nullptr);
            }

            addPendingParameterChanges();

            const clap_input_events_t inEvents { this, inputEventCount, inputEventGet };
            const clap_output_events_t outEvents { this, outputEventPush };
            // The plug-in may report values during this call; they arrive through outputEventPush
            // before it returns.
            params->flush (plugin, &inEvents, &outEvents);
            numEvents = 0;
        }

        void refreshParameterValues (bool notify)
        {
            if (params == nullptr || params->get_value == nullptr)
                return;

            for (auto* p : clapParameters)
            {
                double plain = 0.0;

                if (params->get_value (plugin, p->id, &plain))
                {
                    // The old value is read before it is overwritten. Both sides went through the
                    // same conversion for a reported value, so an exact comparison finds the real
                    // changes and listeners are spared the rest.
                    const auto before = p->getValue();
                    p->setValueFromPlugin (plain, notify && p->toNormalised (plain) != before);
                }
            }
        }

        void refreshParameterInfo()
        {
            if (params == nullptr || params->get_info == nullptr)
                return;

            for (uint32_t i = 0; i < (uint32_t) clapParameters.size(); ++i)
            {
                clap_param_info_t info {};

                // Only the name is taken over; range and flags are fixed when the parameter is
                // made. The parameter is found by id, since the plug-in's index may differ from
                // the position in the local list.
                if (params->get_info (plugin, i, &info))
                    if (auto* p = findParameter (info.id))
                        p->setName (safeString (info.name));
            }
        }

        void handleRestartRequest()
        {
            // prepareToPlay deactivates and activates again with the same settings. An inactive
            // plug-in needs nothing, as its next activation reads everything anew.
            if (active && lastSampleRate > 0.0)
                prepareToPlay (lastSampleRate, lastBlockSize);
        }

        void latencyChanged()
        {
            if (latency != nullptr && latency->get != nullptr)
                setLatencySamples ((int) latency->get (plugin));
        }

        void markDirty()
        {
            context->dirty = true;
            updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        }

        bool isActive() const noexcept                  { return active; }

    private:
        struct PortsConfig
        {
            clap_id id;
            uint32_t mainOutputChannels;
        };

        // The JUCE buses mirror the plug-in's output ports.
        static BusesProperties busesFor (const std::vector<PortInfo>& outputs)
        {
            BusesProperties buses;

            for (auto& port : outputs)
                buses = buses.withOutput (port.name.isNotEmpty() ? port.name : juce::String ("Output"),
                                          channelSetFor (port.channels), true);

            return buses;
        }

        // Parameter changes and MIDI events of one block share these slots. When they run out,
        // parameter changes wait for the next block, but the remaining MIDI events are dropped.
        static constexpr size_t eventCapacity = 4096;

        //==============================================================================
        void readNotePorts()
        {
            if (notePorts == nullptr || notePorts->count == nullptr || notePorts->get == nullptr)
                return;

            numNoteInputs = notePorts->count (plugin, true);
            numNoteOutputs = notePorts->count (plugin, false);

            // The first input port alone decides how notes are sent: as CLAP note events if it
            // supports that dialect, otherwise as raw MIDI.
            clap_note_port_info_t info {};

            if (numNoteInputs > 0 && notePorts->get (plugin, 0, true, &info))
                sendNoteEvents = (info.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0;
        }

        void readPortsConfigs()
        {
            if (audioPortsConfig == nullptr || audioPortsConfig->count == nullptr || audioPortsConfig->get == nullptr)
                return;

            const auto numOutputPorts = (uint32_t) readAudioPorts (plugin, audioPorts, false).size();
            const auto count = audioPortsConfig->count (plugin);

            for (uint32_t i = 0; i < count; ++i)
            {
                clap_audio_ports_config_t config {};

                // Only configurations that keep the ports as they are, bar the main output's
                // channel count, map onto a JUCE layout change.
                if (audioPortsConfig->get (plugin, i, &config) && config.has_main_output && ! config.has_main_input
                     && config.input_port_count == 0 && config.output_port_count == numOutputPorts)
                    portsConfigs.push_back ({ config.id, config.main_output_channel_count });
            }
        }

        const PortsConfig* findConfigFor (uint32_t mainOutputChannels) const
        {
            // If several configurations have the same channel count, the first in the plug-in's
            // order is used. The pointer leads into the member list, which is filled only during
            // construction.
            for (auto& c : portsConfigs)
                if (c.mainOutputChannels == mainOutputChannels)
                    return &c;

            return nullptr;
        }

        void createParameters()
        {
            if (params == nullptr || params->count == nullptr || params->get_info == nullptr)
                return;

            const auto count = params->count (plugin);

            for (uint32_t i = 0; i < count; ++i)
            {
                clap_param_info_t info {};

                // A parameter without an answer is skipped, so later ones move up and their
                // position no longer equals the plug-in's index.
                if (! params->get_info (plugin, i, &info))
                    continue;

                // The plug-in's current value is preferred; the default stands in when it offers
                // no way to ask.
                double plain = info.default_value;

                if (params->get_value != nullptr)
                    params->get_value (plugin, info.id, &plain);

                auto parameter = std::make_unique<ClapParameter> (*this, info, plain);
                // The plain pointer is kept for quick access by index, while the ownership goes to
                // the base class on the next line.
                clapParameters.push_back (parameter.get());
                addHostedParameter (std::move (parameter));
            }

            // Atomics can be neither copied nor moved, so the list cannot grow element by element.
            // It is built at its final size and its storage is taken over as a whole.
            pending = std::vector<PendingParameterChange> (clapParameters.size());
        }

        ClapParameter* findParameter (clap_id id) const
        {
            // Ids are usually the indices; otherwise search.
            if (id < (clap_id) clapParameters.size() && clapParameters[id]->id == id)
                return clapParameters[id];

            for (auto* p : clapParameters)
                if (p->id == id)
                    return p;

            return nullptr;
        }

        //==============================================================================
        EventSlot* nextEventSlot()
        {
            // The limit is the storage already allocated; null tells the caller that the list is
            // full.
            if (numEvents >= eventSlots.size())
                return nullptr;

            auto* slot = &eventSlots[numEvents];
            // The pointer can be stored before the event is filled in, because the slot keeps its
            // address.
            eventPointers[numEvents] = &slot->header;
            ++numEvents;
            return slot;
        }

        void addPendingParameterChanges()
        {
            // The common flag is cleared before the slots are looked at, so a change that arrives
            // during the scan raises it again and leads to another scan.
            if (! anyPending.exchange (false))
                return;

            for (size_t i = 0; i < pending.size(); ++i)
            {
                // The slot's flag is cleared before its value is read further down. A newer value
                // stored in between is sent now and once more later, but it is not lost.
                if (! pending[i].isPending.exchange (false))
                    continue;

                auto* slot = nextEventSlot();

                if (slot == nullptr)
                {
                    // No room in this block: the change waits for the next one.
                    pending[i].isPending.store (true);
                    anyPending.store (true);
                    continue;
                }

                const auto* parameter = clapParameters[i];
                auto& e = slot->param;
                e = {};
                // The time is 0, so the change applies from the first frame of the block.
                e.header = { sizeof (clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                e.param_id = parameter->id;
                e.cookie = parameter->cookie;
                // In CLAP, -1 stands for any note, port, channel or key, so the change applies to
                // the whole plug-in.
                e.note_id = -1;
                e.port_index = -1;
                e.channel = -1;
                e.key = -1;
                e.value = pending[i].plainValue.load();
            }
        }

        void addMidiEvents (const juce::MidiBuffer& midi, uint32_t numFrames)
        {
            for (const auto metadata : midi)
            {
                const auto* data = metadata.data;
                const auto size = metadata.numBytes;

                if (size <= 0)
                    continue;

                // Positions outside the block are moved to its edge: in a block of 128 frames,
                // position 130 becomes 127. This needs at least one frame, which processBlock has
                // checked.
                const auto time = (uint32_t) juce::jlimit (0, (int) numFrames - 1, metadata.samplePosition);
                const auto status = data[0];
                const auto kind = status & 0xf0;

                // Short or damaged note messages fail the size check and go on as raw MIDI.
                if (sendNoteEvents && size >= 3 && (kind == 0x90 || kind == 0x80))
                {
                    auto* slot = nextEventSlot();

                    if (slot == nullptr)
                        return;

                    // In MIDI a note-on with velocity 0 means note-off. The bytes 0x93, 60, 100
                    // become a note-on for channel 3, key 60, with velocity 100 / 127, about
                    // 0.787.
                    const bool isOn = kind == 0x90 && data[2] > 0;
                    auto& e = slot->note;
                    e = {};
                    e.header = { sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID,
                                 (uint16_t) (isOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
                    e.note_id = -1;
                    e.port_index = 0;
                    e.channel = (int16_t) (status & 0x0f);
                    e.key = (int16_t) (data[1] & 0x7f);
                    e.velocity = (double) (data[2] & 0x7f) / 127.0;
                    continue;
                }

                auto* slot = nextEventSlot();

                if (slot == nullptr)
                    return;

                if (status == 0xf0)
                {
                    auto& e = slot->sysex;
                    e = {};
                    e.header = { sizeof (clap_event_midi_sysex_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0 };
                    e.port_index = 0;
                    // The bytes are not copied. The event points into the MIDI buffer, which must
                    // stay unchanged until process() has returned.
                    e.buffer = data;
                    e.size = (uint32_t) size;
                    continue;
                }

                auto& e = slot->midi;
                e = {};
                e.header = { sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
                e.port_index = 0;

                // Messages of one or two bytes leave the remaining bytes at zero, so a program
                // change ends with a zero third byte.
                for (int i = 0; i < juce::jmin (3, size); ++i)
                    e.data[i] = data[i];
            }
        }

        bool fillTransport (clap_event_transport_t& t) const
        {
            auto* playHead = getPlayHead();

            if (playHead == nullptr)
                return false;

            const auto position = playHead->getPosition();

            if (! position.hasValue())
                return false;

            t = {};
            t.header = { sizeof (clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };

            // A plug-in may read a field only if its flag is set, so each field is filled together
            // with its flag and missing data leaves both at zero.
            if (auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
            {
                t.flags |= CLAP_TRANSPORT_HAS_TEMPO;
                t.tempo = *bpm;
            }

            auto signature = position->getTimeSignature();

            if (signature.hasValue() && signature->numerator > 0 && signature->denominator > 0)
            {
                t.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
                t.tsig_num = (uint16_t) signature->numerator;
                t.tsig_denom = (uint16_t) signature->denominator;
            }

            if (auto ppq = position->getPpqPosition(); ppq.hasValue())
            {
                t.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
                // CLAP stores beats as fixed-point integers, so a position of 1.5 becomes one and
                // a half times the factor, rounded to the nearest whole number.
                t.song_pos_beats = (clap_beattime) std::llround (*ppq * (double) CLAP_BEATTIME_FACTOR);

                // The length is in quarter notes, as the position is: 6/8 gives 4 * 6 / 8 = 3.
                // Without a time signature the bar is taken as 4.
                const auto barLength = signature.hasValue() && signature->denominator > 0
                                         ? 4.0 * signature->numerator / signature->denominator : 4.0;
                // If the host does not give the start of the bar, it is worked out from the
                // position. At 7.5 with bars of 3, floor (2.5) * 3 gives 6, and the bar number
                // below becomes 2, counting from 0.
                const auto barStart = position->getPpqPositionOfLastBarStart().orFallback (std::floor (*ppq / barLength) * barLength);

                t.bar_start = (clap_beattime) std::llround (barStart * (double) CLAP_BEATTIME_FACTOR);
                t.bar_number = (int32_t) position->getBarCount().orFallback ((int64_t) std::floor (barStart / barLength));

                if (auto loop = position->getLoopPoints(); loop.hasValue())
                {
                    t.loop_start_beats = (clap_beattime) std::llround (loop->ppqStart * (double) CLAP_BEATTIME_FACTOR);
                    t.loop_end_beats = (clap_beattime) std::llround (loop->ppqEnd * (double) CLAP_BEATTIME_FACTOR);
                }
            }

            auto seconds = position->getTimeInSeconds();

            // A host that gives only samples still gets a seconds timeline: 96000 samples at 48000
            // Hz become 2 seconds.
            if (! seconds.hasValue())
                if (auto samples = position->getTimeInSamples(); samples.hasValue() && getSampleRate() > 0.0)
                    seconds = (double) *samples / getSampleRate();

            if (seconds.hasValue())
            {
                t.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
                t.song_pos_seconds = (clap_sectime) std::llround (*seconds * (double) CLAP_SECTIME_FACTOR);
            }

            if (position->getIsPlaying())    t.flags |= CLAP_TRANSPORT_IS_PLAYING;
            if (position->getIsRecording())  t.flags |= CLAP_TRANSPORT_IS_RECORDING;
            if (position->getIsLooping())    t.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;

            return true;
        }

        static uint32_t inputEventCount (const clap_input_events_t* list)
        {
            // A plain C callback, so the instance comes in through ctx. The count stays fixed
            // while the plug-in reads the list.
            return (uint32_t) static_cast<const ClapPluginInstanceImpl*> (list->ctx)->numEvents;
        }

        static const clap_event_header_t* inputEventGet (const clap_input_events_t* list, uint32_t index)
        {
            auto& self = *static_cast<const ClapPluginInstanceImpl*> (list->ctx);
            // An index past the end gives null, so stale entries from an earlier, fuller block are
            // not handed out.
            return index < self.numEvents ? self.eventPointers[index] : nullptr;
        }

        static bool outputEventPush (const clap_output_events_t* list, const clap_event_header_t* event)
        {
            if (event == nullptr)
                return false;

            // The event is handled at once, inside the plug-in's process() or flush(), so the
            // plug-in's memory need not outlive the call. Events that are ignored still count as
            // accepted.
            static_cast<ClapPluginInstanceImpl*> (list->ctx)->handleOutputEvent (*event);
            return true;
        }

        void handleOutputEvent (const clap_event_header_t& event)
        {
            // Type numbers have a meaning only within their event space, so events from other
            // spaces are not looked at.
            if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
                return;

            // The size is checked before the header is read as the larger struct, so a shortened
            // event is not read past its end.
            if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof (clap_event_param_value_t))
            {
                const auto& e = reinterpret_cast<const clap_event_param_value_t&> (event);

                // During a block this notifies the listeners on the audio thread.
                if (auto* p = findParameter (e.param_id))
                    p->setValueFromPlugin (e.value, true);
            }
            else if ((event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.type == CLAP_EVENT_PARAM_GESTURE_END)
                     && event.size >= sizeof (clap_event_param_gesture_t))
            {
                const auto& e = reinterpret_cast<const clap_event_param_gesture_t&> (event);

                if (auto* p = findParameter (e.param_id))
                {
                    // Begin and end are passed on as they come; the plug-in is responsible for
                    // pairing them.
                    if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                        p->beginChangeGesture();
                    else
                        p->endChangeGesture();
                }
            }
        }

        //==============================================================================
        std::shared_ptr<ClapModule> module;
        std::unique_ptr<HostContext> context;
        const clap_plugin_t* plugin;

        const clap_plugin_audio_ports_t* audioPorts = nullptr;
        const clap_plugin_audio_ports_config_t* audioPortsConfig = nullptr;
        const clap_plugin_note_ports_t* notePorts = nullptr;
        const clap_plugin_params_t* params = nullptr;
        const clap_plugin_state_t* state = nullptr;
        const clap_plugin_latency_t* latency = nullptr;
        const clap_plugin_tail_t* tail = nullptr;
        const clap_plugin_render_t* render = nullptr;
        const clap_plugin_gui_t* gui = nullptr;

        uint32_t numNoteInputs = 0, numNoteOutputs = 0;
        bool sendNoteEvents = false;
        std::vector<PortsConfig> portsConfigs;
        // The base class owns these. A position in this list is also the JUCE parameter index and
        // the index into pending.
        std::vector<ClapParameter*> clapParameters;

        // The first is true from a successful activate() until deactivate(). The second can be
        // true only while the first is, and it shows that start_processing() was accepted.
        bool active = false, processing = false;
        double lastSampleRate = 0.0;
        // Kept together with the rate after a release, so that a restart can use the same
        // settings. It is also the longest block that processBlock accepts.
        int lastBlockSize = 0;
        int64_t steadyTime = 0;

        std::vector<PortInfo> outputPorts, inputPorts;
        juce::AudioBuffer<float> scratch;
        std::vector<float*> channelPointers;
        std::vector<clap_audio_buffer_t> outputBuffers, inputBuffers;

        std::vector<EventSlot> eventSlots;
        // These point into eventSlots, so that vector must not be reallocated between filling the
        // list and the end of the plug-in's call.
        std::vector<const clap_event_header_t*> eventPointers;
        size_t numEvents = 0;

        // One slot per parameter, by index; sized once, before any parameter can be set.
        std::vector<PendingParameterChange> pending;
        // Lets a block without changes skip the scan of all the slots. It may be set while no slot
        // is flagged, which costs one needless scan.
        std::atomic<bool> anyPending { false };
    };

    //==============================================================================
    void ClapParameter::setValue (float newValue)
    {
        // The unrounded position is what getValue() returns, even for a stepped parameter. In a
        // range of 0 to 3, setting 0.4 keeps 0.4 here and sends the plug-in 1.
        const auto v = juce::jlimit (0.0f, 1.0f, newValue);
        value = v;
        owner.queueParameterChange (*this, toPlain (v));
    }

    juce::String ClapParameter::getText (float normalised, int maximumLength) const
    {
        return owner.valueToText (*this, toPlain (normalised), maximumLength);
    }

    float ClapParameter::getValueForText (const juce::String& text) const
    {
        if (auto plain = owner.textToValue (*this, text))
            return toNormalised (*plain);

        return getValue();
    }

    //==============================================================================
    void HostContext::dispatchPendingWork()
    {
        // On another thread the flags are left as they are, for the message thread to pick up.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return;

        // The flag is cleared before the call, so a new request made from within on_main_thread()
        // is kept for the next round.
        if (callbackRequested.exchange (false) && plugin != nullptr && plugin->on_main_thread != nullptr)
            plugin->on_main_thread (plugin);

        // Before an instance is attached, restart and flush requests stay flagged and wait. The
        // callback above needs only the plug-in and has been served already.
        if (owner == nullptr)
            return;

        // The restart goes first. It deactivates the plug-in and so delivers the queued changes
        // itself, after which the flush finds an active plug-in and returns at once.
        if (restartRequested.exchange (false))
            owner->handleRestartRequest();

        if (flushRequested.exchange (false))
            owner->flushParameterChanges();
    }

    const void* HostContext::getExtension (const clap_host_t* h, const char* id)
    {
        if (h == nullptr || id == nullptr)
            return nullptr;

        // These tables are static and shared by all instances. Their functions capture nothing and
        // find their own context through the host pointer they are given.
        static const clap_host_thread_check_t threadCheck {
            [] (const clap_host_t*) { return juce::MessageManager::existsAndIsCurrentThread(); },
            [] (const clap_host_t*) { return onAudioThread; }
        };

        static const clap_host_timer_support_t timerSupport {
            [] (const clap_host_t* host, uint32_t periodMs, clap_id* timerId) { return from (host).registerTimer (periodMs, timerId); },
            [] (const clap_host_t* host, clap_id timerId) { return from (host).unregisterTimer (timerId); }
        };

        static const clap_host_params_t params {
            [] (const clap_host_t* host, clap_param_rescan_flags flags)
            {
                if (auto* owner = from (host).owner)
                {
                    // Values are read again for each kind of rescan, but listeners hear of them
                    // only if the plug-in says that values, or everything, changed. Before the
                    // instance is attached a rescan does nothing, since the parameters are still
                    // to be read.
                    if ((flags & (CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)) != 0)
                        owner->refreshParameterInfo();

                    owner->refreshParameterValues ((flags & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_ALL)) != 0);
                }
            },
            [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
            [] (const clap_host_t* host)
            {
                // While active, the next block carries the plug-in's changes anyway.
                auto& context = from (host);

                if (context.owner == nullptr || ! context.owner->isActive())
                {
                    // Only noted here and carried out later, because the plug-in may ask from a
                    // thread on which a flush is not allowed.
                    context.flushRequested = true;
                    context.triggerAsyncUpdate();
                }
            }
        };

        static const clap_host_state_t state {
            [] (const clap_host_t* host)
            {
                auto& context = from (host);
                context.dirty = true;

                if (context.owner != nullptr)
                    context.owner->markDirty();
            }
        };

        static const clap_host_latency_t latency {
            [] (const clap_host_t* host)
            {
                if (auto* owner = from (host).owner)
                    owner->latencyChanged();
            }
        };

        static const clap_host_audio_ports_t audioPorts {
            [] (const clap_host_t*, uint32_t flag) { return flag == CLAP_AUDIO_PORTS_RESCAN_NAMES; },
            [] (const clap_host_t*, uint32_t) {}
        };

        static const clap_host_gui_t gui {
            [] (const clap_host_t*) {},
            [] (const clap_host_t* host, uint32_t width, uint32_t height)
            {
                auto* owner = from (host).owner;
                // False tells the plug-in that no open editor could take the new size.
                return owner != nullptr && owner->requestEditorResize (width, height);
            },
            [] (const clap_host_t*) { return false; },
            [] (const clap_host_t*) { return false; },
            [] (const clap_host_t*, bool) {}
        };

        // The ids are compared as text, because the plug-in's module has its own copies of the
        // strings at other addresses. An id not listed below gets null, which in CLAP means that
        // the host does not support it.
        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

        if (is (CLAP_EXT_THREAD_CHECK))     return &threadCheck;
        if (is (CLAP_EXT_GUI))              return &gui;
        if (is (CLAP_EXT_TIMER_SUPPORT))    return &timerSupport;
        if (is (CLAP_EXT_PARAMS))           return &params;
        if (is (CLAP_EXT_STATE))            return &state;
        if (is (CLAP_EXT_LATENCY))          return &latency;
        if (is (CLAP_EXT_AUDIO_PORTS))      return &audioPorts;

        return nullptr;
    }

    //==============================================================================
    std::unique_ptr<juce::AudioPluginInstance> createInstanceFrom (std::shared_ptr<ClapModule> module,
                                                                  const clap_plugin_descriptor_t& descriptor,
                                                                  juce::String& error)
    {
        // The host struct must exist before the plug-in is created, since the factory takes a
        // pointer to it. On a failed start the context is still there while the plug-in is
        // destroyed.
        auto context = std::make_unique<HostContext>();
        const auto* plugin = module->factory->create_plugin (module->factory, context->getHost(), descriptor.id);

        if (plugin == nullptr)
        {
            error = "the factory did not create " + safeString (descriptor.id);
            return nullptr;
        }

        context->setPlugin (plugin);

        if (plugin->init == nullptr || ! plugin->init (plugin))
        {
            error = safeString (descriptor.id) + " failed to initialise";
            // The plug-in may have registered timers before init() failed, so they are stopped
            // before it goes away.
            context->stopTimers();
            plugin->destroy (plugin);
            return nullptr;
        }

        // Extensions may be asked for only once init() has succeeded. The ports are needed now
        // because the instance's base class takes its buses at construction.
        auto* audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
        const auto outputs = readAudioPorts (plugin, audioPorts, false);

        // The module and the context are moved into the instance, which from now on is the one to
        // destroy the plug-in.
        return std::make_unique<ClapPluginInstanceImpl> (outputs, std::move (module), std::move (context), plugin);
    }

    //==============================================================================
    class ClapPluginLoader final : public PluginLoader
    {
    public:
        PluginFormat getFormat() const override     { return PluginFormat::clap; }

        juce::Result findTypes (const juce::File& module, juce::OwnedArray<juce::PluginDescription>& found) override
        {
            return findClapPluginTypes (module, found);
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& type,
                                                                   double initialSampleRate,
                                                                   int initialBlockSize,
                                                                   juce::String& errorMessage) override
        {
            const juce::File file (type.fileOrIdentifier);
            auto module = ClapModule::open (file, errorMessage);

            if (module == nullptr)
                return nullptr;

            for (auto* d : module->getDescriptors())
            {
                // The hashed id alone decides; the name in the description is used only for the
                // error message.
                if (uniqueIdFor (*d) == type.uniqueId)
                {
                    auto instance = createInstanceFrom (module, *d, errorMessage);

                    // This only tells the instance the rate and the block size. The plug-in is
                    // activated later, by prepareToPlay.
                    if (instance != nullptr)
                        instance->setRateAndBufferSizeDetails (initialSampleRate, initialBlockSize);

                    return instance;
                }
            }

            errorMessage = "no plug-in " + type.name + " in " + file.getFullPathName();
            return nullptr;
        }
    };
}

//==============================================================================
juce::Result findClapPluginTypes (const juce::File& clapFile, juce::OwnedArray<juce::PluginDescription>& types)
{
    const auto path = clapFile.getFullPathName();

    if (! clapFile.exists())
        return juce::Result::fail ("no such file: " + path);

    // A folder with the right ending exists but is not a file, so it is refused here with a
    // message of its own and not loaded.
    if (! clapFile.existsAsFile() || ! clapFile.hasFileExtension (".clap"))
        return juce::Result::fail (path + " is not a CLAP module (expected a .clap file)");

    juce::String error;
    auto module = ClapModule::open (clapFile, error);

    if (module == nullptr)
        return juce::Result::fail ("could not load " + path + " as CLAP: " + error);

    // The facts come from the descriptors alone and no plug-in is created, so the channel counts
    // keep their defaults. The texts are copied, because the module may be unloaded when this
    // function returns.
    for (auto* d : module->getDescriptors())
    {
        auto type = std::make_unique<juce::PluginDescription>();
        type->name = safeString (d->name);
        type->descriptiveName = d->description != nullptr && *d->description != 0 ? safeString (d->description) : type->name;
        type->pluginFormatName = ClapPluginInstance::formatName;
        type->category = hasFeature (*d, CLAP_PLUGIN_FEATURE_INSTRUMENT) ? "Instrument" : "Effect";
        type->manufacturerName = safeString (d->vendor);
        type->version = safeString (d->version);
        type->fileOrIdentifier = path;
        type->lastFileModTime = clapFile.getLastModificationTime();
        type->lastInfoUpdateTime = juce::Time::getCurrentTime();
        type->uniqueId = uniqueIdFor (*d);
        type->deprecatedUid = type->uniqueId;
        type->isInstrument = hasFeature (*d, CLAP_PLUGIN_FEATURE_INSTRUMENT);
        types.add (type.release());
    }

    // This looks at the whole array and not just at what was added, so the caller should pass an
    // empty one.
    if (types.isEmpty())
        return juce::Result::fail ("could not load " + path + " as CLAP (the module exposes no plug-in)");

    return juce::Result::ok();
}

std::unique_ptr<juce::AudioPluginInstance> createClapPluginInstance (const juce::File& clapFile,
                                                                     const juce::String& clapId,
                                                                     juce::String& error)
{
    auto module = ClapModule::open (clapFile, error);

    if (module == nullptr)
        return nullptr;

    const auto descriptors = module->getDescriptors();

    // An empty id accepts the first descriptor, which is what the overload without an id relies
    // on.
    for (auto* d : descriptors)
        if (clapId.isEmpty() || clapId == safeString (d->id))
            return createInstanceFrom (module, *d, error);

    error = descriptors.empty() ? clapFile.getFullPathName() + " exposes no plug-in"
                                : "no plug-in with id " + clapId + " in " + clapFile.getFullPathName();
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> createClapPluginInstance (const juce::File& clapFile, juce::String& error)
{
    return createClapPluginInstance (clapFile, {}, error);
}

// Collects each text the plug-in hands to a host, paired with a label for its origin. An entry
// without a value means a null pointer, a fixed-size field without a closing zero, or, if the
// label says so, a question the plug-in did not answer. Missing optional extensions add no
// entries.
std::vector<ClapPluginText> readClapPluginTexts (const clap_plugin* plugin)
{
    std::vector<ClapPluginText> texts;

    const auto pointer = [&texts] (const juce::String& where, const char* text)
    {
        texts.push_back ({ where, text != nullptr ? std::optional<juce::String> (juce::String::fromUTF8 (text)) : std::nullopt });
    };

    const auto field = [&texts] (const juce::String& where, const char* text, size_t capacity)
    {
        // The search stops at the field's capacity. Only a text found to end inside its array is
        // read as a C string, as the reading would otherwise run on past it.
        const bool terminated = std::memchr (text, 0, capacity) != nullptr;
        texts.push_back ({ where, terminated ? std::optional<juce::String> (juce::String::fromUTF8 (text)) : std::nullopt });
    };

    const auto unanswered = [&texts] (const juce::String& where)   { texts.push_back ({ where + " (not answered)", std::nullopt }); };

    if (plugin == nullptr || plugin->desc == nullptr)
    {
        unanswered ("descriptor");
        return texts;
    }

    // The descriptor's texts are plain pointers without a known capacity, so only null can be told
    // apart from a text here.
    const auto& desc = *plugin->desc;
    pointer ("descriptor.id", desc.id);
    pointer ("descriptor.name", desc.name);
    pointer ("descriptor.vendor", desc.vendor);
    pointer ("descriptor.url", desc.url);
    pointer ("descriptor.manual_url", desc.manual_url);
    pointer ("descriptor.support_url", desc.support_url);
    pointer ("descriptor.version", desc.version);
    pointer ("descriptor.description", desc.description);

    if (desc.features == nullptr)
        unanswered ("descriptor.features");
    else
        for (int i = 0; desc.features[i] != nullptr; ++i)
            pointer ("descriptor.features[" + juce::String (i) + "]", desc.features[i]);

    const auto ext = [plugin] (const char* id) { return plugin->get_extension != nullptr ? plugin->get_extension (plugin, id) : nullptr; };

    if (auto* ports = static_cast<const clap_plugin_audio_ports_t*> (ext (CLAP_EXT_AUDIO_PORTS));
         ports != nullptr && ports->count != nullptr && ports->get != nullptr)
    {
        for (const bool isInput : { true, false })
        {
            const auto count = ports->count (plugin, isInput);

            for (uint32_t i = 0; i < count; ++i)
            {
                const auto where = juce::String ("audio-ports.") + (isInput ? "in[" : "out[") + juce::String (i) + "]";
                clap_audio_port_info_t info {};

                if (! ports->get (plugin, i, isInput, &info))
                {
                    unanswered (where);
                    continue;
                }

                field (where + ".name", info.name, sizeof (info.name));
                pointer (where + ".port_type", info.port_type);
            }
        }
    }

    if (auto* configs = static_cast<const clap_plugin_audio_ports_config_t*> (ext (CLAP_EXT_AUDIO_PORTS_CONFIG));
         configs != nullptr && configs->count != nullptr && configs->get != nullptr)
    {
        const auto count = configs->count (plugin);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto where = "audio-ports-config[" + juce::String (i) + "]";
            clap_audio_ports_config_t config {};

            if (! configs->get (plugin, i, &config))
            {
                unanswered (where);
                continue;
            }

            field (where + ".name", config.name, sizeof (config.name));
            pointer (where + ".main_input_port_type", config.main_input_port_type);
            pointer (where + ".main_output_port_type", config.main_output_port_type);
        }
    }

    if (auto* notePorts = static_cast<const clap_plugin_note_ports_t*> (ext (CLAP_EXT_NOTE_PORTS));
         notePorts != nullptr && notePorts->count != nullptr && notePorts->get != nullptr)
    {
        for (const bool isInput : { true, false })
        {
            const auto count = notePorts->count (plugin, isInput);

            for (uint32_t i = 0; i < count; ++i)
            {
                const auto where = juce::String ("note-ports.") + (isInput ? "in[" : "out[") + juce::String (i) + "]";
                clap_note_port_info_t info {};

                if (notePorts->get (plugin, i, isInput, &info))
                    field (where + ".name", info.name, sizeof (info.name));
                else
                    unanswered (where);
            }
        }
    }

    if (auto* params = static_cast<const clap_plugin_params_t*> (ext (CLAP_EXT_PARAMS));
         params != nullptr && params->count != nullptr && params->get_info != nullptr)
    {
        const auto count = params->count (plugin);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto where = "params[" + juce::String (i) + "]";
            clap_param_info_t info {};

            if (! params->get_info (plugin, i, &info))
            {
                unanswered (where);
                continue;
            }

            field (where + ".name", info.name, sizeof (info.name));
            field (where + ".module", info.module, sizeof (info.module));

            // Filled beforehand, so that a text without its closing zero shows.
            char display[CLAP_NAME_SIZE];
            // If the plug-in writes five characters and no closing zero, the rest of the array is
            // still x, so the search finds no end and the entry stays without a value.
            std::memset (display, 'x', sizeof (display));

            // A missing function and a refused conversion are recorded the same way, as not
            // answered.
            if (params->value_to_text != nullptr && params->value_to_text (plugin, info.id, info.default_value, display, sizeof (display)))
                field (where + ".value_to_text(default)", display, sizeof (display));
            else
                unanswered (where + ".value_to_text(default)");
        }
    }

    if (auto* gui = static_cast<const clap_plugin_gui_t*> (ext (CLAP_EXT_GUI)); gui != nullptr && gui->get_preferred_api != nullptr)
    {
        const char* api = nullptr;
        bool floating = false;

        // Here a refusal adds no entry at all, while a yes that leaves the pointer null is
        // recorded as a missing text.
        if (gui->get_preferred_api (plugin, &api, &floating))
            pointer ("gui.preferred_api", api);
    }

    return texts;
}

std::unique_ptr<PluginLoader> createClapPluginLoader()
{
    return std::make_unique<ClapPluginLoader>();
}

} // namespace qx41::host

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx41::host
{

//==============================================================================
enum class PluginFormat
{
    vst3,   // a .vst3 bundle folder
    vst2,   // a .so exporting the VST2 entry point
    clap    // a .clap module (ClapPluginInstance.h)
};

/** Accepts "VST3", "VST2" (or "VST") and "CLAP", in any case. */
std::optional<PluginFormat> parsePluginFormat (const juce::String& name);

/** "VST3", "VST2" or "CLAP". */
juce::String getPluginFormatName (PluginFormat format);

/** Guesses the format from a module's file name: *.vst3 -> VST3, *.so -> VST2, *.clap -> CLAP. */
std::optional<PluginFormat> guessPluginFormat (const juce::File& module);

//==============================================================================
/** Turns a module file into plug-in instances, for one plug-in format.

    Each hostable format has one implementation, returned by createPluginLoader(). A loader
    for a format that JUCE cannot host itself implements createInstance() by returning its
    own juce::AudioPluginInstance subclass; everything in HeadlessHost then works unchanged.
*/
class PluginLoader
{
public:
    virtual ~PluginLoader() = default;

    virtual PluginFormat getFormat() const = 0;

    /** Lists the plug-in types that a module file provides (normally exactly one). */
    virtual juce::Result findTypes (const juce::File& module,
                                    juce::OwnedArray<juce::PluginDescription>& types) = 0;

    /** Creates an instance of one of the types returned by findTypes(). Called on the
        message thread.
    */
    virtual std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& type,
                                                                       double initialSampleRate,
                                                                       int initialBlockSize,
                                                                       juce::String& errorMessage) = 0;
};

/** Returns the loader for a format, or nullptr if this build cannot host that format. */
std::unique_ptr<PluginLoader> createPluginLoader (PluginFormat format);

//==============================================================================
/** A MIDI message at a sample position, counted from the start of a render() call. */
struct TimedMidiEvent
{
    int64_t samplePosition = 0;
    std::vector<uint8_t> bytes;

    /** channel is 1..16 */
    static TimedMidiEvent noteOn (int64_t samplePosition, int channel, int note, int velocity);
    static TimedMidiEvent noteOff (int64_t samplePosition, int channel, int note, int velocity = 0);
    static TimedMidiEvent controller (int64_t samplePosition, int channel, int number, int value);
};

/** What the simulated host transport reports through the play head (always in 4/4). */
struct Transport
{
    double bpm = 120.0;
    double startPpq = 0.0;  // position at the start of the transport, in quarter notes
    bool playing = true;    // when stopped, the reported position does not move

    /** A loop (start and end in quarter notes) that the transport plays once it gets there.
        Like many hosts, this one does not split its blocks at the loop end: a block that
        starts past the end reports a position as far past the loop start. */
    std::optional<juce::AudioPlayHead::LoopPoints> loop;
};

/** One block of what the play head reported; see HeadlessHost::setPlayHeadLog(). */
struct PlayHeadReport
{
    int64_t blockStart = 0; // sample offset of the block within its render() call
    int blockSize = 0;
    juce::AudioPlayHead::PositionInfo position;
};

struct ParameterInfo
{
    int index = -1;
    juce::String id;            // the format's parameter ID (VST3: the numeric ParamID; VST2: the index)
    juce::String name;
    juce::String label;         // unit
    float defaultValue = 0.0f;  // normalised (VST2, which cannot report defaults: the value on creation)
    float currentValue = 0.0f;  // normalised
    juce::String defaultText;   // the plug-in's text for defaultValue
    juce::String currentText;   // the plug-in's text for currentValue
    int numSteps = 0;
    bool discrete = false;
    bool boolean = false;
    bool automatable = false;
};

struct RenderRequest
{
    int64_t numSamples = 0;

    /** Block size; 0 means the maximum passed to prepare(). With randomBlockSeed set, this
        is the upper bound of the pseudo-random sizes, which lie in [1, blockSize]. The
        sequence of sizes depends only on the seed and the bound.
    */
    int blockSize = 0;
    std::optional<uint64_t> randomBlockSeed;

    /** Positions are relative to the start of this render; events outside [0, numSamples)
        are not delivered. Events at the same position keep their order.
    */
    std::vector<TimedMidiEvent> midi;
};

//==============================================================================
/**
    Hosts one plug-in instance without an audio device; its editor opens only on request
    (openEditor(), which needs a display).

    Every call must be made on the message thread. The host keeps JUCE initialised for its
    lifetime (juce::ScopedJuceInitialiser_GUI, which is reference-counted), so the thread
    that constructs the first HeadlessHost (or any other initialiser) becomes the message
    thread; processing also runs on that thread, inside render().

    Typical use:
    @code
        HeadlessHost host;
        if (auto r = host.load (file, PluginFormat::vst3); r.failed()) ...
        host.prepare (48000.0, 512, 2);
        host.setTransport ({ 120.0, 0.0, true });
        juce::AudioBuffer<float> out;
        host.render ({ 48000, 512, {}, { TimedMidiEvent::noteOn (0, 1, 36, 100) } }, out);
        HeadlessHost::writeWav (outFile, out, 48000.0);
    @endcode
*/
class HeadlessHost
{
public:
    HeadlessHost();
    ~HeadlessHost();

    //==============================================================================
    /** Loads a module with the built-in loader for the format and lists its types. Any
        existing instance is destroyed first.
    */
    juce::Result loadModule (const juce::File& module, PluginFormat format);

    /** Loads a module with a caller-supplied loader. */
    juce::Result loadModule (const juce::File& module, std::unique_ptr<PluginLoader> loader);

    /** The plug-in types found by the last successful loadModule(). */
    const juce::OwnedArray<juce::PluginDescription>& getPluginTypes() const noexcept   { return types; }

    /** Creates an instance of one of the loaded module's types, replacing any existing one. */
    juce::Result createInstance (int typeIndex = 0, double initialSampleRate = 48000.0, int initialBlockSize = 512);

    /** loadModule() followed by createInstance (0). */
    juce::Result load (const juce::File& module, PluginFormat format);

    /** Releases (if prepared) and deletes the instance, then dispatches pending messages. */
    void destroyInstance();

    bool hasInstance() const noexcept                           { return instance != nullptr; }
    juce::AudioPluginInstance* getInstance() const noexcept     { return instance.get(); }
    std::optional<PluginFormat> getFormat() const;

    //==============================================================================
    juce::String getName() const;

    /** The names in the plug-in's program lists as a host reads them: for VST3 every program
        of every list the component's unit information reports, for VST2 each program by
        index. CLAP has no program lists: always empty. */
    std::vector<juce::String> getProgramNames() const;
    int getMainInputChannels() const;    // channels of the main input bus (0 if none)
    int getMainOutputChannels() const;   // channels of the main output bus (0 if none)
    int getLatencySamples() const;
    bool acceptsMidi() const;

    /** Asks the plug-in (through setBusesLayout) whether it accepts the given main output
        layout, then restores the previous layout. If the plug-in has a main input, an input
        of the same layout is tried as well. Releases the instance if it was prepared.
    */
    bool acceptsMainOutputLayout (const juce::AudioChannelSet& layout);
    bool acceptsMonoOutput()                                    { return acceptsMainOutputLayout (juce::AudioChannelSet::mono()); }
    bool acceptsStereoOutput()                                  { return acceptsMainOutputLayout (juce::AudioChannelSet::stereo()); }

    //==============================================================================
    int getNumParameters() const;
    std::vector<ParameterInfo> getParameters() const;
    ParameterInfo getParameter (int index) const;

    /** Finds a parameter by ID, or failing that by name. Returns -1 if there is none. */
    int findParameter (const juce::String& idOrName) const;

    float getParameterValue (int index) const;
    bool setParameterValue (int index, float normalisedValue);

    /** The plug-in's text for a normalised value. For VST2, which can only describe the
        current value, the value is set temporarily and then restored (unless the plug-in
        answers the common vendor-specific "text for value" request).
    */
    juce::String getParameterText (int index, float normalisedValue) const;

    /** The normalised value the plug-in parses from a text, if it parses it. */
    std::optional<float> getParameterValueForText (int index, const juce::String& text) const;

    //==============================================================================
    /** Sets the main output to numOutputChannels (1 = mono, 2 = stereo), then prepares.
        If the plug-in has a main input, it gets the same layout if the output alone is
        rejected.
    */
    juce::Result prepare (double sampleRate, int maxBlockSize, int numOutputChannels = 2);
    void release();
    bool isPrepared() const noexcept                            { return prepared; }
    double getSampleRate() const noexcept                       { return preparedRate; }
    int getMaxBlockSize() const noexcept                        { return preparedBlockSize; }

    /** Applies to the next prepare(). */
    void setNonRealtime (bool shouldBeOffline) noexcept         { nonRealtime = shouldBeOffline; }

    /** Sets the simulated transport and rewinds it to transport.startPpq. */
    void setTransport (const Transport& transport);
    const Transport& getTransport() const noexcept              { return transport; }

    /** Samples that the transport has advanced since setTransport() (0 while stopped). */
    int64_t getTransportSamplesElapsed() const noexcept         { return transportSamples; }

    /** The position the play head reports for the next block. */
    juce::AudioPlayHead::PositionInfo getCurrentPosition() const;

    /** If set, each rendered block appends what the play head reported (cleared by the
        caller). Pass nullptr to stop logging.
    */
    void setPlayHeadLog (std::vector<PlayHeadReport>* log) noexcept { playHeadLog = log; }

    /** Renders numSamples of the main output (channels = main output bus) into output,
        continuing the transport from where the previous render stopped.
    */
    juce::Result render (const RenderRequest& request, juce::AudioBuffer<float>& output);

    /** As above; returns an empty buffer on failure. */
    juce::AudioBuffer<float> render (const RenderRequest& request);

    //==============================================================================
    /** getStateInformation() of the instance (empty without an instance). */
    juce::MemoryBlock getState() const;

    /** setStateInformation() on the instance. */
    juce::Result setState (const juce::MemoryBlock& state);

    //==============================================================================
    /** Opens the instance's editor in a window of its own, as a host shows a plug-in window.
        Needs a display (Xvfb in the tests). */
    juce::Result openEditor();
    void closeEditor();
    bool isEditorOpen() const noexcept                          { return editorWindow != nullptr; }
    juce::AudioProcessorEditor* getEditor() const noexcept;

    /** Gives the editor a new size, as a host does when the user drags the plug-in window's
        frame; the plug-in may keep its own limits. Returns the size the editor took, once the
        plug-in's own editor has it too (or after a generous deadline). */
    juce::Rectangle<int> resizeEditor (int width, int height);

    /** The size of its editor that the plug-in itself reports: VST2 through effEditGetRect,
        CLAP through the gui extension. Empty without an open editor, and for VST3, whose view
        JUCE's hosting keeps to itself (it hands the view its size through IPlugView::onSize,
        a direct call made while the host window is being resized). */
    std::optional<juce::Rectangle<int>> getPluginEditorBounds() const;

    /** The open editor as the user sees it, read back from the display. */
    juce::Image snapshotEditor();

    /** What an OpenGL context of the plug-in's editor renders: the pixels of the window that
        GLX gives the context (inside the editor's, with a visual of its own), read back from
        the display without waiting; an invalid image when the editor has no such window. */
    juce::Image snapshotEditorOpenGLWindow();

    //==============================================================================
    /** Dispatches pending messages for about the given time (at least one pass). */
    static void pumpMessages (int milliseconds = 0);

    /** Dispatches messages until the condition holds or the time is up; true when it held. The
        default deadline is generous: busy test machines run many of these hosts at once. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

    /** Writes a WAV file: 16 or 24-bit integer, or 32-bit float. */
    static juce::Result writeWav (const juce::File& file,
                                  const juce::AudioBuffer<float>& audio,
                                  double sampleRate,
                                  int bitsPerSample = 24);

private:
    class PlayHead;
    class EditorWindow;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::unique_ptr<PluginLoader> loader;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<PlayHead> playHead;
    std::unique_ptr<EditorWindow> editorWindow;

    bool prepared = false, nonRealtime = false;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    std::vector<float> valuesOnCreation;

    Transport transport;
    int64_t transportSamples = 0;
    std::vector<PlayHeadReport>* playHeadLog = nullptr;

    juce::AudioProcessor::BusesLayout layoutWithMainOutput (const juce::AudioChannelSet&, bool alsoInput) const;
    juce::AudioProcessorParameter* getParameterObject (int index) const;

    JUCE_DECLARE_NON_COPYABLE (HeadlessHost)
};

} // namespace qx41::host

/*
 * Loads a plug-in module through a format-specific loader, keeps one instance of it at a time and
 * drives that instance offline, block by block, into a buffer. Control runs in a fixed order: load
 * a module, create an instance, prepare, render; each step returns a failure when the one before
 * it has not been done. Going back a step tears down what depends on it, so loading a module
 * destroys the instance, and creating an instance destroys the previous one. The transport
 * settings and a running sample count give the play head's position, which continues from one
 * render to the next. After calls that may post messages, the message loop is run briefly so that
 * deferred plug-in work gets done.
 */
#include "HeadlessHost.h"
#include "HostEditorWindow.h"

#if QX41_HOST_CLAP
 #include "ClapPluginInstance.h"

 #include <clap/ext/gui.h>
 #include <clap/plugin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

// The VST2 declarations are only needed here for the two text requests that JUCE's hosting
// classes do not expose. They live in their own namespace so that nothing clashes with
// JUCE's copy of the same declarations.
#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpedantic"
#endif
namespace qx41::host::vst2api
{
 #include <pluginterfaces/fst/fst.h>
}
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

// The VST3 interfaces for the program lists, which JUCE's hosting classes do not expose for
// a plug-in with a single program. Their ids are compiled into JUCE's hosting code.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wpedantic", "-Wconversion")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace qx41::host
{

//==============================================================================
std::optional<PluginFormat> parsePluginFormat (const juce::String& name)
{
    // Case and surrounding blanks are ignored, so " vst3 " is found as well as "VST3".
    const auto n = name.trim().toUpperCase();

    if (n == "VST3")                return PluginFormat::vst3;
    // A bare "VST" selects VST2; VST3 has to be named in full.
    if (n == "VST2" || n == "VST")  return PluginFormat::vst2;
    if (n == "CLAP")                return PluginFormat::clap;

    // The empty result lets a caller tell an unknown name from a real format.
    return {};
}

juce::String getPluginFormatName (PluginFormat format)
{
    switch (format)
    {
        case PluginFormat::vst3: return "VST3";
        case PluginFormat::vst2: return "VST2";
        case PluginFormat::clap: return "CLAP";
    }

    // Reached only for a value outside the enumeration, since every named format returns above.
    return {};
}

std::optional<PluginFormat> guessPluginFormat (const juce::File& module)
{
    // Only the path's extension counts: nothing is opened, and the path need not exist.
    if (module.hasFileExtension (".vst3"))  return PluginFormat::vst3;
    // A plain shared library has no marking of its own, so any .so file is taken for VST2.
    if (module.hasFileExtension (".so"))    return PluginFormat::vst2;
    if (module.hasFileExtension (".clap"))  return PluginFormat::clap;

    return {};
}

//==============================================================================
namespace
{
    /** Loader for the formats that JUCE's hosting classes handle. */
    class JuceFormatLoader final : public PluginLoader
    {
    public:
        // Takes ownership of the JUCE format object, which then scans modules and creates
        // instances for as long as the loader lives.
        JuceFormatLoader (PluginFormat f, std::unique_ptr<juce::AudioPluginFormat> jf)
            : format (f), jucePluginFormat (std::move (jf)) {}

        PluginFormat getFormat() const override  { return format; }

        // Tells three failures apart: a path that is not there, one that the format rejects by its
        // looks, and one that was scanned without yielding a plug-in.
        juce::Result findTypes (const juce::File& module,
                                juce::OwnedArray<juce::PluginDescription>& found) override
        {
            const auto formatName = getPluginFormatName (format);

            // exists() accepts folders as well as files, which a VST3 bundle needs.
            if (! module.exists())
                return juce::Result::fail ("no such file: " + module.getFullPathName());

            if (! jucePluginFormat->fileMightContainThisPluginType (module.getFullPathName()))
                return juce::Result::fail (module.getFullPathName() + " is not a " + formatName + " module"
                                           + (format == PluginFormat::vst3 ? " (expected a .vst3 bundle folder)"
                                                                           : " (expected a .so file)"));

            jucePluginFormat->findAllTypesForFile (found, module.getFullPathName());

            // The scan returns no status, so an empty list is the one sign that it failed.
            if (found.isEmpty())
                return juce::Result::fail ("could not load " + module.getFullPathName() + " as " + formatName
                                           + " (the module failed to load or exposes no plug-in)");

            return juce::Result::ok();
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& type,
                                                                   double initialSampleRate,
                                                                   int initialBlockSize,
                                                                   juce::String& errorMessage) override
        {
            return jucePluginFormat->createInstanceFromDescription (type, initialSampleRate,
                                                                    initialBlockSize, errorMessage);
        }

    private:
        PluginFormat format;
        std::unique_ptr<juce::AudioPluginFormat> jucePluginFormat;
    };

    /** Deterministic block sizes: splitmix64, independent of the standard library. */
    class BlockSizeSequence
    {
    public:
        // A maximum below 1 is raised to 1, which also keeps the modulo in next() from dividing by
        // zero. Without a seed each block has the maximum size.
        BlockSizeSequence (int maxSizeIn, std::optional<uint64_t> seed)
            : maxSize (std::max (1, maxSizeIn)), random (seed.has_value()), state (seed.value_or (0)) {}

        int next() noexcept
        {
            if (! random)
                return maxSize;

            // Unsigned arithmetic wraps by definition, so the same seed gives the same sizes on
            // every platform.
            state += 0x9e3779b97f4a7c15ull;
            auto z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            z ^= z >> 31;
            // The remainder is 0 to maxSize - 1, so the result is 1 to maxSize: with a maximum of
            // 512, a remainder of 0 gives 1 and 511 gives 512. As 0 cannot come out, the loop in
            // render() moves forward with each block.
            return 1 + (int) (z % (uint64_t) maxSize);
        }

    private:
        int maxSize;
        bool random;
        uint64_t state;
    };

    // The set matters beyond its channel count, because prepare() compares it with the main
    // output's current layout.
    juce::AudioChannelSet channelSetForCount (int numChannels)
    {
        if (numChannels == 1)  return juce::AudioChannelSet::mono();
        if (numChannels == 2)  return juce::AudioChannelSet::stereo();

        return juce::AudioChannelSet::canonicalChannelSet (numChannels);
    }

    // Gets at the raw VST2 effect through JUCE's extension visitor. The result is null for an
    // instance of another format, and the pointer belongs to the instance, so it must not be kept
    // beyond the instance's life.
    vst2api::AEffect* getVst2Effect (juce::AudioPluginInstance& instance)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVSTClient (const VSTClient& client) override
            {
                effect = reinterpret_cast<vst2api::AEffect*> (client.getAEffectPtr());
            }

            vst2api::AEffect* effect = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);

        auto* effect = visitor.effect;
        // The visitor hands over an untyped pointer; the magic number confirms that it points to
        // an effect before anything else is read from it.
        return (effect != nullptr && effect->magic == vst2api::kEffectMagic) ? effect : nullptr;
    }
}

// A null result means that this build cannot host the format; loadModule() turns it into an error
// text.
std::unique_ptr<PluginLoader> createPluginLoader (PluginFormat format)
{
    switch (format)
    {
        case PluginFormat::vst3: return std::make_unique<JuceFormatLoader> (format, std::make_unique<juce::VST3PluginFormat>());
        case PluginFormat::vst2: return std::make_unique<JuceFormatLoader> (format, std::make_unique<juce::VSTPluginFormat>());

        // JUCE 7 has no CLAP hosting: our own loader, with its own AudioPluginInstance.
       #if QX41_HOST_CLAP
        case PluginFormat::clap: return createClapPluginLoader();
       #else
        case PluginFormat::clap: return nullptr;
       #endif
    }

    return nullptr;
}

//==============================================================================
TimedMidiEvent TimedMidiEvent::noteOn (int64_t pos, int channel, int note, int velocity)
{
    // Channels are counted from 1 here but from 0 in the status byte: channel 10, note 60,
    // velocity 100 gives 0x99, 0x3c, 0x64. The masks wrap values that are out of range instead of
    // rejecting them, so a velocity of 128 becomes 0, which MIDI receivers read as a note-off.
    return { pos, { (uint8_t) (0x90 | ((channel - 1) & 15)), (uint8_t) (note & 127), (uint8_t) (velocity & 127) } };
}

TimedMidiEvent TimedMidiEvent::noteOff (int64_t pos, int channel, int note, int velocity)
{
    return { pos, { (uint8_t) (0x80 | ((channel - 1) & 15)), (uint8_t) (note & 127), (uint8_t) (velocity & 127) } };
}

TimedMidiEvent TimedMidiEvent::controller (int64_t pos, int channel, int number, int value)
{
    // Channel 1, controller 64, value 127 gives 0xb0, 0x40, 0x7f.
    return { pos, { (uint8_t) (0xb0 | ((channel - 1) & 15)), (uint8_t) (number & 127), (uint8_t) (value & 127) } };
}

//==============================================================================
class HeadlessHost::PlayHead final : public juce::AudioPlayHead
{
public:
    // Returns what render() stored last, so the plug-in sees one unchanged position however often
    // it asks during a block.
    juce::Optional<PositionInfo> getPosition() const override   { return position; }

    PositionInfo position;
};

//==============================================================================
HeadlessHost::HeadlessHost()
    : playHead (std::make_unique<PlayHead>())
{
    // Assigning the transport to itself changes nothing; the call is made for the sample count,
    // which it sets to zero.
    setTransport (transport);
}

HeadlessHost::~HeadlessHost()
{
    // The instance goes before the loader that created it, and the last pump lets callbacks posted
    // during the teardown run while this object still exists.
    destroyInstance();
    types.clear();
    loader.reset();
    pumpMessages();
}

//==============================================================================
juce::Result HeadlessHost::loadModule (const juce::File& module, PluginFormat format)
{
    auto newLoader = createPluginLoader (format);

    if (newLoader == nullptr)
    {
        destroyInstance();
        return juce::Result::fail (getPluginFormatName (format) + " hosting is not available in this build");
    }

    return loadModule (module, std::move (newLoader));
}

juce::Result HeadlessHost::loadModule (const juce::File& module, std::unique_ptr<PluginLoader> newLoader)
{
    // The old instance, types and loader are dropped before the new module is looked at, so a
    // failed load leaves the host with no module instead of the previous one.
    destroyInstance();
    types.clear();
    loader.reset();

    if (newLoader == nullptr)
        return juce::Result::fail ("no loader");

    // The scan fills a local list, and members change only after it has succeeded.
    juce::OwnedArray<juce::PluginDescription> found;
    const auto result = newLoader->findTypes (module, found);
    pumpMessages();

    if (result.failed())
        return result;

    loader = std::move (newLoader);
    types.swapWith (found);
    return juce::Result::ok();
}

// Replaces the current instance, which is destroyed before the arguments are checked, so a bad
// index also leaves the host without one.
juce::Result HeadlessHost::createInstance (int typeIndex, double initialSampleRate, int initialBlockSize)
{
    destroyInstance();

    if (loader == nullptr)
        return juce::Result::fail ("no module loaded");

    // Negative indices are refused here as well.
    if (! juce::isPositiveAndBelow (typeIndex, types.size()))
        return juce::Result::fail ("no plug-in type " + juce::String (typeIndex) + " in the module");

    juce::String error;
    instance = loader->createInstance (*types[typeIndex], initialSampleRate, initialBlockSize, error);
    pumpMessages();

    if (instance == nullptr)
        return juce::Result::fail ("could not create an instance of " + types[typeIndex]->name
                                   + (error.isNotEmpty() ? ": " + error : juce::String()));

    // The instance keeps a plain pointer to the play head, which this object owns;
    // destroyInstance() takes it back before the instance is deleted.
    instance->setPlayHead (playHead.get());

    // Must happen before any caller can set a parameter: getParameter() reports these values as
    // the defaults of a VST2 plug-in.
    valuesOnCreation.clear();

    for (auto* p : instance->getParameters())
        valuesOnCreation.push_back (p->getValue());

    return juce::Result::ok();
}

juce::Result HeadlessHost::load (const juce::File& module, PluginFormat format)
{
    if (auto r = loadModule (module, format); r.failed())
        return r;

    return createInstance (0);
}

// The order matters: the editor must be gone before its processor, processing stops before
// deletion, and the play head is detached while the instance can still be called. Calling it
// without an instance does nothing.
void HeadlessHost::destroyInstance()
{
    if (instance == nullptr)
        return;

    closeEditor();
    release();
    instance->setPlayHead (nullptr);
    instance.reset();
    valuesOnCreation.clear();
    pumpMessages();
}

std::optional<PluginFormat> HeadlessHost::getFormat() const
{
    // The format comes from the loader, so it is known as soon as a module is loaded, even before
    // an instance exists.
    if (loader == nullptr)
        return {};

    return loader->getFormat();
}

//==============================================================================
juce::String HeadlessHost::getName() const
{
    return instance != nullptr ? instance->getName() : juce::String();
}

std::vector<juce::String> HeadlessHost::getProgramNames() const
{
    // An empty list can mean no instance, a CLAP plug-in, or a VST3 plug-in that offers no unit
    // information.
    std::vector<juce::String> names;

    if (instance == nullptr || getFormat() == PluginFormat::clap)
        return names;

    if (getFormat() != PluginFormat::vst3)
    {
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            names.push_back (instance->getProgramName (i));

        return names;
    }

    // JUCE's VST3 hosting lists programs only behind a program-change parameter, which a
    // plug-in with one program has not got; a host's program list comes from IUnitInfo.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }

        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance->getExtensions (visitor);

    Steinberg::Vst::IUnitInfo* units = nullptr;

    // A successful query adds a reference to the interface, which the release() at the end gives
    // back. The early return is for the cases in which none was obtained.
    if (visitor.component == nullptr
         || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
         || units == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};

        // A list that gives no information is passed over, and the names of the remaining lists
        // are still collected.
        if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;

        // Programs are addressed by the list's id, not by its index, and the names of all lists
        // end up one after another in a single vector.
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};

            // A program that gives no name is listed blank, as a host would show it.
            if (units->getProgramName (info.id, program, name) != Steinberg::kResultOk)
                name[0] = 0;

            names.push_back (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }

    units->release();
    return names;
}

int HeadlessHost::getMainInputChannels() const
{
    return instance != nullptr ? instance->getMainBusNumInputChannels() : 0;
}

int HeadlessHost::getMainOutputChannels() const
{
    return instance != nullptr ? instance->getMainBusNumOutputChannels() : 0;
}

int HeadlessHost::getLatencySamples() const
{
    return instance != nullptr ? instance->getLatencySamples() : 0;
}

bool HeadlessHost::acceptsMidi() const
{
    return instance != nullptr && instance->acceptsMidi();
}

// Starts from the current layout and replaces the first output bus, and the first input bus on
// request, so that the other buses stay as they are. The instance is used unchecked: callers make
// sure that there is one.
juce::AudioProcessor::BusesLayout HeadlessHost::layoutWithMainOutput (const juce::AudioChannelSet& set, bool alsoInput) const
{
    auto layout = instance->getBusesLayout();

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = set;

    if (alsoInput && ! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = set;

    return layout;
}

// Finds the answer by applying the layout and then putting the old one back. It stops processing
// to do so, which means that prepare() has to be called again before the next render.
bool HeadlessHost::acceptsMainOutputLayout (const juce::AudioChannelSet& set)
{
    if (instance == nullptr || instance->getBusCount (false) == 0)
        return false;

    release();

    const auto previous = instance->getBusesLayout();
    bool accepted = instance->setBusesLayout (layoutWithMainOutput (set, false));

    // A plug-in that wants equal input and output widths refuses a change of the output alone, so
    // a second try changes both.
    if (! accepted && instance->getBusCount (true) > 0)
        accepted = instance->setBusesLayout (layoutWithMainOutput (set, true));

    // Restoring is skipped when the plug-in refused and kept its old layout.
    if (instance->getBusesLayout() != previous)
        instance->setBusesLayout (previous);

    pumpMessages();
    return accepted;
}

//==============================================================================
juce::AudioProcessorParameter* HeadlessHost::getParameterObject (int index) const
{
    // Range check shared by the parameter methods below: with no instance or a bad index they get
    // null and return their own neutral result.
    if (instance == nullptr)
        return nullptr;

    const auto& params = instance->getParameters();
    return juce::isPositiveAndBelow (index, params.size()) ? params[index] : nullptr;
}

int HeadlessHost::getNumParameters() const
{
    return instance != nullptr ? instance->getParameters().size() : 0;
}

// A bad index gives a default-constructed info. For VST2 the texts may be obtained by setting the
// parameter for a moment, so this is not always a pure read.
ParameterInfo HeadlessHost::getParameter (int index) const
{
    ParameterInfo info;

    if (auto* p = getParameterObject (index))
    {
        info.index = index;

        // Parameters without an id of their own are identified by their index, written as text.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            info.id = hosted->getParameterID();
        else
            info.id = juce::String (index);

        info.name = p->getName (1024);
        info.label = p->getLabel();
        // VST2 has no way to ask for a default, so a fresh instance's value stands in for it.
        info.defaultValue = (getFormat() == PluginFormat::vst2 && (size_t) index < valuesOnCreation.size())
                                ? valuesOnCreation[(size_t) index]
                                : p->getDefaultValue();
        // Read before the texts are asked for, as those calls may change the value for a moment.
        info.currentValue = p->getValue();
        info.defaultText = getParameterText (index, info.defaultValue);
        info.currentText = getParameterText (index, info.currentValue);
        info.numSteps = p->getNumSteps();
        info.discrete = p->isDiscrete();
        info.boolean = p->isBoolean();
        info.automatable = p->isAutomatable();
    }

    return info;
}

std::vector<ParameterInfo> HeadlessHost::getParameters() const
{
    std::vector<ParameterInfo> result;
    const auto num = getNumParameters();
    result.reserve ((size_t) num);

    for (int i = 0; i < num; ++i)
        result.push_back (getParameter (i));

    return result;
}

// Two passes make an id win over a name wherever it stands: if parameter 0 is named "mix" and
// parameter 5 has the id "mix", the result is 5. Both comparisons are exact and case-sensitive.
int HeadlessHost::findParameter (const juce::String& idOrName) const
{
    const auto num = getNumParameters();

    for (int i = 0; i < num; ++i)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (getParameterObject (i)))
            if (hosted->getParameterID() == idOrName)
                return i;

    for (int i = 0; i < num; ++i)
        if (getParameterObject (i)->getName (1024) == idOrName)
            return i;

    return -1;
}

float HeadlessHost::getParameterValue (int index) const
{
    auto* p = getParameterObject (index);
    return p != nullptr ? p->getValue() : 0.0f;
}

bool HeadlessHost::setParameterValue (int index, float normalisedValue)
{
    auto* p = getParameterObject (index);

    if (p == nullptr)
        return false;

    // Values outside 0 to 1 are clamped, so 1.5 is set as 1. setValue() does not notify the
    // parameter's listeners.
    p->setValue (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}

juce::String HeadlessHost::getParameterText (int index, float value) const
{
    auto* p = getParameterObject (index);

    if (p == nullptr)
        return {};

    // The detour is for VST2 parameters without a list of value texts; the others go to JUCE's own
    // conversion at the end.
    if (getFormat() == PluginFormat::vst2 && p->getAllValueStrings().isEmpty())
    {
        if (auto* effect = getVst2Effect (*instance))
        {
            // Widely supported vendor-specific request: text for any value, no state change.
            char text[256] = {};

            // The reply 0xbeef is what marks the request as answered; with any other result the
            // buffer is ignored.
            if (effect->dispatcher (effect, vst2api::effVendorSpecific, vst2api::effGetParamDisplay,
                                    (vst2api::VstIntPtr) index, text, value) == 0xbeef)
                return juce::String::fromUTF8 (text).trim();

            // Otherwise ask for the display of the value while it is set, then restore it.
            const auto previous = p->getValue();

            // When the wanted value is already set, its text can be read without touching the
            // parameter.
            if (value == previous)
                return p->getCurrentValueAsText();

            // The text has to be read between the two calls, because the plug-in reports the
            // display of the value it holds at that moment.
            p->setValue (value);
            auto result = p->getCurrentValueAsText();
            p->setValue (previous);
            return result;
        }
    }

    return p->getText (value, 1024);
}

std::optional<float> HeadlessHost::getParameterValueForText (int index, const juce::String& text) const
{
    auto* p = getParameterObject (index);

    if (p == nullptr)
        return {};

    if (getFormat() == PluginFormat::vst2 && p->getAllValueStrings().isEmpty())
    {
        if (auto* effect = getVst2Effect (*instance))
        {
            // effString2Parameter sets the parameter from the text: read the result back and
            // restore the previous value.
            const auto previous = p->getValue();
            // The dispatcher takes a pointer to writable memory, so the text is copied into a
            // string that lives through the call.
            auto utf8 = text.toStdString();

            const auto handled = effect->dispatcher (effect, vst2api::effString2Parameter, index, 0,
                                                     utf8.data(), 0.0f) != 0;
            // The result is taken before the old value goes back, and the old value goes back even
            // when the plug-in refused the text, in case it changed something anyway.
            const auto parsed = p->getValue();
            p->setValue (previous);

            if (handled)
                return parsed;

            return {};
        }
    }

    // This path returns a number for any text, so here an empty result cannot signal text that
    // made no sense.
    return p->getValueForText (text);
}

//==============================================================================
juce::Result HeadlessHost::prepare (double sampleRate, int maxBlockSize, int numOutputChannels)
{
    // Negotiates the main output's layout and then starts the plug-in for the given rate and
    // largest block. If it fails after release(), the plug-in stays unprepared and render()
    // refuses to run.
    if (instance == nullptr)
        return juce::Result::fail ("no plug-in instance");

    if (sampleRate <= 0.0 || maxBlockSize <= 0)
        return juce::Result::fail ("invalid sample rate or block size");

    if (numOutputChannels <= 0)
        return juce::Result::fail ("invalid number of output channels");

    // The bus layout is changed with processing stopped, so an earlier preparation is undone
    // first.
    release();

    if (instance->getBusCount (false) == 0)
        return juce::Result::fail (getName() + " has no output bus");

    const auto set = channelSetForCount (numOutputChannels);

    // An equal channel count is not enough, since two layouts of the same width can name different
    // speakers. When both agree, the plug-in is not asked to change anything.
    if (instance->getMainBusNumOutputChannels() != numOutputChannels
         || instance->getBus (false, 0)->getCurrentLayout() != set)
    {
        if (! instance->setBusesLayout (layoutWithMainOutput (set, false))
             && ! (instance->getBusCount (true) > 0 && instance->setBusesLayout (layoutWithMainOutput (set, true))))
        {
            juce::String hint;

            // Explains a common refusal: two outputs reported as two mono buses cannot be joined
            // into one stereo main output.
            if (getFormat() == PluginFormat::vst2 && instance->getBusCount (false) > 1)
                hint = " (its " + juce::String (instance->getTotalNumOutputChannels()) + " outputs are reported as "
                     + juce::String (instance->getBusCount (false)) + " separate buses: the module declares no stereo output pins)";

            return juce::Result::fail (getName() + " does not accept a " + set.getDescription() + " output" + hint);
        }
    }

    // Play head, offline mode, precision, rate and block size are all in place before
    // prepareToPlay(), so a plug-in that reads them there finds the final values.
    instance->setPlayHead (playHead.get());
    instance->setNonRealtime (nonRealtime);
    instance->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    instance->prepareToPlay (sampleRate, maxBlockSize);

    // Set last, so that render() is let through only after the plug-in has been started.
    prepared = true;
    preparedRate = sampleRate;
    preparedBlockSize = maxBlockSize;

    pumpMessages();
    return juce::Result::ok();
}

void HeadlessHost::release()
{
    // The flag makes repeated calls harmless: releaseResources() runs once for each successful
    // prepare(). The rate is kept, so positions asked for afterwards are still computed with it.
    if (instance != nullptr && prepared)
    {
        instance->releaseResources();
        pumpMessages();
    }

    prepared = false;
}

//==============================================================================
void HeadlessHost::setTransport (const Transport& newTransport)
{
    transport = newTransport;
    // The count belongs to the old settings; from zero, the next block begins at the new startPpq.
    transportSamples = 0;
}

// Derives the position from the start and the sample count each time instead of adding up
// fractions, so rounding errors do not grow with the length of a render.
juce::AudioPlayHead::PositionInfo HeadlessHost::getCurrentPosition() const
{
    // Without a usable rate or tempo, 48000 Hz and 120 BPM stand in, which keeps the divisions
    // below away from zero.
    const auto rate = preparedRate > 0.0 ? preparedRate : 48000.0;
    const auto bpm = transport.bpm > 0.0 ? transport.bpm : 120.0;
    const auto samplesPerQuarter = rate * 60.0 / bpm;

    // At 48000 Hz and 120 BPM a quarter lasts 24000 samples. Starting at 4 quarters, after 12000
    // samples ppq is 4.5 and timeInSamples is 96000 + 12000 = 108000, or 2.25 seconds.
    auto ppq = transport.startPpq + (double) transportSamples / samplesPerQuarter;
    const auto timeInSamples = (int64_t) std::llround (transport.startPpq * samplesPerQuarter) + transportSamples;

    const auto& loop = transport.loop;
    // A loop counts only if it has a length and the start lies before its end; starting beyond the
    // end plays straight on.
    const auto looping = loop.has_value() && loop->ppqEnd > loop->ppqStart && transport.startPpq < loop->ppqEnd;

    // With a loop from 0 to 4, a ppq of 9 is 5 past the end, and the remainder of 5 / 4 puts it at
    // 1. Only ppq wraps; the time in samples keeps counting.
    if (looping && ppq >= loop->ppqEnd)
        ppq = loop->ppqStart + std::fmod (ppq - loop->ppqEnd, loop->ppqEnd - loop->ppqStart);

    // The time signature is fixed at 4/4, so a bar is four quarters: ppq 9 lies in bar 2, which
    // starts at 8. Rounding down also suits positions before zero: -1 is in bar -1, starting at
    // -4.
    const auto bar = std::floor (ppq / 4.0);

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * 4.0);
    info.setBarCount ((int64_t) bar);
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / rate);
    info.setEditOriginTime (0.0);
    info.setIsPlaying (transport.playing);
    info.setIsRecording (false);
    info.setIsLooping (looping);

    if (looping)
        info.setLoopPoints (*loop);

    return info;
}

// Renders the whole request in blocks, feeding silence to the inputs and keeping the main output
// bus. After a failure the output buffer is as the caller passed it.
juce::Result HeadlessHost::render (const RenderRequest& request, juce::AudioBuffer<float>& output)
{
    if (instance == nullptr)
        return juce::Result::fail ("no plug-in instance");

    if (! prepared)
        return juce::Result::fail ("the plug-in has not been prepared");

    // Audio buffers are measured in int, so longer requests are refused before the casts below. A
    // length of zero is allowed and gives an empty result.
    if (request.numSamples < 0 || request.numSamples > std::numeric_limits<int>::max())
        return juce::Result::fail ("length out of range: " + juce::String (request.numSamples));

    const auto blockSize = request.blockSize > 0 ? request.blockSize : preparedBlockSize;

    // The plug-in was prepared for a largest block and must not be given a bigger one.
    if (blockSize > preparedBlockSize)
        return juce::Result::fail ("block size " + juce::String (blockSize) + " exceeds the prepared maximum of "
                                   + juce::String (preparedBlockSize));

    const auto numOut = instance->getMainBusNumOutputChannels();
    // Inputs and outputs share one buffer when processing, so it needs the larger of the two
    // totals, over all buses.
    const auto numBufferChannels = std::max (instance->getTotalNumInputChannels(),
                                             instance->getTotalNumOutputChannels());

    std::vector<const TimedMidiEvent*> events;
    events.reserve (request.midi.size());

    // Events outside the rendered range and events without bytes are left out. The list holds
    // pointers into the request, so the events themselves are not copied.
    for (auto& e : request.midi)
        if (e.samplePosition >= 0 && e.samplePosition < request.numSamples && ! e.bytes.empty())
            events.push_back (&e);

    // Stability keeps events at the same sample in the order given, so a note-off listed before a
    // new note-on of the same key still comes first.
    std::stable_sort (events.begin(), events.end(),
                      [] (auto* a, auto* b) { return a->samplePosition < b->samplePosition; });

    output.setSize (numOut, (int) request.numSamples);
    output.clear();

    juce::AudioBuffer<float> buffer (std::max (1, numBufferChannels), preparedBlockSize);
    juce::MidiBuffer midi;
    BlockSizeSequence sizes (blockSize, request.randomBlockSeed);
    size_t nextEvent = 0;

    for (int64_t pos = 0; pos < request.numSamples;)
    {
        // The last block is cut to what is left: 1000 samples in blocks of 512 become 512 and 488.
        const auto n = (int) std::min<int64_t> (sizes.next(), request.numSamples - pos);

        // Cleared for each block, because a plug-in may leave MIDI output of its own in this
        // buffer.
        midi.clear();

        // The events are sorted, so one index moving forward serves the whole render. Their
        // positions become relative to the block: an event at 700 in a block starting at 512 gets
        // offset 188.
        for (; nextEvent < events.size() && events[nextEvent]->samplePosition < pos + n; ++nextEvent)
        {
            auto& e = *events[nextEvent];
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), (int) (e.samplePosition - pos));
        }

        // Set before processBlock(), and valid for the block's first sample. A loop end inside a
        // block does not split it; the wrapped position shows up with the next block.
        playHead->position = getCurrentPosition();

        if (playHeadLog != nullptr)
            playHeadLog->push_back ({ pos, n, playHead->position });

        // The last argument keeps the memory allocated for the largest block, so varying sizes
        // cause no new allocation.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();

        {
            // As a host's audio callback does: state calls on other threads wait for the block.
            const juce::ScopedLock sl (instance->getCallbackLock());
            instance->processBlock (buffer, midi);
        }

        for (int ch = 0; ch < numOut; ++ch)
        {
            // The main bus need not map one to one onto the buffer's channels, so JUCE is asked
            // for each index. A channel with no match stays silent, as the output was cleared.
            const auto source = instance->getChannelIndexInProcessBlockBuffer (false, 0, ch);

            if (source >= 0 && source < buffer.getNumChannels())
                output.copyFrom (ch, (int) pos, buffer, source, 0, n);
        }

        // While stopped, each block reports the same position, although audio is still rendered.
        if (transport.playing)
            transportSamples += n;

        pos += n;
    }

    // Leaves the play head just after the rendered audio, where the next render() carries on
    // unless setTransport() is called first.
    playHead->position = getCurrentPosition();
    return juce::Result::ok();
}

juce::AudioBuffer<float> HeadlessHost::render (const RenderRequest& request)
{
    juce::AudioBuffer<float> output;

    // The reason for a failure is lost here; callers see a buffer with no channels.
    if (render (request, output).failed())
        return {};

    return output;
}

//==============================================================================
juce::MemoryBlock HeadlessHost::getState() const
{
    juce::MemoryBlock state;

    if (instance != nullptr)
    {
        // The pump comes after the call, once the data is already in the block; without an
        // instance the block stays empty.
        instance->getStateInformation (state);
        pumpMessages();
    }

    return state;
}

juce::Result HeadlessHost::setState (const juce::MemoryBlock& state)
{
    if (instance == nullptr)
        return juce::Result::fail ("no plug-in instance");

    // An empty block is refused before it reaches the plug-in.
    if (state.isEmpty())
        return juce::Result::fail ("empty state");

    instance->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    return juce::Result::ok();
}

//==============================================================================
std::optional<juce::Rectangle<int>> HeadlessHost::getPluginEditorBounds() const
{
    // Asks the plug-in itself for its editor's size, and does so only while an editor window is
    // open.
    if (editorWindow == nullptr || instance == nullptr)
        return {};

    // With no format known, the VST3 case is used, which gives no size.
    switch (getFormat().value_or (PluginFormat::vst3))
    {
        case PluginFormat::vst2:
            if (auto* effect = getVst2Effect (*instance))
            {
                // The plug-in points this at a rectangle of its own, so nothing is freed here. It
                // starts as null to show when the request was not answered.
                vst2api::ERect* rect = nullptr;
                effect->dispatcher (effect, vst2api::effEditGetRect, 0, 0, &rect, 0.0f);

                if (rect != nullptr)
                    return juce::Rectangle<int> (rect->right - rect->left, rect->bottom - rect->top);
            }

            return {};

        case PluginFormat::clap:
           #if QX41_HOST_CLAP
            if (auto* clap = dynamic_cast<ClapPluginInstance*> (instance.get()))
            {
                const auto* plugin = clap->getClapPlugin();
                const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
                uint32_t width = 0, height = 0;

                // Both the extension and the function in it are optional, so each is checked
                // before the call.
                if (gui != nullptr && gui->get_size != nullptr && gui->get_size (plugin, &width, &height))
                    return juce::Rectangle<int> ((int) width, (int) height);
            }
           #endif
            return {};

        case PluginFormat::vst3:
            return {};
    }

    return {};
}

//==============================================================================
void HeadlessHost::pumpMessages (int milliseconds)
{
    // Does nothing without a message manager or on another thread, so methods that pump can also
    // be used from a render thread. The manager is not created as a side effect.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || ! mm->isThisTheMessageThread())
        return;

    // At least 1 ms is used, so a request for zero still dispatches messages.
    mm->runDispatchLoopUntil (std::max (1, milliseconds));
}

bool HeadlessHost::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, timeoutMilliseconds);

    // The condition is tested before the clock, so with a timeout of 0 it is still checked once,
    // and a condition that has come true counts even after the deadline.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (5);
    }

    return true;
}

juce::Result HeadlessHost::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                     double sampleRate, int bitsPerSample)
{
    // These are the depths allowed here; JUCE writes 32-bit WAV as floating point.
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return juce::Result::fail ("unsupported WAV bit depth " + juce::String (bitsPerSample));

    if (audio.getNumChannels() <= 0)
        return juce::Result::fail ("no audio channels to write");

    if (auto parent = file.getParentDirectory(); ! parent.isDirectory())
        if (auto r = parent.createDirectory(); r.failed())
            return juce::Result::fail ("cannot create " + parent.getFullPathName() + ": " + r.getErrorMessage());

    // An output stream opened on an existing file starts at its end, so the old file has to go or
    // the new audio would follow its contents.
    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("cannot replace " + file.getFullPathName());

    auto stream = file.createOutputStream();

    if (stream == nullptr || stream->failedToOpen())
        return juce::Result::fail ("cannot write " + file.getFullPathName()
                                   + (stream != nullptr ? ": " + stream->getStatus().getErrorMessage() : juce::String()));

    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created, so until then this pointer keeps it
    // and closes it on failure.
    std::unique_ptr<juce::OutputStream> out (stream.release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot create a WAV writer for " + file.getFullPathName());

    // Without this both objects would delete the same stream.
    out.release(); // now owned by the writer

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("failed writing " + file.getFullPathName());

    // Destroying the writer completes the WAV header and closes the file, so the file is finished
    // before success is reported.
    writer.reset();
    return juce::Result::ok();
}

} // namespace qx41::host

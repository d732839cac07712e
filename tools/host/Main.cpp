// qx41-host: renders, inspects and exercises a plug-in module from the command line, without
// a display or an audio device.

#include "HeadlessHost.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using qx41::host::HeadlessHost;
using qx41::host::PluginFormat;
using qx41::host::RenderRequest;
using qx41::host::TimedMidiEvent;
using qx41::host::Transport;

namespace
{

// main turns what run throws into these codes: a UsageError ends in 2, while a Failure or another
// standard exception ends in 1.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// The defaults in brackets repeat the ones passed to getNumber and getInteger in the commands, so
// a default has to be changed in both places.
const char* const usageText = R"(usage:
  qx41-host render --plugin PATH --out FILE.wav [options]
  qx41-host params --plugin PATH [--format VST3|VST2|CLAP] [--automatable]
  qx41-host info   --plugin PATH [--format VST3|VST2|CLAP]
  qx41-host state  --plugin PATH --out FILE [--format VST3|VST2|CLAP] [--set P=V]... [--load-state FILE]
  qx41-host snapshot --plugin PATH --out FILE.png [--format VST3|VST2|CLAP] [--scale S] [--load-state FILE]
  qx41-host help

common:
  --plugin PATH            a .vst3 bundle folder, a VST2 .so or a .clap module
  --format VST3|VST2|CLAP  default: from the file name (.vst3 -> VST3, .so -> VST2, .clap -> CLAP)
  --verbose                also show what the plug-in hosting code logs

params:
  prints index, ID, name, default (normalised) and the plug-in's text for the default;
  --automatable lists only automatable parameters

render options:
  --rate HZ                sample rate (48000)
  --block N                block size, or the largest block with --random-blocks (512)
  --random-blocks SEED     pseudo-random block sizes in [1, N] from SEED
  --channels 1|2           main output layout (2)
  --seconds S              length in seconds (8), or
  --samples N              length in samples
  --bpm BPM                transport tempo (120)
  --start-ppq Q            transport start position in quarter notes (0)
  --play | --no-play       transport running or stopped (--play)
  --note SAMPLE:NOTE:VEL[:LEN]
                           note-on at SAMPLE; with LEN > 0 also a note-off LEN samples later
  --midi SAMPLE:HEXBYTES   any MIDI message, e.g. --midi 0:B00740 (CC 7 = 64)
  --midi-channel N         channel of --note events, 1..16 (1)
  --set PARAM=VALUE        set a parameter (ID, name or #index) to a normalised value
  --set-text PARAM=TEXT    set a parameter from the plug-in's own text for a value
  --load-state FILE        restore a state chunk before rendering
  --save-state FILE        save the state chunk after rendering
  --offline                render in non-realtime mode
  --bits 16|24|32          WAV sample format, 32 = float (24)
  --out FILE.wav           output file

snapshot:
  opens the plug-in's editor on the current display (for example under xvfb-run), sizes it
  to S times its size at scale 1 (1) and writes what the display shows as a PNG

Values are printed tab-separated. Errors go to stderr; the exit code is 1 for failures and
2 for usage errors.
)";

//==============================================================================
struct UsageError
{
    // main prints this after the program name and follows it with a hint to run help.
    std::string message;
};

// Thrown when the command line was well formed but the work could not be done, for example when a
// module does not load or a file cannot be written. Unknown parameters count as this too, because
// they can only be judged against the loaded plug-in.
struct Failure
{
    std::string message;
};

// The options that follow the command, kept as text and converted when a command asks for them. A
// malformed number is therefore reported on reading, not on parsing. Repeated options keep their
// command-line order: getAll returns every value, get returns the last.
class Arguments
{
public:
    // Starts at 2 because argv[0] is the program and argv[1] the command. "--rate 44100" and
    // "--rate=44100" are stored alike.
    Arguments (int argc, char** argv)
    {
        for (int i = 2; i < argc; ++i)
        {
            std::string arg (argv[i]);

            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (arg.rfind ("--", 0) != 0)
                throw UsageError { "unexpected argument '" + arg + "'" };

            auto name = arg.substr (2);
            std::optional<std::string> value;

            // Only the first '=' separates name from value, so "--set=gain=0.5" gives the name
            // "set" and the value "gain=0.5".
            if (auto eq = name.find ('='); eq != std::string::npos)
            {
                value = name.substr (eq + 1);
                name = name.substr (0, eq);
            }

            if (isFlag (name))
            {
                if (value.has_value())
                    throw UsageError { "--" + name + " takes no value" };

                // A flag stores an empty string so that has() finds it in the same map as the
                // valued options.
                options[name].push_back ({});
                continue;
            }

            if (! isOption (name))
                throw UsageError { "unknown option --" + name };

            if (! value.has_value())
            {
                if (i + 1 >= argc)
                    throw UsageError { "--" + name + " needs a value" };

                // The next argument is taken as it is, even if it starts with a dash, so
                // "--start-ppq -4" works. Advancing i keeps the loop from reading the value as an
                // option of its own.
                value = argv[++i];
            }

            options[name].push_back (*value);
        }
    }

    bool has (const std::string& name) const    { return options.count (name) != 0; }

    std::optional<std::string> get (const std::string& name) const
    {
        auto it = options.find (name);

        if (it == options.end())
            return {};

        // The list is never empty, since an entry is created only by pushing a value into it. The
        // last value wins: "--rate 44100 --rate 96000" gives 96000.
        return it->second.back();
    }

    std::vector<std::string> getAll (const std::string& name) const
    {
        auto it = options.find (name);
        return it != options.end() ? it->second : std::vector<std::string>();
    }

    std::string require (const std::string& name) const
    {
        if (auto v = get (name))
            return *v;

        throw UsageError { "missing --" + name };
    }

    double getNumber (const std::string& name, double defaultValue) const
    {
        auto v = get (name);

        if (! v.has_value())
            return defaultValue;

        try
        {
            size_t used = 0;
            // stod stops at the first character it cannot use, so the count has to match the whole
            // text: "48000Hz" stops after 5 of 7 characters and is refused. Empty or out-of-range
            // text makes stod throw, which ends in the same usage error below.
            auto d = std::stod (*v, &used);

            if (used == v->size())
                return d;
        }
        catch (const std::exception&) {}

        throw UsageError { "--" + name + ": not a number: '" + *v + "'" };
    }

    int64_t getInteger (const std::string& name, int64_t defaultValue) const
    {
        auto v = get (name);

        if (! v.has_value())
            return defaultValue;

        return parseInteger (*v, "--" + name);
    }

    /** Rejects options that a subcommand does not use. */
    void allowOnly (std::initializer_list<const char*> allowed) const
    {
        for (auto& [name, values] : options)
        {
            // Every command accepts --verbose because run handles it before the command starts.
            bool ok = name == "verbose";

            for (auto* a : allowed)
                ok = ok || name == a;

            if (! ok)
                throw UsageError { "--" + name + " does not apply to this command" };
        }
    }

    static int64_t parseInteger (const std::string& text, const std::string& what)
    {
        try
        {
            size_t used = 0;
            // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is octal 8. "08" is
            // refused, because parsing stops after the leading zero.
            auto n = std::stoll (text, &used, 0);

            if (used == text.size())
                return n;
        }
        catch (const std::exception&) {}

        throw UsageError { what + ": not an integer: '" + text + "'" };
    }

private:
    // Decides whether the parser takes a value for a name. A new switch belongs here, a new valued
    // option in isOption; a name in neither list is rejected as unknown. The command must also
    // list it in its allowOnly call.
    static bool isFlag (const std::string& n)
    {
        return n == "play" || n == "no-play" || n == "offline" || n == "automatable" || n == "verbose";
    }

    static bool isOption (const std::string& n)
    {
        static const char* const names[] = { "plugin", "format", "rate", "block", "random-blocks", "channels",
                                             "seconds", "samples", "bpm", "start-ppq", "note", "midi",
                                             "midi-channel", "set", "set-text", "load-state", "save-state",
                                             "bits", "out", "scale" };

        for (auto* name : names)
            if (n == name)
                return true;

        return false;
    }

    // Keyed by the name without its dashes.
    std::map<std::string, std::vector<std::string>> options;
};

// Keeps empty parts, so n separators give n + 1 parts: "0:60:" becomes "0", "60" and "", and empty
// text gives one empty part. The note parser relies on this to count its fields.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;

    for (;;)
    {
        auto end = text.find (separator, start);
        // When no separator is left, end is npos and the length is far too large; substr cuts it
        // to the rest of the text.
        parts.push_back (text.substr (start, end - start));

        if (end == std::string::npos)
            return parts;

        start = end + 1;
    }
}

std::string toStd (const juce::String& s)     { return s.toStdString(); }

std::string formatValue (float v)
{
    // snprintf cuts the text to fit this buffer instead of running past it. A value of 0.5 prints
    // as "0.500000".
    char text[32];
    std::snprintf (text, sizeof (text), "%.6f", (double) v);
    return text;
}

// replaceCharacters maps by position, so the replacement needs one space for each character
// replaced.
std::string clean (const juce::String& s)
{
    // Keep the tab-separated output one record per line.
    return toStd (s.replaceCharacters ("\t\r\n", "   "));
}

//==============================================================================
void openPlugin (HeadlessHost& host, const Arguments& args)
{
    // getChildFile resolves a relative path against the working directory and returns an absolute
    // path unchanged. The other file options are resolved the same way.
    const juce::File module (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (args.require ("plugin"))));
    std::optional<PluginFormat> format;

    // An explicit --format wins, and the file name is not consulted then.
    if (auto f = args.get ("format"))
    {
        format = qx41::host::parsePluginFormat (*f);

        if (! format.has_value())
            throw UsageError { "unknown format '" + *f + "' (use VST3, VST2 or CLAP)" };
    }
    else
    {
        format = qx41::host::guessPluginFormat (module);

        if (! format.has_value())
            throw UsageError { "cannot tell the format of " + toStd (module.getFullPathName()) + ": use --format" };
    }

    // Returning from here means the load succeeded, which the commands depend on when they use the
    // host without further checks.
    if (auto r = host.load (module, *format); r.failed())
        throw Failure { toStd (r.getErrorMessage()) };
}

// Turns a PARAM key into an index: "#3" means index 3, anything else is looked up as an ID or
// name. A parameter whose name starts with '#' can therefore not be reached by that name.
int findParameterOrThrow (const HeadlessHost& host, const std::string& key)
{
    if (! key.empty() && key[0] == '#')
    {
        const auto index = (int) Arguments::parseInteger (key.substr (1), "parameter index");

        // Zero is accepted and the count itself is not: with 10 parameters, 0 to 9 pass.
        if (! juce::isPositiveAndBelow (index, host.getNumParameters()))
            throw Failure { "no parameter with index " + key.substr (1) };

        return index;
    }

    const auto index = host.findParameter (juce::String (key));

    if (index < 0)
        throw Failure { "no parameter with ID or name '" + key + "'" };

    return index;
}

// Applies all --set options, then all --set-text options, each group in command-line order. If
// both address the same parameter, --set-text is applied last wherever it stood on the command
// line.
void applyParameterOptions (HeadlessHost& host, const Arguments& args)
{
    for (auto& s : args.getAll ("set"))
    {
        // Splits at the first '=', so a parameter with '=' in its name has to be addressed by ID
        // or #index.
        const auto eq = s.find ('=');

        if (eq == std::string::npos)
            throw UsageError { "--set expects PARAM=VALUE, got '" + s + "'" };

        const auto index = findParameterOrThrow (host, s.substr (0, eq));
        const auto valueText = s.substr (eq + 1);
        float value = 0.0f;

        try
        {
            size_t used = 0;
            value = std::stof (valueText, &used);

            // Thrown only to reach the handler below, so trailing text such as "0.5x" gives the
            // same message as text that stof rejects.
            if (used != valueText.size())
                throw std::invalid_argument ("");
        }
        catch (const std::exception&)
        {
            throw UsageError { "--set: not a number: '" + valueText + "'" };
        }

        if (value < 0.0f || value > 1.0f)
            throw UsageError { "--set: normalised values lie in [0, 1], got " + valueText };

        host.setParameterValue (index, value);
    }

    for (auto& s : args.getAll ("set-text"))
    {
        const auto eq = s.find ('=');

        if (eq == std::string::npos)
            throw UsageError { "--set-text expects PARAM=TEXT, got '" + s + "'" };

        const auto index = findParameterOrThrow (host, s.substr (0, eq));
        // The plug-in turns the text into a normalised value, so no range check follows here. An
        // empty result is a Failure, not a usage error, because only the loaded plug-in can tell
        // which texts it accepts.
        const auto value = host.getParameterValueForText (index, juce::String (s.substr (eq + 1)));

        if (! value.has_value())
            throw Failure { "the plug-in does not accept '" + s.substr (eq + 1) + "' for " + s.substr (0, eq) };

        host.setParameterValue (index, *value);
    }
}

// Does nothing without --load-state. Callers that also set parameters call this first, so that
// explicit values are applied on top of the restored state.
void loadStateOption (HeadlessHost& host, const Arguments& args)
{
    if (auto path = args.get ("load-state"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (*path));
        juce::MemoryBlock state;

        if (! file.loadFileAsData (state))
            throw Failure { "cannot read " + toStd (file.getFullPathName()) };

        if (auto r = host.setState (state); r.failed())
            throw Failure { toStd (r.getErrorMessage()) };
    }
}

void saveState (HeadlessHost& host, const std::string& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    const auto state = host.getState();

    // Checked before the file is touched, so an existing file survives when the plug-in returns
    // nothing.
    if (state.isEmpty())
        throw Failure { "the plug-in returned an empty state" };

    if (! file.replaceWithData (state.getData(), state.getSize()))
        throw Failure { "cannot write " + toStd (file.getFullPathName()) };
}

// Spaces and commas are dropped before pairing, so "B00740", "B0 07 40" and "B0,07,40" all give
// the three bytes B0, 07, 40. Because pairs form after that, "B 0" also reads as B0.
std::vector<uint8_t> parseHexBytes (const std::string& hex, const std::string& what)
{
    std::string digits;

    for (auto c : hex)
        if (c != ' ' && c != ',')
            digits += c;

    if (digits.empty() || digits.size() % 2 != 0)
        throw UsageError { what + ": expected an even number of hex digits" };

    std::vector<uint8_t> bytes;

    for (size_t i = 0; i < digits.size(); i += 2)
    {
        const auto pair = digits.substr (i, 2);

        // Both characters are tested because stoi alone would accept "4g" as 4. The cast is needed
        // because isxdigit is undefined for negative char values.
        if (! std::isxdigit ((unsigned char) pair[0]) || ! std::isxdigit ((unsigned char) pair[1]))
            throw UsageError { what + ": not hex: '" + pair + "'" };

        bytes.push_back ((uint8_t) std::stoi (pair, nullptr, 16));
    }

    return bytes;
}

//==============================================================================
int commandInfo (const Arguments& args)
{
    args.allowOnly ({ "plugin", "format" });

    HeadlessHost host;
    openPlugin (host, args);

    // These reads are unchecked and rely on openPlugin having returned, as it throws when the load
    // fails.
    const auto format = host.getFormat();
    const auto* type = host.getPluginTypes()[0];

    std::cout << "name\t"       << clean (host.getName()) << "\n"
              << "format\t"     << toStd (qx41::host::getPluginFormatName (*format)) << "\n"
              << "vendor\t"     << clean (type->manufacturerName) << "\n"
              << "version\t"    << clean (type->version) << "\n"
              << "instrument\t" << (type->isInstrument ? "yes" : "no") << "\n"
              << "inputs\t"     << host.getMainInputChannels() << "\n"
              << "outputs\t"    << host.getMainOutputChannels() << "\n"
              << "midi-input\t" << (host.acceptsMidi() ? "yes" : "no") << "\n"
              << "latency\t"    << host.getLatencySamples() << "\n"
              << "parameters\t" << host.getNumParameters() << "\n";

    const auto mono = host.acceptsMonoOutput();
    const auto stereo = host.acceptsStereoOutput();

    std::cout << "mono\t"   << (mono ? "yes" : "no") << "\n"
              << "stereo\t" << (stereo ? "yes" : "no") << "\n";

    return exitOk;
}

int commandParams (const Arguments& args)
{
    args.allowOnly ({ "plugin", "format", "automatable" });

    HeadlessHost host;
    openPlugin (host, args);

    // Without --automatable every parameter is printed; with it, those not marked automatable are
    // skipped. Texts that come from the plug-in go through clean so that they cannot add columns
    // or lines.
    for (auto& p : host.getParameters())
        if (p.automatable || ! args.has ("automatable"))
            std::cout << p.index << "\t" << clean (p.id) << "\t" << clean (p.name) << "\t"
                  << formatValue (p.defaultValue) << "\t" << clean (p.defaultText) << "\n";

    return exitOk;
}

int commandState (const Arguments& args)
{
    args.allowOnly ({ "plugin", "format", "out", "set", "set-text", "load-state" });

    HeadlessHost host;
    openPlugin (host, args);
    loadStateOption (host, args);
    applyParameterOptions (host, args);
    // Dispatches pending messages between the parameter changes and the reading of the state, so
    // that work the plug-in does on the message thread has a chance to be included.
    HeadlessHost::pumpMessages (10);
    saveState (host, args.require ("out"));
    return exitOk;
}

// Ranges and events are checked before a host exists, so a bad value there ends the run without
// loading the module. --set and --set-text are checked later, since they need the plug-in's
// parameters. After that the order is state, parameters, prepare, transport, render, save,
// release.
int commandRender (const Arguments& args)
{
    args.allowOnly ({ "plugin", "format", "rate", "block", "random-blocks", "channels", "seconds", "samples",
                      "bpm", "start-ppq", "play", "no-play", "note", "midi", "midi-channel", "set", "set-text",
                      "load-state", "save-state", "offline", "bits", "out" });

    const auto outPath = args.require ("out");
    const auto rate = args.getNumber ("rate", 48000.0);
    const auto block = args.getInteger ("block", 512);
    const auto channels = args.getInteger ("channels", 2);
    const auto bpm = args.getNumber ("bpm", 120.0);
    const auto startPpq = args.getNumber ("start-ppq", 0.0);
    const auto midiChannel = args.getInteger ("midi-channel", 1);
    const auto bits = args.getInteger ("bits", 24);

    if (rate < 1000.0 || rate > 768000.0)   throw UsageError { "--rate must lie in [1000, 768000]" };
    if (block < 1 || block > 65536)         throw UsageError { "--block must lie in [1, 65536]" };
    if (channels != 1 && channels != 2)     throw UsageError { "--channels must be 1 or 2" };
    if (bpm <= 0.0 || bpm > 1000.0)         throw UsageError { "--bpm must lie in (0, 1000]" };
    if (midiChannel < 1 || midiChannel > 16) throw UsageError { "--midi-channel must lie in [1, 16]" };
    if (bits != 16 && bits != 24 && bits != 32) throw UsageError { "--bits must be 16, 24 or 32" };
    if (args.has ("play") && args.has ("no-play")) throw UsageError { "--play and --no-play are exclusive" };
    if (args.has ("seconds") && args.has ("samples")) throw UsageError { "--seconds and --samples are exclusive" };

    // Seconds are rounded to the nearest sample: 0.5 s at 44100 Hz is 22050. With neither length
    // option the result is 8 s, or 384000 samples at 48000 Hz.
    int64_t numSamples = 0;

    if (args.has ("samples"))
        numSamples = args.getInteger ("samples", 0);
    else
        numSamples = (int64_t) std::llround (args.getNumber ("seconds", 8.0) * rate);

    // The rate loses its fraction before the multiplication. At 48000 Hz the limit is 172800000
    // samples.
    if (numSamples < 1 || numSamples > (int64_t) rate * 3600)
        throw UsageError { "the length must lie between one sample and one hour" };

    RenderRequest request;
    request.numSamples = numSamples;
    request.blockSize = (int) block;

    // The seed is parsed as signed and then converted, so -1 becomes the largest 64-bit value.
    // Without the option the request keeps its initial seed.
    if (auto seed = args.get ("random-blocks"))
        request.randomBlockSeed = (uint64_t) Arguments::parseInteger (*seed, "--random-blocks");

    // "0:60:100:24000" adds a note-on at sample 0 and a note-off at 24000. A length that is absent
    // or 0 adds no note-off. The ranges are checked on 64-bit values, before the casts to int.
    for (auto& n : args.getAll ("note"))
    {
        const auto parts = split (n, ':');

        if (parts.size() < 3 || parts.size() > 4)
            throw UsageError { "--note expects SAMPLE:NOTE:VEL[:LEN], got '" + n + "'" };

        const auto pos = Arguments::parseInteger (parts[0], "--note sample");
        const auto note = Arguments::parseInteger (parts[1], "--note note");
        const auto vel = Arguments::parseInteger (parts[2], "--note velocity");
        const auto len = parts.size() == 4 ? Arguments::parseInteger (parts[3], "--note length") : 0;

        if (pos < 0)                  throw UsageError { "--note: negative sample position in '" + n + "'" };
        if (note < 0 || note > 127)   throw UsageError { "--note: note must lie in [0, 127] in '" + n + "'" };
        // Velocity 0 is refused because MIDI treats such a note-on as a note-off.
        if (vel < 1 || vel > 127)     throw UsageError { "--note: velocity must lie in [1, 127] in '" + n + "'" };
        if (len < 0)                  throw UsageError { "--note: negative length in '" + n + "'" };

        request.midi.push_back (TimedMidiEvent::noteOn (pos, (int) midiChannel, (int) note, (int) vel));

        if (len > 0)
            request.midi.push_back (TimedMidiEvent::noteOff (pos + len, (int) midiChannel, (int) note));
    }

    // Events are appended in option order with all notes ahead of these messages, so request.midi
    // is not in time order at this point.
    for (auto& m : args.getAll ("midi"))
    {
        const auto colon = m.find (':');

        if (colon == std::string::npos)
            throw UsageError { "--midi expects SAMPLE:HEXBYTES, got '" + m + "'" };

        const auto pos = Arguments::parseInteger (m.substr (0, colon), "--midi sample");

        if (pos < 0)
            throw UsageError { "--midi: negative sample position in '" + m + "'" };

        // The bytes go in as given. --midi-channel has no effect here, because the channel is part
        // of the status byte: B0 is a controller change on channel 1.
        request.midi.push_back ({ pos, parseHexBytes (m.substr (colon + 1), "--midi") });
    }

    HeadlessHost host;
    openPlugin (host, args);
    loadStateOption (host, args);
    applyParameterOptions (host, args);

    host.setNonRealtime (args.has ("offline"));

    // The block size is the upper bound for the whole render, also when random sizes are used.
    if (auto r = host.prepare (rate, (int) block, (int) channels); r.failed())
        throw Failure { toStd (r.getErrorMessage()) };

    // The transport runs unless --no-play is given; --play only spells out the default.
    host.setTransport (Transport { bpm, startPpq, ! args.has ("no-play") });

    juce::AudioBuffer<float> audio;

    if (auto r = host.render (request, audio); r.failed())
        throw Failure { toStd (r.getErrorMessage()) };

    // Read after rendering and before release, so the chunk can include what the rendered events
    // changed.
    if (auto state = args.get ("save-state"))
        saveState (host, *state);

    host.release();

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (outPath));

    if (auto r = HeadlessHost::writeWav (outFile, audio, rate, (int) bits); r.failed())
        throw Failure { toStd (r.getErrorMessage()) };

    // The largest absolute sample over all channels. Silence prints as 0.000000, and 1.0 is full
    // scale.
    float peak = 0.0f;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));

    std::cout << "wrote\t" << toStd (outFile.getFullPathName()) << "\n"
              << "samples\t" << audio.getNumSamples() << "\n"
              << "channels\t" << audio.getNumChannels() << "\n"
              << "peak\t" << formatValue (peak) << "\n";

    return exitOk;
}

// Opens, resizes, captures and closes in that order, since both resizing and capturing need the
// open window. --scale is checked before the module is loaded.
int commandSnapshot (const Arguments& args)
{
    args.allowOnly ({ "plugin", "format", "out", "scale", "load-state" });
    const auto outPath = args.require ("out");
    const auto scale = args.getNumber ("scale", 1.0);

    // Written as a negated range so that "nan", which stod accepts, is refused: every comparison
    // with it is false.
    if (! (scale > 0.0 && scale <= 4.0))
        throw UsageError { "--scale must be above 0 and at most 4" };

    HeadlessHost host;
    openPlugin (host, args);
    loadStateOption (host, args);

    if (auto r = host.openEditor(); r.failed())
        throw Failure { toStd (r.getErrorMessage()) };

    // The product's window is laid out at 912 x 672 and keeps that aspect at every scale.
    constexpr int designWidth = 912, designHeight = 672;
    // Taken before the resize to report the size the plug-in chose itself. getEditor is not null
    // here because openEditor succeeded, and the rectangle is a copy that outlives the editor.
    const auto opened = host.getEditor()->getLocalBounds();
    // The casts drop fractions: scale 1.5 asks for 1368 x 1008, and 0.33 for 300 x 221. The
    // returned size is read back from the editor, so it shows any adjustment the plug-in made.
    const auto size = host.resizeEditor ((int) (designWidth * scale), (int) (designHeight * scale));
    const auto image = host.snapshotEditor();
    // Closed before the image is checked, so the window is also gone when the capture failed.
    host.closeEditor();

    if (! image.isValid())
        throw Failure { "could not read the editor back from the display" };

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (outPath));
    // FileOutputStream appends to an existing file, so an old image has to be removed first or the
    // new PNG would land behind it.
    outFile.deleteFile();
    juce::FileOutputStream out (outFile);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        throw Failure { "cannot write " + toStd (outFile.getFullPathName()) };

    std::cout << "wrote\t" << toStd (outFile.getFullPathName()) << "\n"
              << "opened\t" << opened.getWidth() << "x" << opened.getHeight() << "\n"
              << "size\t" << size.getWidth() << "x" << size.getHeight() << "\n";
    return exitOk;
}

// Discards every message; run installs it unless --verbose is given.
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

int run (int argc, char** argv)
{
    if (argc < 2)
        throw UsageError { "missing command" };

    const std::string command (argv[1]);

    // Handled before the options are parsed, so whatever follows "help" is ignored.
    if (command == "help" || command == "--help" || command == "-h")
    {
        std::cout << usageText;
        return exitOk;
    }

    // Parsed before the command name is checked, so a bad option is reported ahead of an unknown
    // command.
    const Arguments args (argc, argv);

    // JUCE's hosting classes log progress ("Attempting to load VST: ...") to stderr; keep the
    // tool's output to its own messages unless asked.
    QuietLogger quietLogger;
    const bool quiet = ! args.has ("verbose");

    if (quiet)
        juce::Logger::setCurrentLogger (&quietLogger);

    // Runs on return and on exceptions alike. It is declared after quietLogger and so is destroyed
    // before it, which keeps JUCE from holding a pointer to a dead logger. The hosts live inside
    // the command functions and are gone by then, so their unloading is still quiet.
    const juce::ScopeGuard restoreLogger { [quiet] { if (quiet) juce::Logger::setCurrentLogger (nullptr); } };

    if (command == "render")  return commandRender (args);
    if (command == "params")  return commandParams (args);
    if (command == "info")    return commandInfo (args);
    if (command == "state")   return commandState (args);
    if (command == "snapshot") return commandSnapshot (args);

    throw UsageError { "unknown command '" + command + "'" };
}

} // namespace

int main (int argc, char** argv)
{
    // Declared outside the inner scope so that JUCE is shut down before the code is returned.
    int result = exitOk;

    {
        // Plug-ins need a message manager; this thread becomes the message thread.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        // The handlers sit inside the initialiser's scope, so a host unwound by an exception is
        // destroyed while the message manager still exists.
        try
        {
            result = run (argc, argv);
        }
        catch (const UsageError& e)
        {
            std::cerr << "qx41-host: error: " << e.message << "\n"
                      << "run 'qx41-host help' for usage\n";
            result = exitUsage;
        }
        catch (const Failure& e)
        {
            std::cerr << "qx41-host: error: " << e.message << "\n";
            result = exitFailure;
        }
        catch (const std::exception& e)
        {
            std::cerr << "qx41-host: error: " << e.what() << "\n";
            result = exitFailure;
        }

        // Results are written out before JUCE shuts down at the end of this scope.
        std::cout.flush();
    }

    return result;
}

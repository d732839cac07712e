// The pattern as a standard MIDI file for the drag-out: read back byte by byte (the order at
// equal times is what the file holds; juce::MidiFile re-sorts it) and with juce::MidiFile
// (what a host's reader sees), and the failures that must leave no file behind.
#include "StorageTestSupport.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace qx41test::storage;

namespace
{
    // One channel message with its absolute time in ticks. The status is the whole status byte,
    // channel included.
    struct Event
    {
        int tick, status, note, velocity;

        bool operator== (const Event& other) const
        {
            return tick == other.tick && status == other.status && note == other.note && velocity == other.velocity;
        }
    };

    // GoogleTest finds this by its name and argument type when a comparison fails. The stream goes
    // back to decimal after the status, because std::hex would otherwise stay in force for the
    // numbers behind it.
    void PrintTo (const Event& e, std::ostream* os)
    {
        *os << "{" << e.tick << ", 0x" << std::hex << e.status << std::dec << ", " << e.note << ", " << e.velocity << "}";
    }

    // The status bytes for note-on and note-off on channel 1.
    constexpr int on = 0x90, off = 0x80;

    /** What the file holds, decoded by hand; `error` says where it broke. */
    struct DecodedFile
    {
        int format = -1, tracks = -1, division = -1;
        std::vector<Event> events;
        int endOfTrackTick = -1;
        std::string error;
    };

    // Reads the header chunk, one track chunk and its events in file order, and stops at the first
    // thing the export is not expected to write. Fields read before that keep their values; the
    // others stay at -1.
    DecodedFile decode (const juce::File& file)
    {
        DecodedFile result;
        auto fail = [&result] (const char* why) { result.error = why; return result; };
        juce::MemoryBlock block;

        if (! file.loadFileAsData (block))
            return fail ("no file");

        const auto* d = static_cast<const juce::uint8*> (block.getData());
        const auto size = block.getSize();
        size_t pos = 0;

        // MIDI files store numbers with the high byte first. The position moves on before the
        // bytes are read, hence the negative offsets.
        auto u16 = [&] { pos += 2; return (int) (d[pos - 2] << 8 | d[pos - 1]); };
        auto u32 = [&] { pos += 4; return (juce::uint32) d[pos - 4] << 24 | (juce::uint32) d[pos - 3] << 16 | (juce::uint32) d[pos - 2] << 8 | d[pos - 1]; };
        // Seven bits per byte, and a set top bit means that another byte follows: 0x83 0x60 gives
        // 3 * 128 + 96 = 480.
        auto vlq = [&] { juce::uint32 v = 0; juce::uint8 b; do { b = d[pos++]; v = (v << 7) | (b & 0x7f); } while ((b & 0x80) != 0 && pos < size); return (int) v; };

        // 22 bytes are the 14 of the header chunk and the 8 that open the track. The size is
        // tested first, so the comparisons behind it do not read past a short file. The header's
        // own length field must be 6.
        if (size < 22 || std::memcmp (d, "MThd", 4) != 0 || (pos = 4, u32()) != 6)
            return fail ("bad header");

        result.format = u16();
        result.tracks = u16();
        result.division = u16();

        if (std::memcmp (d + pos, "MTrk", 4) != 0)
            return fail ("no track chunk");

        pos += 4;
        const auto end = pos + u32();

        // The track has to end where the file ends, so a second chunk or stray bytes are an error.
        if (end != size)
            return fail ("track length does not match the file");

        int tick = 0, status = 0;

        while (pos + 3 <= end)
        {
            tick += vlq();

            if (d[pos] == 0xff)
            {
                // The end of track is the bytes FF 2F 00 and has to be the last three of the
                // chunk.
                if (d[pos + 1] != 0x2f || d[pos + 2] != 0 || pos + 3 != end)
                    return fail ("a meta event other than a final end of track");

                result.endOfTrackTick = tick;
                return result;
            }

            if ((d[pos] & 0x80) != 0)
                status = d[pos++];   // otherwise running status

            // The status starts at 0, so a track that opens with a data byte and no status ends up
            // here as well.
            if (status != on && status != off)
                return fail ("an event that is not a channel-1 note");

            result.events.push_back ({ tick, status, d[pos], d[pos + 1] });
            pos += 2;
        }

        return fail ("no end of track");
    }

    /** The same file through juce::MidiFile, events in its order, ticks as stored. */
    std::vector<Event> readWithJuce (const juce::File& file, int& format, int& division, int& tracks)
    {
        juce::FileInputStream stream (file);
        juce::MidiFile midi;
        std::vector<Event> events;

        // Returns an empty list when the file cannot be read, which no comparison with the sampler
        // pattern accepts.
        if (! stream.openedOk() || ! midi.readFrom (stream, true, &format))
            return events;

        division = midi.getTimeFormat();
        tracks = midi.getNumTracks();

        for (const auto* holder : *midi.getTrack (0))
        {
            const auto& m = holder->message;

            // Leaves out the end-of-track event, which juce::MidiFile lists among the messages.
            if (m.isNoteOnOrOff())
                events.push_back ({ (int) m.getTimeStamp(), m.getRawData()[0], m.getNoteNumber(), m.getVelocity() });
        }

        return events;
    }

    // A fixed path: each export replaces the one before it, so a test has to read its result
    // before it exports again.
    juce::File exportFile()
    {
        return qx41test::documentsFolder().getChildFile ("Veldrimark/Temp/QX41.mid");
    }

    // Switches off the steps of every drum but leaves the step count and the drum notes as they
    // are.
    void clearGrid (QX41AudioProcessor& p)
    {
        for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
            for (int step = 0; step < 32; ++step)
                p.arpeggiator.setStep (row, step, false);
    }

    /** Six steps: Kick (on note 36) with Hi Hat 1 at step 0, Snare with Cymbal at step 1, a
        lone Kick at step 4 after a gap, an empty last step, and steps set beyond the count. */
    void setSampler (QX41AudioProcessor& p)
    {
        clearGrid (p);
        p.setDrumNote (0, 36);
        p.arpeggiator.stepCount = 6;

        // Pairs of row and step. With a count of 6 the last valid step is 5, so the entries at 6
        // and 31 must not appear in the file.
        for (auto [row, step] : { std::pair { 0, 0 }, { 2, 0 }, { 1, 1 }, { 4, 1 }, { 0, 4 }, { 0, 6 }, { 3, 31 } })
            p.arpeggiator.setStep (row, step, true);
    }

    // A step lasts 96 ticks: the lone Kick at step 4 starts at 384 and ends at 480. At tick 96 the
    // note-offs of step 0 stand before the note-ons of step 1, so a note repeated on the next step
    // would not be cut off by its own predecessor.
    const std::vector<Event> samplerEvents {
        { 0, on, 36, 127 },   { 0, on, 64, 127 },
        { 96, off, 36, 0 },   { 96, off, 64, 0 },   { 96, on, 62, 127 }, { 96, on, 67, 127 },
        { 192, off, 62, 0 },  { 192, off, 67, 0 },
        { 384, on, 36, 127 }, { 480, off, 36, 0 },
    };

    // Looks in this folder alone, not below it, for names that contain "_temp".
    std::vector<juce::File> temporaryFilesIn (const juce::File& folder)
    {
        std::vector<juce::File> found;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*_temp*", juce::File::findFiles))
            found.push_back (entry.getFile());

        return found;
    }
}

TEST (MidiExport, WritesThePatternWithTheTimeDivisionOfEveryRate)
{
    struct Row { int rate; bool triplet; int division; };

    // 96 ticks make one step of the rate; bar with triplet (stored data only) exports quarters.
    const Row rows[] {
        { 0, false, 24 }, { 1, false, 48 }, { 2, false, 96 }, { 3, false, 192 }, { 4, false, 384 }, { 5, false, 768 },
        { 0, true, 96 },  { 1, true, 72 },  { 2, true, 144 }, { 3, true, 288 },  { 4, true, 576 },  { 5, true, 1152 },
        { 6, false, 96 }, { -1, true, 96 },
    };

    auto p = makeProcessor();
    setSampler (*p);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "rate " << row.rate << (row.triplet ? " triplet" : " straight"));
        p->rateIndex = row.rate;
        p->triplet = row.triplet;
        // Switched on before every export, so the check after it shows that exporting turns the
        // sequencer off.
        p->sequencerPower = true;

        ASSERT_TRUE (p->exportMidiFile());
        EXPECT_FALSE (p->sequencerPower.load());

        const auto decoded = decode (exportFile());
        ASSERT_EQ (decoded.error, "");
        EXPECT_EQ (decoded.format, 1);
        EXPECT_EQ (decoded.tracks, 1);
        EXPECT_EQ (decoded.division, row.division);
        // The events are the same in each row of the table; the rate changes nothing but the
        // division.
        EXPECT_EQ (decoded.events, samplerEvents);
        // Six steps would last 576 ticks, but the empty last step adds nothing to the length.
        EXPECT_EQ (decoded.endOfTrackTick, 480) << "the file ends with the last note-off";

        int format = -1, division = -1, tracks = -1;
        EXPECT_EQ (readWithJuce (exportFile(), format, division, tracks), samplerEvents);
        EXPECT_EQ (format, 1);
        EXPECT_EQ (division, row.division);
        EXPECT_EQ (tracks, 1);
    }
}

TEST (MidiExport, EmptyPatternsAndStepCountsFromStoredData)
{
    // Builds the expected list for a Kick on note 60 at each step: step 2 gives an on at 192 and
    // an off at 288.
    auto kickOnEveryStep = [] (int steps)
    {
        std::vector<Event> events;

        for (int s = 0; s < steps; ++s)
            events.insert (events.end(), { { 96 * s, on, 60, 127 }, { 96 * s + 96, off, 60, 0 } });

        return events;   // at each step boundary the note-off comes first
    };

    struct Row { const char* what; int storedSteps; bool kicks; std::vector<Event> expected; };

    // The grid has steps 1 to 32, and a stored count outside that range is brought to the nearer
    // end: 0 and -7 export one step, 99 exports 32.
    const Row rows[] {
        { "empty grid", 32, false, {} },
        { "one step", 1, true, kickOnEveryStep (1) },
        { "all steps", 32, true, kickOnEveryStep (32) },
        { "count 0 from a stored file", 0, true, kickOnEveryStep (1) },
        { "negative count", -7, true, kickOnEveryStep (1) },
        { "count above the grid", 99, true, kickOnEveryStep (32) },
    };

    auto p = makeProcessor();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        clearGrid (*p);

        for (int step = 0; step < 32 && row.kicks; ++step)
            p->arpeggiator.setStep (0, step, true);

        p->arpeggiator.stepCount = row.storedSteps;

        ASSERT_TRUE (p->exportMidiFile());
        const auto decoded = decode (exportFile());
        ASSERT_EQ (decoded.error, "");
        EXPECT_EQ (decoded.events, row.expected);
        // An empty list has no last event, so its end of track is expected at 0.
        EXPECT_EQ (decoded.endOfTrackTick, row.expected.empty() ? 0 : row.expected.back().tick);
    }

    // The empty pattern is the smallest valid file: header, track header, end of track.
    clearGrid (*p);
    ASSERT_TRUE (p->exportMidiFile());
    // The last 4 are one byte of delta time and the three bytes of the end-of-track event.
    EXPECT_EQ (exportFile().getSize(), 14 + 8 + 4);
}

TEST (MidiExport, SkipsDrumsWhoseNoteIsOutsideTheMidiRange)
{
    auto p = makeProcessor();
    clearGrid (*p);

    // 200 would wrap to 72 and 128 to 0: another drum's note in the host.
    const int notes[] { -1, 128, 200, 127, 0 };

    for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
    {
        p->setDrumNote (drum, notes[drum]);
        p->arpeggiator.setStep (drum, 0, true);
    }

    ASSERT_TRUE (p->exportMidiFile());
    const auto decoded = decode (exportFile());
    ASSERT_EQ (decoded.error, "");
    // The order follows the drums, not the pitch: 127 stands before 0.
    EXPECT_EQ (decoded.events, (std::vector<Event> { { 0, on, 127, 127 }, { 0, on, 0, 127 }, { 96, off, 127, 0 }, { 96, off, 0, 0 } }));
}

TEST (MidiExport, ReplacesAnEarlierLongerFileWhole)
{
    auto p = makeProcessor();
    exportFile().getParentDirectory().createDirectory();
    // 16 characters times 4096 make 65,536 bytes, far more than an export needs, so a file that
    // was not cut would keep some of them.
    writeBytes (exportFile(), juce::String::repeatedString ("not a midi file ", 4096));

    // A full pattern first, then a short one over it: the second export is all that is left.
    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        for (int step = 0; step < 32; ++step)
            p->arpeggiator.setStep (row, step, true);

    ASSERT_TRUE (p->exportMidiFile());
    // An on and an off for each of 5 drums at 32 steps, 320 events.
    EXPECT_EQ (decode (exportFile()).events.size(), 2u * 5u * 32u);

    setSampler (*p);
    ASSERT_TRUE (p->exportMidiFile());
    const auto decoded = decode (exportFile());
    EXPECT_EQ (decoded.error, "");
    EXPECT_EQ (decoded.events, samplerEvents);
    EXPECT_TRUE (temporaryFilesIn (exportFile().getParentDirectory()).empty());
}

TEST (MidiExport, AWriteThatFailsLeavesNoFile)
{
    const auto temp = exportFile().getParentDirectory();

    // A way to make the write fail and the way back. The undo step also checks that whatever stood
    // in the way is still intact.
    struct Fault
    {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };

    // Kept outside the table because one lambda saves these values and another puts them back.
    rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;

    const Fault faults[] {
        { "the Temp folder is a file",
          [&] { temp.deleteRecursively(); writeBytes (temp, "a file"); },
          [&] { EXPECT_EQ (readText (temp), "a file"); temp.deleteFile(); } },
        { "the file's name is taken by a folder",
          [&] { exportFile().deleteFile(); writeBytes (exportFile().getChildFile ("inside.txt"), "kept"); },
          [&] { EXPECT_EQ (readText (exportFile().getChildFile ("inside.txt")), "kept"); exportFile().deleteRecursively(); } },
        // A full disk: the write stops part way (the file size limit stands in for it).
        { "the write stops short",
          [&] {
              getrlimit (RLIMIT_FSIZE, &previousLimit);
              // By default this signal ends the process when a write passes the size limit.
              // Ignored, it lets the write return an error, which is what the export has to
              // handle.
              previousHandler = std::signal (SIGXFSZ, SIG_IGN);
              // 40 bytes hold the 22 bytes of headers but not the ten events behind them, so the
              // file breaks off inside the track. The hard limit stays as it was, which lets the
              // undo step raise the soft limit again.
              rlimit small { 40, previousLimit.rlim_max };
              setrlimit (RLIMIT_FSIZE, &small);
          },
          [&] { setrlimit (RLIMIT_FSIZE, &previousLimit); std::signal (SIGXFSZ, previousHandler); } },
        { "the Temp folder is read-only",
          [&] { exportFile().deleteFile(); temp.setReadOnly (true); },
          [&] { temp.setReadOnly (false); } },
    };

    auto p = makeProcessor();

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);

        // Goes by the wording of the fault's name, so "read-only" has to stay in it.
        if (juce::String (fault.what).contains ("read-only") && geteuid() == 0)
            continue;   // permissions do not bind root

        // A good export of another pattern lies there first, where the fault allows one.
        clearGrid (*p);
        p->arpeggiator.setStep (0, 0, true);
        // The undo step of the first fault leaves no Temp folder, so it is created again for the
        // next one.
        temp.createDirectory();
        ASSERT_TRUE (p->exportMidiFile());

        setSampler (*p);
        p->sequencerPower = true;
        fault.arrange();
        const auto exported = p->exportMidiFile();
        // Noted before the undo step, which may delete the file or folder in question. No
        // expectation runs in between either, as the file size limit holds for the whole process,
        // including files the test runner writes.
        const auto leftAsFile = exportFile().existsAsFile();
        fault.undo();

        EXPECT_FALSE (exported);
        EXPECT_FALSE (leftAsFile) << "a drag would carry the previous pattern or a part of this one";
        // The sequencer has to stop even when the export fails.
        EXPECT_FALSE (p->sequencerPower.load());

        // After the first fault there is no folder left to search.
        if (temp.isDirectory())
        {
            EXPECT_TRUE (temporaryFilesIn (temp).empty());
        }
    }
}

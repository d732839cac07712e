// The drum samples: fifteen variants per drum read from the embedded recordings, the sounds
// made from a reader, and the WAV files the recordings come in.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace qx41test;
using VeldrimarkMarlith::ClapSound;

namespace
{
    // One processor serves all the tests of this suite, so a test that changes it must put the
    // change back before it ends, as the note map test does. Nothing may rely on the order in
    // which the tests run.
    class SampleBank : public ::testing::Test
    {
    protected:
        // The settings guard lives only for this function. That is enough here, because the note
        // map the tests expect is taken from the settings while the processor is being
        // constructed.
        static void SetUpTestSuite()
        {
            const ScopedSettingsFiles noSettings;
            processor = std::make_unique<QX41AudioProcessor>();
        }

        // Destroys the processor while the test program is still running; a static pointer left
        // alone would free it only after main has returned.
        static void TearDownTestSuite()   { processor.reset(); }

        // The drum must lie in 0 to 4 and the variant in 0 to 14. The pointer object that getSound
        // returns is a temporary, but the synth holds its own reference to the sound, so the
        // result stays valid as long as the processor does.
        static ClapSound& sound (int drum, int variant)
        {
            return *dynamic_cast<ClapSound*> (processor->synths[(size_t) drum]->getSound (variant).get());
        }

        // The shapes are compared first, so that the loops below can index both buffers by the
        // size of the first. The samples must match exactly, without a tolerance.
        static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
                return false;

            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    if (a.getSample (ch, i) != b.getSample (ch, i))
                        return false;

            return true;
        }

        static std::unique_ptr<QX41AudioProcessor> processor;
    };

    std::unique_ptr<QX41AudioProcessor> SampleBank::processor;

    // In drum order. A sound is named by its stem with the variant appended, so variant 3 of
    // HiHat1 is "HiHat13".
    const char* const stems[] { "Kick", "Snare", "HiHat1", "HiHat2", "Cymbal" };
}

TEST_F (SampleBank, EveryDrumHoldsFifteenVariantsOfItsOwnRecordings)
{
    // Lengths in samples at 44100 Hz: the kicks run 0.564 to 0.567 s, the snares 0.555 to
    // 0.569 s, the first noise set 4 s and the second 2 s.
    struct Range { int shortest, longest; };
    // Shortest and longest length by drum. The last row equals the third because the Cymbal plays
    // the same recordings as HiHat1.
    const Range lengths[] { { 24872, 25005 }, { 24475, 25093 }, { 176400, 176400 }, { 88200, 88200 }, { 176400, 176400 } };
    const int notes[] { 60, 62, 64, 65, 67 };

    for (int drum = 0; drum < QX41AudioProcessor::numDrums; ++drum)
    {
        // An assertion rather than an expectation, so that the loop below never asks for a sound
        // that isn't there.
        ASSERT_EQ (processor->synths[(size_t) drum]->getNumSounds(), 15) << drum;

        for (int variant = 0; variant < 15; ++variant)
        {
            // Cast here instead of through sound(), which dereferences the result at once; a sound
            // of another type then gives a failed test and not a crash.
            auto* s = dynamic_cast<ClapSound*> (processor->synths[(size_t) drum]->getSound (variant).get());
            ASSERT_NE (s, nullptr) << drum << "/" << variant;
            const auto what = ::testing::Message() << stems[drum] << " variant " << variant;

            EXPECT_EQ (s->name, juce::String (stems[drum]) + juce::String (variant)) << what;
            EXPECT_EQ (s->sourceSampleRate, 44100.0) << what;
            EXPECT_GE (s->length, lengths[drum].shortest) << what;
            EXPECT_LE (s->length, lengths[drum].longest) << what;
            EXPECT_EQ (s->data.getNumChannels(), 1) << what;
            // The buffer is four samples longer than the playable length, so the length must not
            // be taken from the buffer size.
            EXPECT_EQ (s->data.getNumSamples(), s->length + 4) << what;
            EXPECT_EQ (s->data.getMagnitude (0, s->length, 4), 0.0f) << "the four extra samples are silent, " << what;
            // The lower bound shows that real audio was decoded and not just a buffer of the right
            // size; the upper one is full scale.
            EXPECT_GT (s->data.getMagnitude (0, 0, s->length), 0.05f) << what;
            EXPECT_LE (s->data.getMagnitude (0, 0, s->length), 1.0f) << what;
            EXPECT_TRUE (s->midiNotes[notes[drum]]) << what;
            // Together with the bit tested above, a count of one means that the sound holds its
            // drum's note and no other.
            EXPECT_EQ (s->midiNotes.countNumberOfSetBits(), 1) << what;
            // The attack and release are given in seconds and rounded to samples: 0.0001 s at
            // 44100 Hz is 4.41, which gives 4.
            EXPECT_EQ (s->attackSamples, 4) << what;
            EXPECT_EQ (s->releaseSamples, 4) << what;
            EXPECT_TRUE (s->appliesToNote (notes[drum])) << what;
            // The next note up matters most for HiHat1: 64 + 1 is 65, which belongs to HiHat2, so
            // the two must not overlap.
            EXPECT_FALSE (s->appliesToNote (notes[drum] + 1)) << what;
            // Channels are not told apart: the first and last MIDI channels pass, and so does 0,
            // which is no MIDI channel.
            EXPECT_TRUE (s->appliesToChannel (1) && s->appliesToChannel (16) && s->appliesToChannel (0)) << what;
        }
    }
}

TEST_F (SampleBank, VariantsAreDifferentRecordingsAndTheCymbalPlaysTheFirstNoiseSet)
{
    constexpr int kick = 0, snare = 1, hiHat1 = 2, hiHat2 = 3, cymbal = 4;

    for (int variant = 0; variant < 15; ++variant)
    {
        // The same variant is compared, so the two drums must share not only the recordings but
        // also their order.
        EXPECT_TRUE (sameSamples (sound (hiHat1, variant).data, sound (cymbal, variant).data)) << "variant " << variant;
        // The modulo makes a ring: variant 14 is compared with variant 0. It is neighbours that
        // must differ; variants further apart are not compared.
        EXPECT_FALSE (sameSamples (sound (hiHat1, variant).data, sound (hiHat1, (variant + 1) % 15).data)) << "variant " << variant;
        EXPECT_FALSE (sameSamples (sound (kick, variant).data, sound (kick, (variant + 1) % 15).data)) << "variant " << variant;
        EXPECT_FALSE (sameSamples (sound (snare, variant).data, sound (snare, (variant + 1) % 15).data)) << "variant " << variant;
        EXPECT_FALSE (sameSamples (sound (hiHat2, variant).data, sound (hiHat2, (variant + 1) % 15).data)) << "variant " << variant;
        EXPECT_FALSE (sameSamples (sound (kick, variant).data, sound (snare, variant).data)) << "variant " << variant;
    }
}

TEST_F (SampleBank, EveryVariantHasAReader)
{
    // Four rows serve five drums, as the Cymbal uses the recordings of row 2 and needs no readers
    // of its own.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 15; ++column)
        {
            auto& reader = processor->sampleReaders[(size_t) row][(size_t) column];
            ASSERT_NE (reader, nullptr) << row << "/" << column;
            EXPECT_EQ (reader->sampleRate, 44100.0);
            EXPECT_EQ (reader->numChannels, 1u);
            EXPECT_EQ (reader->bitsPerSample, 24u);
        }

    // The fifth row exists in the array but stays empty, so code that walks the readers by drum
    // has to expect null here.
    for (auto& reader : processor->sampleReaders[4])
        EXPECT_EQ (reader, nullptr);
}

TEST_F (SampleBank, TheNoteMapMovesEverySoundOfADrum)
{
    auto& synth = *processor->synths[2];
    // One call on the synth has to reach all fifteen sounds, since a hit may play any variant that
    // answers to the note.
    synth.setNoteNumber (40);

    for (int variant = 0; variant < 15; ++variant)
    {
        EXPECT_TRUE (sound (2, variant).appliesToNote (40));
        EXPECT_FALSE (sound (2, variant).appliesToNote (64));
        // The Cymbal has the same samples as this drum but sound objects of its own, which is why
        // moving one drum leaves the other on 67.
        EXPECT_TRUE (sound (4, variant).appliesToNote (67)) << "the Cymbal keeps its own note";
    }

    // Back to the default, because the processor is shared and other tests expect HiHat1 on 64.
    synth.setNoteNumber (64);
}

//==============================================================================
TEST (DrumSound, TakesTheRecordingFromItsReader)
{
    // The first four fields go in, the last two are expected: the length is the smaller of the
    // sample count and maxSeconds times the rate, and the buffer has at most two channels.
    struct Case { int samples; double rate; int channels; double maxSeconds; int length; int bufferChannels; };

    // In the fourth case 10 s at 1000 Hz allow 10000 of the 100000 samples. The third case has
    // three channels, of which two are kept.
    const Case cases[] {
        { 1000, 44100.0, 1, 10.0, 1000, 1 },
        { 1000, 48000.0, 2, 10.0, 1000, 2 },
        { 1000, 44100.0, 3, 10.0, 1000, 2 },
        { 100000, 1000.0, 1, 10.0, 10000, 1 },   // at most the longest length allowed
        { 0, 44100.0, 1, 10.0, 0, 1 },
        { 1000, 0.0, 1, 10.0, 0, 1 },             // a reader without a rate gives nothing to play
    };

    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t) c.samples);
        // The values run from 1/256 to 200/256. A float holds them exactly, so they can be
        // compared with ==, and none is zero, so a sample that was not copied can't pass for
        // silence.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) ((i % 200) + 1) / 256.0f;

        BufferReader reader (samples, c.rate, c.channels);
        juce::BigInteger notes;
        notes.setBit (62);
        // The times are 1 ms of attack and 2 ms of release: at 48000 Hz that is 48 and 96 samples,
        // at 44100 Hz 44.1 and 88.2 round to 44 and 88, and without a rate both are 0.
        ClapSound s ("Snare3", reader, notes, 0.001, 0.002, c.maxSeconds);
        const auto what = ::testing::Message() << c.samples << " samples at " << c.rate << " Hz, " << c.channels << " channels";

        EXPECT_EQ (s.name, "Snare3");
        EXPECT_EQ (s.sourceSampleRate, c.rate) << what;
        EXPECT_EQ (s.length, c.length) << what;
        EXPECT_EQ (s.data.getNumChannels(), c.bufferChannels) << what;
        EXPECT_EQ (s.data.getNumSamples(), c.length + 4) << what;
        EXPECT_EQ (s.attackSamples, juce::roundToInt (0.001 * c.rate)) << what;
        EXPECT_EQ (s.releaseSamples, juce::roundToInt (0.002 * c.rate)) << what;
        // The note set passed in holds 62, yet this value starts at 60: it is set apart from the
        // constructor's note set.
        EXPECT_EQ (s.note.load(), 60) << "a new sound answers to 60 until the note map moves it";

        // The extra samples are read from the recording too. With the length cut to 10000 they
        // hold samples 10000 to 10003, and in the case without a rate samples 0 to 3; only a
        // recording that ends at the length leaves them silent.
        for (int ch = 0; ch < s.data.getNumChannels(); ++ch)
        {
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (s.data.getSample (ch, i), samples[(size_t) i]) << what << ", channel " << ch << ", sample " << i;

            // Beyond the length: what the reader holds, or silence past its end.
            for (int i = c.length; i < s.data.getNumSamples(); ++i)
                EXPECT_EQ (s.data.getSample (ch, i), i < c.samples ? samples[(size_t) i] : 0.0f) << what << ", extra sample " << i;
        }
    }
}

//==============================================================================
namespace
{
    /** A hand-made 24-bit mono WAV file in memory, with the chunks the recordings carry. */
    struct WavBuilder
    {
        // Whether the LIST chunk comes after the audio or before it; it is written in both cases.
        bool listAfterData = true;
        bool oddChunkBeforeData = false;
        int riffSizeSurplus = 0;   // bytes that the RIFF size claims beyond the file's end

        // The chunks go into a stream of their own first, because the RIFF header in front of them
        // needs their total size. That size counts from "WAVE" on and leaves out the eight bytes
        // of the RIFF id and the size itself.
        juce::MemoryBlock build (const std::vector<int>& samples) const
        {
            juce::MemoryOutputStream body;
            body.write ("WAVE", 4);

            body.write ("fmt ", 4);
            // The size of the PCM format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
            body.writeInt (16);
            body.writeShort (1);          // PCM
            body.writeShort (1);          // mono
            body.writeInt (44100);
            // Bytes per second, then bytes per frame: one channel of 24 bits takes 3 bytes, so
            // 132300 a second.
            body.writeInt (44100 * 3);
            body.writeShort (3);
            body.writeShort (24);

            if (oddChunkBeforeData)
                writeChunk (body, "junk", "abc");   // three bytes and a pad byte

            if (! listAfterData)
                writeList (body);

            body.write ("data", 4);
            // The size of the samples alone. A pad byte after them is not counted here, though it
            // does count towards the RIFF size.
            body.writeInt ((int) samples.size() * 3);

            for (auto s : samples)
            {
                // Unsigned, so that the shifts work on the plain bit pattern of a negative sample.
                // The low three bytes are written, lowest first: -3 becomes FD FF FF.
                const auto v = (std::uint32_t) s;
                const char bytes[] { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff) };
                body.write (bytes, 3);
            }

            // RIFF chunks start at even offsets. At three bytes a sample, an odd number of samples
            // gives an odd number of bytes: 11 samples make 33 and need one more.
            if (samples.size() % 2 == 1)
                body.writeByte (0);

            if (listAfterData)
                writeList (body);

            juce::MemoryOutputStream file;
            file.write ("RIFF", 4);
            // The surplus changes only the number in the header; no bytes are added for it, so the
            // reader has to cope with a file that ends early.
            file.writeInt ((int) body.getDataSize() + riffSizeSurplus);
            file.write (body.getData(), body.getDataSize());
            return file.getMemoryBlock();
        }

        // Writes one chunk with the pad byte that RIFF asks for. The size field holds the bare
        // length: "abc" is stored with size 3 but takes four bytes.
        static void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::String& contents)
        {
            out.write (id, 4);
            out.writeInt ((int) contents.getNumBytesAsUTF8());
            out.write (contents.toRawUTF8(), contents.getNumBytesAsUTF8());

            if (contents.getNumBytesAsUTF8() % 2 == 1)
                out.writeByte (0);
        }

        static void writeList (juce::MemoryOutputStream& out)
        {
            const juce::String name ("qx41_noise2_7");   // 13 bytes and a terminator
            juce::MemoryOutputStream info;
            info.write ("INFO", 4);
            info.write ("INAM", 4);
            // The terminator belongs to the INFO text and is counted. That makes 14 bytes, an even
            // number, so this chunk needs no padding, and the LIST size is 4 + 8 + 14 = 26.
            info.writeInt ((int) name.getNumBytesAsUTF8() + 1);
            info.write (name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);

            out.write ("LIST", 4);
            out.writeInt ((int) info.getDataSize());
            out.write (info.getData(), info.getDataSize());
        }
    };
}

TEST (WavReading, ReadsTheRecordingsWhateverChunksSurroundTheData)
{
    // Holds the largest and smallest 24-bit values and small numbers of both signs, which would
    // show a wrong byte order or a lost sign. The count is odd, so the data chunk gets its pad
    // byte.
    const std::vector<int> samples { 0, 8388607, -8388608, 4194304, -1, 1234567, -4194304, 1, 2, -3, 65536 };

    struct Case { const char* what; bool listAfterData; bool oddChunk; int surplus; };

    const Case cases[] {
        { "plain", true, false, 0 },
        { "RIFF size claims 96 bytes more", true, false, 96 },
        { "RIFF size claims 94 bytes more, list first", false, false, 94 },
        { "odd chunk before the data", true, true, 0 },
        { "odd chunk and an overlong RIFF size", true, true, 95 },
    };

    for (const auto& c : cases)
    {
        WavBuilder builder;
        builder.listAfterData = c.listAfterData;
        builder.oddChunkBeforeData = c.oddChunk;
        builder.riffSizeSurplus = c.surplus;
        const auto bytes = builder.build (samples);

        juce::WavAudioFormat format;
        // The reader takes over the stream, but the stream doesn't copy the bytes, so the memory
        // block must outlive the reader; it is declared first for that reason.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false), true));
        ASSERT_NE (reader, nullptr) << c.what;

        EXPECT_EQ (reader->lengthInSamples, (juce::int64) samples.size()) << c.what;
        EXPECT_EQ (reader->numChannels, 1u) << c.what;
        EXPECT_EQ (reader->sampleRate, 44100.0) << c.what;
        EXPECT_EQ (reader->bitsPerSample, 24u) << c.what;

        // Four samples longer than the recording, so that the read below runs past its end.
        juce::AudioBuffer<float> read (1, (int) samples.size() + 4);
        read.clear();
        ASSERT_TRUE (reader->read (&read, 0, read.getNumSamples(), 0, true, false)) << c.what;

        // Full scale is 2 to the power of 23: 4194304 reads as 0.5 and -8388608 as exactly -1.
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_FLOAT_EQ (read.getSample (0, (int) i), (float) samples[i] / 8388608.0f) << c.what << ", sample " << i;

        EXPECT_EQ (read.getMagnitude (0, (int) samples.size(), 4), 0.0f) << "past the end reads as silence, " << c.what;

        // A sound made from it keeps the whole recording.
        ClapSound s ("HiHat27", *reader, {}, 0.0001, 0.0001, 10.0);
        // The limit of 10 s is far away here, 441000 samples against 11, so nothing may be cut
        // off.
        EXPECT_EQ (s.length, (int) samples.size()) << c.what;
        EXPECT_FLOAT_EQ (s.data.getSample (0, 1), 8388607.0f / 8388608.0f) << c.what;
    }
}

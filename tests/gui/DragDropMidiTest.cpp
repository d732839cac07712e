// The MIDI drag-out: a press asks the window to export, a drag offers the exported file, and
// a drag that follows the press at once still carries the file of this press; when that export
// fails, the drag offers nothing and the window says where it could not write.
#include "DragDropMidi.h"
#include "PointerInput.h"
#include "QX41AudioProcessor.h"
#include "TestHome.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qx41test;

namespace
{
    /** What the system's drag would have been given, and what the file held at that moment. */
    struct Drag
    {
        juce::StringArray files;
        std::vector<int> notes;   // note numbers of the note-ons, in file order
    };

    std::vector<int> noteOnsIn (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        juce::MidiFile midi;
        std::vector<int> notes;

        if (stream.openedOk() && midi.readFrom (stream) && midi.getNumTracks() == 1)
            for (const auto* holder : *midi.getTrack (0))
                if (holder->message.isNoteOn())
                    notes.push_back (holder->message.getNoteNumber());

        return notes;
    }

    juce::File exportFile()
    {
        return documentsFolder().getChildFile ("Veldrimark/Temp/QX41.mid");
    }

    /** The main window's part: it exports on the drag area's change message. */
    struct ExportingWindow : juce::ChangeListener
    {
        ExportingWindow()
        {
            exportFile().deleteFile();
            area.setBounds (areaBounds);
            area.addChangeListener (this);
            area.startExternalDrag = [this] (const juce::StringArray& files)
            {
                drags.push_back ({ files, noteOnsIn (juce::File (files[0])) });
                return true;
            };

            for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
                for (int step = 0; step < 32; ++step)
                    processor->arpeggiator.setStep (row, step, false);
        }

        ~ExportingWindow() override   { area.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++exports;
            area.exportFinished (processor->exportMidiFile());
        }

        /** Only the given drum at step 0 of the pattern. */
        void setPattern (int drum)
        {
            for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
                processor->arpeggiator.setStep (row, 0, row == drum);
        }

        void press()                 { window.pointer (areaBounds.getCentre(), true); }
        void dragBy (int dx)         { window.pointer (areaBounds.getCentre().translated (dx, 0), true); }
        void release (int dx = 0)    { window.pointer (areaBounds.getCentre().translated (dx, 0), false); }

        const juce::Rectangle<int> areaBounds { 20, 30, 55, 35 };
        std::unique_ptr<QX41AudioProcessor> processor { std::make_unique<QX41AudioProcessor>() };
        DragDropMidi area;
        DesktopWindow window { area };
        std::vector<Drag> drags;
        int exports = 0;
    };
}

TEST (DragDropMidi, HoldsTheExportPathAndPaintsNothing)
{
    DragDropMidi area;
    EXPECT_EQ (juce::File (area.midiFilePath), exportFile());
    EXPECT_TRUE (area.getName().isEmpty());
    EXPECT_FALSE (area.isOpaque());

    // Nothing drawn: a snapshot of the area alone stays fully transparent.
    area.setSize (55, 35);
    const auto image = area.createComponentSnapshot (area.getLocalBounds(), false);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (DragDropMidi, ADragRightAfterThePressCarriesTheFileOfThatPress)
{
    ExportingWindow w;
    ASSERT_FALSE (exportFile().exists());

    // A press and release without a drag: the window exports on the change message.
    w.setPattern (0);
    w.press();
    w.release();
    ASSERT_TRUE (pumpUntil ([&] { return w.exports == 1; }));
    EXPECT_EQ (noteOnsIn (exportFile()), std::vector<int> { 60 });
    EXPECT_FALSE (w.processor->sequencerPower.load());

    // A new pattern, and the drag starts before the message loop had a chance to run.
    w.setPattern (1);
    w.press();
    w.dragBy (8);
    w.dragBy (16);
    w.release (16);

    ASSERT_EQ (w.drags.size(), 1u) << "one drag per press, however many drag events follow";
    EXPECT_EQ (w.drags[0].files, juce::StringArray (exportFile().getFullPathName()));
    EXPECT_EQ (w.drags[0].notes, std::vector<int> { 62 }) << "the drag carried the previous pattern";
    EXPECT_EQ (w.exports, 2);

    // The change message was delivered by the drag, not a second time afterwards.
    deliverPostedMessages();
    EXPECT_EQ (w.exports, 2);

    // Each press exports again and allows one more drag.
    w.setPattern (4);
    w.press();
    w.dragBy (8);
    w.release (8);
    ASSERT_EQ (w.drags.size(), 2u);
    EXPECT_EQ (w.drags[1].notes, std::vector<int> { 67 });
    EXPECT_EQ (w.exports, 3);
}

TEST (DragDropMidi, NoDragWithoutAnExportedFile)
{
    ExportingWindow w;

    // Nobody exports: the drag before any export has nothing to offer.
    w.area.removeChangeListener (&w);
    w.press();
    w.dragBy (10);
    w.release (10);
    EXPECT_TRUE (w.drags.empty());

    // The export fails (the Temp folder is a file): the drag offers nothing, not an old file.
    w.area.addChangeListener (&w);
    w.press();
    w.release();
    ASSERT_TRUE (pumpUntil ([&] { return w.exports == 1; }));
    ASSERT_TRUE (exportFile().existsAsFile());

    const auto temp = exportFile().getParentDirectory();
    temp.deleteRecursively();
    temp.replaceWithText ("in the way");

    w.press();
    w.dragBy (10);
    w.release (10);
    EXPECT_EQ (w.exports, 2);
    EXPECT_TRUE (w.drags.empty());
    temp.deleteFile();
}

TEST (DragDropMidi, AFailedExportOffersNoOlderFileAndTheWindowSaysWhereItCouldNotWrite)
{
    const auto temp = exportFile().getParentDirectory();

    struct Fault
    {
        const char* what;
        std::function<void()> arrange;
    };

    const Fault faults[] {
        { "the Temp folder is a file", [&] { temp.deleteRecursively(); temp.replaceWithText ("in the way"); } },
        { "the file's name is taken by a folder",
          [&] { exportFile().deleteFile(); exportFile().getChildFile ("inside.txt").create(); } },
    };

    OpenWindow open;
    auto& window = open.window();
    auto& notes = open.dialogs->notes;
    std::vector<Drag> drags;

    window.dragDropMidi.startExternalDrag = [&] (const juce::StringArray& files)
    {
        drags.push_back ({ files, noteOnsIn (juce::File (files[0])) });
        return true;
    };

    const auto centre = juce::Point<int> (layout::dragDropMidi.x + layout::dragDropMidi.w / 2, layout::dragDropMidi.y + layout::dragDropMidi.h / 2);
    auto& engine = open.processor.arpeggiator;

    for (int row = 0; row < QX41AudioProcessor::numDrums; ++row)
        for (int step = 0; step < 32; ++step)
            engine.setStep (row, step, false);

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        drags.clear();
        notes.clear();

        // An older pattern's file, from an earlier press.
        engine.setStep (0, 0, true);
        temp.createDirectory();
        ASSERT_TRUE (open.processor.exportMidiFile());
        juce::MemoryBlock olderFile;
        ASSERT_TRUE (exportFile().loadFileAsData (olderFile));

        // The pattern on screen now, and a press whose export fails.
        engine.setStep (0, 0, false);
        engine.setStep (1, 0, true);
        fault.arrange();
        open.processor.sequencerPower = true;
        open.desktop->pointer (centre, true);
        ASSERT_TRUE (pumpUntil ([&] { return ! open.processor.sequencerPower.load(); })) << "the press exported nothing";

        // The older file is still there when the drag starts, as when the export could neither
        // replace nor remove it (a Temp folder the user may not write to).
        temp.deleteRecursively();
        temp.createDirectory();
        ASSERT_TRUE (exportFile().replaceWithData (olderFile.getData(), olderFile.getSize()));

        open.desktop->pointer (centre.translated (8, 0), true);
        open.desktop->pointer (centre.translated (30, 10), true);
        open.desktop->pointer (centre.translated (30, 10), false);
        ASSERT_TRUE (deliverPostedMessages());

        EXPECT_TRUE (drags.empty()) << "the drag offered a pattern that is not the one on screen";
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].message, "The MIDI file could not be written to " + temp.getFullPathName());

        // The next press writes the file, and its drag offers the pattern on screen.
        engine.setStep (1, 0, false);
        engine.setStep (4, 0, true);
        open.drag ({ centre, centre.translated (8, 0), centre.translated (30, 10) });

        ASSERT_EQ (drags.size(), 1u);
        EXPECT_EQ (drags[0].files, juce::StringArray (exportFile().getFullPathName()));
        EXPECT_EQ (drags[0].notes, std::vector<int> { open.processor.noteMap[4].load() });
        EXPECT_EQ (notes.size(), 1u) << "a successful export says nothing";
        engine.setStep (4, 0, false);
    }
}

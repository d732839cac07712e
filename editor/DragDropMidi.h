#pragma once

#include "MarlithSettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The invisible area from which the user drags the pattern out as a MIDI file: a press
    asks the window (change message) to export, a drag offers the file that export wrote. */
class DragDropMidi : public juce::Component,
                     public juce::ChangeBroadcaster,
                     public juce::DragAndDropContainer
{
public:
    DragDropMidi();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** The window's answer to a press: whether its export wrote the file. Until it says so, a
        drag offers nothing, since whatever lies at the path may be an older pattern. */
    void exportFinished (bool fileWritten);

    /** The exported file: "QX41.mid" in the data root's Temp folder. */
    juce::String midiFilePath;

    /** Hands the files to the system's drag; true when a drag started. Tests replace it to
        see what a drag would carry. */
    std::function<bool (const juce::StringArray& files)> startExternalDrag;

private:
    MarlithSettingsStore settingsStore;

    // One drag per press: mouseDrag keeps arriving while the system drag runs.
    bool dragStarted = false;

    // Cleared by every press; the window's answer sets it.
    bool fileWrittenForThisPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragDropMidi)
};

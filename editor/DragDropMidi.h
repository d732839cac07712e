#pragma once

#include "MarlithSettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The invisible area from which the user drags the pattern out as a MIDI file: a press
    asks the window (change message) to export, a drag offers the exported file. */
class DragDropMidi : public juce::Component,
                     public juce::ChangeBroadcaster,
                     public juce::DragAndDropContainer
{
public:
    DragDropMidi();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** The exported file: "QX41.mid" in the data root's Temp folder. */
    juce::String midiFilePath;

    /** Hands the files to the system's drag; true when a drag started. Tests replace it to
        see what a drag would carry. */
    std::function<bool (const juce::StringArray& files)> startExternalDrag;

private:
    MarlithSettingsStore settingsStore;

    // One drag per press: mouseDrag keeps arriving while the system drag runs.
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragDropMidi)
};

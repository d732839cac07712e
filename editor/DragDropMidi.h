#pragma once

#include "MarlithSettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The invisible area from which the current pattern is dragged out as a MIDI file. */
class DragDropMidi : public juce::Component,
                     public juce::ChangeBroadcaster,
                     public juce::DragAndDropContainer
{
public:
    DragDropMidi();

    juce::String midiFilePath;

private:
    MarlithSettingsStore settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragDropMidi)
};

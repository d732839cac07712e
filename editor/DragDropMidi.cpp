#include "DragDropMidi.h"

DragDropMidi::DragDropMidi()
{
    midiFilePath = settingsStore.getTempFolder() + "/QX41.mid";

    startExternalDrag = [] (const juce::StringArray& files)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr, nullptr);
    };
}

void DragDropMidi::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
    fileWrittenForThisPress = false;
    sendChangeMessage();
}

void DragDropMidi::exportFinished (bool fileWritten)
{
    fileWrittenForThisPress = fileWritten;
}

void DragDropMidi::mouseDrag (const juce::MouseEvent&)
{
    if (dragStarted)
        return;

    // The export runs on the press's change message; a drag that starts before that message
    // arrived would carry the previous file, so it is delivered now.
    dispatchPendingMessages();

    const juce::File file (midiFilePath);

    if (fileWrittenForThisPress && file.existsAsFile() && startExternalDrag != nullptr)
        dragStarted = startExternalDrag (juce::StringArray (file.getFullPathName()));
}

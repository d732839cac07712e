/*
 * Sets the path of the MIDI file, inside the settings' temp folder.
 */
#include "DragDropMidi.h"

DragDropMidi::DragDropMidi()
{
    midiFilePath = settings.getTempFolder() + "/QX41.mid";
}

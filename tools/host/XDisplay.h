#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx41::host
{

/** Makes a bare X server (Xvfb, no window manager) good enough for plug-in windows: creates
    the window-manager atoms that JUCE uses unchecked, and reports X errors instead of letting
    Xlib end the process (JUCE installs its forgiving handler only in stand-alone apps, not in
    plug-ins). Runs once; false when there is no display. */
bool prepareBareDisplay();

/** The pixels of an X window as the server holds them, child windows (a plug-in's own editor
    window among them) included; an invalid image when the window cannot be read. */
juce::Image captureWindow (unsigned long window);

} // namespace qx41::host

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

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

/** Returns once the X server has handled what reached it before this call, so that the events
    it sends back for those requests (other connections' too) are on their way. */
void syncWithDisplay();

/** The first mapped window inside the given one (at any depth) whose visual differs from its
    parent's, as the window of an OpenGL (GLX) context has; 0 when there is none. */
unsigned long findWindowWithOwnVisual (unsigned long window);

/** An X server of this process's own (Xvfb), so that windows of processes that run at the same
    time never cover each other: DISPLAY points at it while the object lives. Without Xvfb on
    the PATH nothing changes. */
class PrivateXServer
{
public:
    PrivateXServer (int width, int height);
    ~PrivateXServer();

    bool isRunning() const noexcept   { return serverProcess > 0; }

private:
    int serverProcess = -1;
    std::string previousDisplay;
    bool hadDisplay = false;
};

} // namespace qx41::host

/*
 * Reads the pixels of X windows back into JUCE images, finds a child window that has a visual of
 * its own, and can start an Xvfb server to do this on. The window functions share one connection,
 * opened by whichever of them runs first. That first call reads DISPLAY and its result is kept,
 * even a failure, so a PrivateXServer has to be constructed before it. X window IDs are valid
 * across connections, which is why windows that JUCE created can be queried here.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <utility>

namespace qx41::host
{

namespace
{
    // Xlib's default handler ends the process on a protocol error. Returning from this one lets
    // the failed request report its failure to its caller instead; Xlib ignores the returned
    // value.
    int reportXError (Display* display, XErrorEvent* event)
    {
        // JUCE asks for window-manager properties that a bare server never has; those are
        // expected. Anything else is reported once per kind.
        if (event->error_code == BadAtom)
            return 0;

        static std::set<std::pair<int, int>> reported;

        if (reported.insert ({ (int) event->error_code, (int) event->request_code }).second)
        {
            char text[128] = {};
            XGetErrorText (display, event->error_code, text, (int) sizeof (text));
            std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
        }

        return 0;
    }

    /** A connection of our own, kept open for the life of the process so the server does not
        reset and forget the atoms created on it. */
    Display* getDisplay()
    {
        // The static's initialiser runs once, so a null from a failed open is also kept and later
        // calls don't try again.
        static Display* const display = []
        {
            // The handler applies to the whole process, not to this connection alone.
            XSetErrorHandler (reportXError);
            auto* opened = XOpenDisplay (nullptr);

            if (opened != nullptr)
            {
                // False for only_if_exists makes the server create the atoms that are missing.
                for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                          "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                          "_NET_WM_STATE_HIDDEN" })
                    XInternAtom (opened, name, False);

                XSync (opened, False);
            }

            return opened;
        }();

        return display;
    }
}

bool prepareBareDisplay()
{
    return getDisplay() != nullptr;
}

juce::Image captureWindow (unsigned long window)
{
    auto* display = getDisplay();

    if (display == nullptr || window == 0)
        return {};

    XSync (display, False);
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, (Window) window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    // An unmapped window, or one partly off the screen, gives a BadMatch error and a null result
    // here, which becomes an invalid image.
    auto* pixels = XGetImage (display, (Window) window, 0, 0, (unsigned int) attributes.width,
                              (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // Counts the zero bits below a channel's mask: 0xff0000 gives 16, so a pixel 0x336699 has red
    // 0x330000 >> 16 = 0x33. The test for zero keeps an empty mask from looping forever.
    const auto shift = [] (unsigned long mask) { int s = 0; while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++s; } return s; };
    const auto redShift = shift (pixels->red_mask), greenShift = shift (pixels->green_mask), blueShift = shift (pixels->blue_mask);

    for (int y = 0; y < attributes.height; ++y)
    {
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto p = XGetPixel (pixels, x, y);
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & pixels->red_mask) >> redShift),
                                                     (juce::uint8) ((p & pixels->green_mask) >> greenShift),
                                                     (juce::uint8) ((p & pixels->blue_mask) >> blueShift)));
        }
    }

    XDestroyImage (pixels);
    return image;
}

void syncWithDisplay()
{
    if (auto* display = getDisplay())
        XSync (display, False);
}

// Searches depth first and returns the first viewable window whose visual differs from its direct
// parent's, or 0. Each level of the recursion compares with its own parent, not with the window
// first passed in.
unsigned long findWindowWithOwnVisual (unsigned long window)
{
    auto* display = getDisplay();

    if (display == nullptr || window == 0)
        return 0;

    XWindowAttributes parent {};

    if (XGetWindowAttributes (display, (Window) window, &parent) == 0)
        return 0;

    Window root = 0, parentOfWindow = 0, *children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (display, (Window) window, &root, &parentOfWindow, &children, &numChildren) == 0)
        return 0;

    unsigned long found = 0;

    for (unsigned int i = 0; i < numChildren && found == 0; ++i)
    {
        XWindowAttributes child {};

        if (XGetWindowAttributes (display, children[i], &child) != 0 && child.map_state == IsViewable
             && XVisualIDFromVisual (child.visual) != XVisualIDFromVisual (parent.visual))
            found = children[i];
        else
            found = findWindowWithOwnVisual (children[i]);
    }

    // Xlib allocated the list, and leaves it null for a window without children.
    if (children != nullptr)
        XFree (children);

    return found;
}

//==============================================================================
PrivateXServer::PrivateXServer (int width, int height)
{
    int pipeEnds[2] = { -1, -1 };

    if (pipe (pipeEnds) != 0)
        return;

    // -displayfd lets the server pick a free display number itself and tell us which: no race
    // with other processes starting servers at the same time.
    const auto screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
    const auto displayFd = std::to_string (pipeEnds[1]);
    const char* const arguments[] = { "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
                                      "-nolisten", "tcp", "-noreset", nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The server needs just the write end, which it inherits under the same number that was put in
    // its arguments.
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t child = -1;
    const auto spawned = posix_spawnp (&child, "Xvfb", &actions, nullptr, const_cast<char* const*> (arguments), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    // With our copy of the write end closed, a server that exits early ends the read loop below
    // instead of blocking it forever.
    close (pipeEnds[1]);

    std::string number;
    char c = 0;

    // Waits until the server has written its number and a newline: "9", "9", "\n" gives "99", and
    // DISPLAY becomes ":99".
    while (spawned && read (pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;

    close (pipeEnds[0]);

    if (! spawned)
        return;

    if (number.empty())
    {
        // No number came, so the child is stopped and reaped, and DISPLAY stays as it was.
        kill (child, SIGTERM);
        waitpid (child, nullptr, 0);
        return;
    }

    serverProcess = child;

    if (const auto* current = std::getenv ("DISPLAY"))
    {
        // Kept apart from the text so that the destructor can tell an unset DISPLAY from an empty
        // one.
        hadDisplay = true;
        previousDisplay = current;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (serverProcess <= 0)
        return;

    if (hadDisplay)
        setenv ("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv ("DISPLAY");

    kill (serverProcess, SIGTERM);
    // Reaps the server, so that no zombie process remains.
    waitpid (serverProcess, nullptr, 0);
}

} // namespace qx41::host

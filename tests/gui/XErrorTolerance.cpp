// Makes a bare Xvfb look enough like a desktop for JUCE windows. JUCE looks some window-manager
// atoms up without creating them and then uses them unchecked (WM_PROTOCOLS, WM_STATE), which
// under a server without a window manager raises BadAtom; and it installs its forgiving X error
// handler only in stand-alone applications, so in a test process Xlib's default handler would
// end the process. The atoms are created up front, on a connection kept open so the server
// does not reset and forget them, and any other X error is reported and the tests go on.
#include <X11/Xlib.h>

#include <cstdio>
#include <initializer_list>

namespace
{
    int reportXError (Display* display, XErrorEvent* event)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
        return 0;
    }

    Display* prepareDisplay()
    {
        XSetErrorHandler (reportXError);
        auto* display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);

            XSync (display, False);
        }

        return display;
    }

    Display* const atomKeeper = prepareDisplay();
}

/*
 * Keeps one X connection open and uses it to create atoms up front and to copy a window's pixels
 * into a JUCE image. Both public functions go through getDisplay, whose first call installs the
 * error handler, opens the connection and interns the names. Because that handler returns, a
 * failed window query comes back as a status or a null that captureWindow turns into an invalid
 * image.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <initializer_list>
#include <set>
#include <utility>

namespace qx41::host
{

namespace
{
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
        // The static is initialised on the first call, and its result is kept either way: if the
        // open fails, null is remembered and there is no second attempt.
        static Display* const display = []
        {
            // Xlib holds one error handler per process, so this one also serves other connections
            // until something replaces it.
            XSetErrorHandler (reportXError);
            auto* opened = XOpenDisplay (nullptr);

            if (opened != nullptr)
            {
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

    // A window that has already gone gives status 0 here, since reportXError returns where Xlib's
    // default handler would exit.
    if (XGetWindowAttributes (display, (Window) window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    auto* pixels = XGetImage (display, (Window) window, 0, 0, (unsigned int) attributes.width,
                              (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    // The pixels start uncleared because the loops below write each of them.
    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // Counts the zero bits below a channel's mask, so 0xff0000 gives 16 and (p & mask) >> 16 lands
    // in 0..255. The test for a zero mask keeps the loop from running forever.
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

    // Frees the pixel buffer along with the XImage; the JUCE image has its own storage.
    XDestroyImage (pixels);
    return image;
}

} // namespace qx41::host

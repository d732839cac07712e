#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The system dialogs and launches the main window uses, in one place: the product opens the
    native ones asynchronously, and tests put answers of their own in their place. */
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    /** A native OK/Cancel question; done gets true for OK. */
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              std::function<void (bool ok)> done);

    /** A native note with an OK button. */
    virtual void tell (const juce::String& title, const juce::String& message);

    /** A native save dialog that asks before overwriting; done gets the chosen file, or an
        empty juce::File when the user cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                   const juce::String& filePattern, std::function<void (const juce::File&)> done);

    /** Opens a web address in the default browser. */
    virtual void openInBrowser (const juce::URL& address);

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

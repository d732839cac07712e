/*
 * Wraps JUCE's native message boxes, file chooser and browser launch. The question and the save
 * dialog do not wait for the user: the call returns at once and the answer comes later through
 * done, which is copied into the callback for that reason.
 */
#include "EditorDialogs.h"

void EditorDialogs::askOkCancel (const juce::String& title, const juce::String& message,
                                 std::function<void (bool)> done)
{
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr,
                                             juce::ModalCallbackFunction::create ([done] (int result)
                                             {
                                                 // JUCE reports 1 for OK and 0 for Cancel.
                                                 done (result == 1);
                                             }));
}

void EditorDialogs::tell (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void EditorDialogs::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                      const juce::String& filePattern, std::function<void (const juce::File&)> done)
{
    // A new dialog replaces the previous one, which cancels its completion.
    chooser = std::make_unique<juce::FileChooser> (title, initialFile, filePattern, true);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [done] (const juce::FileChooser& finished)
                          {
                              // Cancelling leaves the results empty, which is turned into an empty
                              // File; the receiver has to check for it.
                              done (finished.getResults().isEmpty() ? juce::File() : finished.getResult());
                          });
}

void EditorDialogs::openInBrowser (const juce::URL& address)
{
    address.launchInDefaultBrowser();
}

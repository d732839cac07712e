// The top bar of the main window (logo area, preset bar, notifications, options and bypass),
// the background under the whole window, and the preset bar's save and delete.

#include "QX41PluginWindow.h"

#include "EditorLayout.h"
#include "MarlithLookAndFeel.h"
#include "QX41AudioProcessor.h"
#include "SharedData.h"
#include "Trash.h"

namespace
{
    // The save dialog's texts, and the folder a preset of the factory set is saved to instead.
    const juce::String saveDialogTitle { "Save Preset" };
    const juce::String presetFilePattern { "*.vkp" };
    // Written in lower case because it is searched for in a path that was turned to lower case
    // first.
    const juce::String factoryMarker { "factory" };
    // Stands between the product data folder and a file name, so it needs the slash at both ends.
    const juce::String userPresetSubPath { "/User/" };
    const juce::String presetExtension { ".vkp" };

    const juce::String overwriteTitle { "Overwrite" };
    const juce::String overwriteQuestion { "Are you sure you want to overwrite " };

    const juce::String deleteQuestion { "Are you sure you want to delete " };
    const juce::String deleteTitle { "Delete Preset" };

    const juce::String refusalTitle { "QX-41" };
    const juce::String onlyOwnPresets { "Presets are saved and deleted only in the QX-41 presets folder:\n" };
}

// Sets up the top bar from the processor and the images at hand. It runs at construction and again
// after the images were retoned, on the same member components. Both control lists are emptied
// first, so that a second run does not enter a control twice; initialiseComponents() must follow,
// because it fills knobList again.
void QX41PluginWindow::createTopBar()
{
    knobList.clearQuick();
    knobList.minimiseStorageOverheads();
    buttonList.clearQuick();
    buttonList.minimiseStorageOverheads();

    // Added before the other children, so it lies beneath them. It takes no mouse clicks, which go
    // to the window itself instead.
    addAndMakeVisible (backgroundImage);
    backgroundImage.setImage (processor.sharedImages->getImage (layout::backgroundSlot));
    backgroundImage.setBounds (0, 0, getWidth(), getHeight());
    backgroundImage.setInterceptsMouseClicks (false, false);

    // The logo is part of the background; its area opens the links menu on release.
    auto& logo = topBarButtons[0];
    addAndMakeVisible (logo);
    logo.setBounds (layout::logoArea.x, layout::logoArea.y, layout::logoArea.w, layout::logoArea.h);
    logo.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logo.onClick = [this] { showMenuAtComponent(); };

    const auto styleBox = [this] (marlith::MarlithTopBox& box, layout::Box bounds)
    {
        addAndMakeVisible (box);
        box.setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
        box.fillColour = juce::Colour (0xff232323);
        box.outlineColour = juce::Colour (0xff0a0a0b);
        // An alpha of 178 out of 255 makes the edge about 70 percent opaque.
        box.edgeColour = juce::Colour (0xff333535).withAlpha ((juce::uint8) 178);
        box.repaint();
    };

    // Button 0 is the logo and has no entry in the layout table, so button n uses entry n - 1:
    // button 3 reads layout entry 2. The position is passed in separately because some buttons are
    // placed relative to the preset box.
    const auto setUpButton = [this] (int entry, int x, int y)
    {
        const auto& spec = layout::topBarButtons[(size_t) entry - 1];
        auto& button = topBarButtons[(size_t) entry];
        addAndMakeVisible (button);
        button.setupImages (topBarImages[(size_t) spec.normalImage], topBarImages[(size_t) spec.downImage], x, y, this);
        button.setImageScale (layout::topBarImageScale);
        button.setTitle (spec.title.data());
    };

    styleBox (presetBarBox, layout::presetBarBox);

    // These two come before the preset box, whose left edge is taken from the right edge of button
    // 2.
    for (int entry : { 1, 2 })
        setUpButton (entry, layout::topBarButtons[(size_t) entry - 1].x, layout::topBarButtons[(size_t) entry - 1].y);

    topBarButtons[1].onClick = [this] { presetBox.selectPrevious(); };
    topBarButtons[2].onClick = [this] { presetBox.selectNext(); };

    addAndMakeVisible (presetBox);
    presetBox.setBounds (topBarButtons[2].getRight(), layout::presetBox.y, layout::presetBox.w, layout::presetBox.h);
    presetBox.addChangeListener (this);
    presetBox.setCurrentPreset (processor.getCurrentPreset(), false, true);
    presetBox.setTitle ("Preset Box");
    presetBox.setLookAndFeel (processor.lookAndFeel.get());
    // "Patterns" is the folder the sequencer's pattern files are kept in, as getPatternsFolder()
    // shows; they are not presets.
    presetBox.setExcludedFolders ({ "Patterns" });

    // Save, delete and randomize follow the preset box, whatever width it obtained.
    const auto presetRight = presetBox.getRight();

    // For these three buttons the layout's x is a distance from the preset box, not a window
    // position: with a right edge of 500, an x of 8 puts the button at 508.
    for (int entry : { 3, 4, 5 })
        setUpButton (entry, presetRight + layout::topBarButtons[(size_t) entry - 1].x, layout::topBarButtons[(size_t) entry - 1].y);

    topBarButtons[3].onClick = [this] { showSavePresetDialog(); };
    topBarButtons[4].onClick = [this] { deletePreset(); };
    topBarButtons[5].onClick = [this] { randomizeKnobs(); };

    styleBox (optionsBarBox, layout::optionsBarBox);

    auto& bell = topBarButtons[6];
    setUpButton (6, layout::topBarButtons[5].x, layout::topBarButtons[5].y);
    bell.setToggleable (true);
    bell.onClick = [this] { showNotifications(); };

    addAndMakeVisible (notificationBadge);
    // Placed relative to the bell, as is the window's anchor below, so both follow when the bell's
    // layout entry changes.
    notificationBadge.setBounds (bell.getX() + 12, bell.getY() - 3, 10, 20);
    notificationBadge.setAmount (processor.pluginNotifications.unseen.load());

    notificationWindow.setAnchor (bell.getX() + 19, bell.getY() + 3);

    setUpButton (7, layout::topBarButtons[6].x, layout::topBarButtons[6].y);
    topBarButtons[7].onClick = [this] { openOptionsMenu(); };

    auto& bypass = topBarButtons[8];
    // Being in buttonList is what lets the left-handed mouse setting reach this button.
    buttonList.add (&bypass);
    addAndMakeVisible (bypass);
    bypass.setupWithParameter (processor.params[(size_t) QX41AudioProcessor::bypassIndex],
                               topBarImages[(size_t) layout::bypassNormalImage], topBarImages[(size_t) layout::bypassDownImage]);
    bypass.addListener (this);
    bypass.setLockEnabled (false);
    bypass.setImageScale (layout::topBarImageScale);
    bypass.setTitle ("Bypass");

    fillLinksMenu();
}

// The rebuild has to come first, or the menu would open with the ticks of an earlier state.
// showMenuAsync() returns at once, and the item's own lambda does the work when one is picked.
void QX41PluginWindow::openOptionsMenu()
{
    showOptionsMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (topBarButtons[7]));
}

//==============================================================================
void QX41PluginWindow::showSavePresetDialog()
{
    // The dialog starts at the current preset if that file exists and its path does not contain
    // "factory". Otherwise it starts at the file of the same name under "/User/", if there is one:
    // Factory/Bass.vkp leads to User/Bass.vkp. With neither, the current path is kept. An empty
    // path gives an empty file name, which matches no file in the user folder.
    const auto currentPath = presetBox.getCurrentPresetPath();
    const juce::File current (currentPath);

    // A preset of the factory set is offered under the user's own folder, when one of that name is there.
    auto start = current;
    const auto inUserFolder = juce::File (settings.getProductDataFolder() + userPresetSubPath + current.getFileName());

    if (! (factoryMarker.isNotEmpty() && ! currentPath.toLowerCase().contains (factoryMarker) && current.existsAsFile())
        && inUserFolder.existsAsFile())
        start = inUserFolder;

    juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
    // The choice arrives through a callback, so the window is looked up again through the
    // SafePointer and nothing happens if it has been closed.
    dialogs->chooseFileToSave (saveDialogTitle, start, presetFilePattern, [safeThis] (const juce::File& chosen)
    {
        if (auto* window = safeThis.getComponent())
            window->savePresetToChosenFile (chosen);
    });
}

void QX41PluginWindow::savePresetToChosenFile (const juce::File& chosen)
{
    // An empty File means that the dialog was cancelled.
    if (chosen == juce::File())
        return;

    // The system dialog here does not add the extension the browser lists presets by.
    const auto extensionAdded = ! chosen.hasFileExtension (presetExtension);
    // The extension is appended, not swapped in, so a dot in the name survives: "Bass.v2" becomes
    // "Bass.v2.vkp". The folder check and the write below both use this final path.
    const auto file = extensionAdded ? juce::File (chosen.getFullPathName() + presetExtension) : chosen;
    const auto path = file.getFullPathName();

    if (! processor.isPresetFileInDataFolder (path))
    {
        dialogs->tell (refusalTitle, onlyOwnPresets + settings.getProductDataFolder());
        return;
    }

    // The dialog asked about the name as typed, not about the preset of that name with the
    // extension, which is not overwritten unasked.
    if (extensionAdded && file.existsAsFile())
    {
        // Nothing is written until the question is answered; the return below leaves the write to
        // the callback.
        juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
        dialogs->askOkCancel (overwriteTitle, overwriteQuestion + file.getFileNameWithoutExtension() + "?",
                              [safeThis, path] (bool ok)
                              {
                                  if (auto* window = safeThis.getComponent(); window != nullptr && ok)
                                      window->writePresetAndShow (path);
                              });
        return;
    }

    writePresetAndShow (path);
}

// The file is written first. If that fails, the preset box and the processor keep the preset they
// had, so neither points to a file that was not saved.
void QX41PluginWindow::writePresetAndShow (const juce::String& path)
{
    if (const auto error = processor.writePresetFile (path); error.isNotEmpty())
    {
        dialogs->tell (refusalTitle, "The preset could not be saved: " + error);
        return;
    }

    presetBox.setCurrentPreset (path, false, true);
    processor.setCurrentPreset (path);
}

// Asks before it deletes, and refuses a path outside the data folder by the same check that saving
// uses. The file goes to the trash, so it can still be taken back from there.
void QX41PluginWindow::deletePreset()
{
    const auto path = presetBox.getCurrentPresetPath();

    if (path.isEmpty())
    {
        dialogs->tell (deleteTitle, "There is no preset to delete.");
        return;
    }

    if (! processor.isPresetFileInDataFolder (path))
    {
        dialogs->tell (refusalTitle, onlyOwnPresets + settings.getProductDataFolder());
        return;
    }

    // The answer applies to the preset named in the question, whatever is current by then.
    juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
    dialogs->askOkCancel (deleteTitle, deleteQuestion + juce::File (path).getFileNameWithoutExtension() + "?",
                          [safeThis, path] (bool ok)
                          {
                              auto* window = safeThis.getComponent();

                              // With the window gone the file is kept as well, even if the answer
                              // was yes.
                              if (! ok || window == nullptr)
                                  return;

                              if (! platform::moveToTrash (juce::File (path)))
                                  window->dialogs->tell (deleteTitle, "The preset could not be moved to the trash:\n" + path);

                              // Runs after a failed move too, so the list is read again whatever
                              // the outcome.
                              window->presetBox.rebuildMenu (true);
                          });
}

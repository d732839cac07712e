// The options menu behind the top bar's Options button, and the settings dialog's way into
// the processor.

#include "QX41PluginWindow.h"

#include "EditorLayout.h"
#include "ProductTexts.h"
#include "QX41AudioProcessor.h"
#include "QX41ProcessorEditor.h"

namespace
{
    // A menu label with the number stored in the processor's brightness or contrast when it is
    // chosen.
    struct ToneStep
    {
        const char* label;
        float value;
    };

    constexpr std::array<ToneStep, 13> toneSteps { {
        { "-30%", -0.30f }, { "-25%", -0.25f }, { "-20%", -0.20f }, { "-15%", -0.15f }, { "-10%", -0.10f },
        { "-5%", -0.05f }, { "0%", 0.0f }, { "+5%", 0.05f }, { "+10%", 0.10f }, { "+15%", 0.15f },
        { "+20%", 0.20f }, { "+25%", 0.25f }, { "+30%", 0.30f },
    } };
}

// Rebuilds the whole menu. Ticks are fixed as items are added, so a changed option shows only
// after another call. The items carry their actions as lambdas that capture this, so an open menu
// must not outlive the window; the destructor dismisses it.
void QX41PluginWindow::showOptionsMenu()
{
    using namespace ProductTexts;
    optionsMenu.clear();

    optionsMenu.addItem ("Settings", [this] { fillSettingsWindow(); });
    optionsMenu.addItem ("Filter", true, processor.filterOn.load(), [this]
    {
        // The switch belongs to the host state and the presets; no settings key changes.
        processor.filterOn = ! processor.filterOn.load();
    });
    optionsMenu.addSeparator();

    juce::PopupMenu clipboard;
    clipboard.addItem (copyToClipboard.restore(), [this] { processor.copyPresetToClipboard(); });
    clipboard.addItem (pasteFromClipboard.restore(), [this] { processor.pastePresetFromClipboard(); });
    optionsMenu.addSubMenu (clipboardMenu.restore(), clipboard);
    optionsMenu.addSeparator();

    // Reloads the stored settings first, so that the notification and acceleration ticks below
    // follow them.
    settings.loadGlobalSettings();
    const auto notificationsOn = settings.getGlobalBool (notificationsKey.restore(), true);
    optionsMenu.addItem (notificationsItem.restore(), true, notificationsOn, [this, notificationsOn]
    {
        // Writes the opposite of the value read when the menu was built: a ticked item stores 0,
        // an unticked one 1. The Filter item differs in that it reads the current state at the
        // click.
        settings.changeGlobalSettings ([this, notificationsOn] { settings.setGlobalInt (notificationsKey.restore(), notificationsOn ? 0 : 1); });
    });
    optionsMenu.addItem (leftHandedItem.restore(), true, processor.leftHandedMouse, [this] { toggleLeftHandedMouse(); });
    optionsMenu.addSeparator();

    // Building the menu also overwrites the processor's flag with the stored setting, so
    // toggleGuiAcceleration flips the value the tick shows.
    processor.guiAcceleration = settings.getGlobalBool (accelerationKey.restore(), false);
    optionsMenu.addItem (accelerationItem.restore(), true, processor.guiAcceleration, [this] { toggleGuiAcceleration(); });

    // Builds the same thirteen steps for brightness or contrast: the member pointer picks the
    // field and the key picks what is saved. The action captures them by value, because this call
    // is long over when the user clicks.
    const auto toneMenuFor = [this] (float current, float MarlithProcessor::* member, int key)
    {
        juce::PopupMenu menu;

        for (const auto& step : toneSteps)
        {
            // An exact float comparison works because a chosen value is copied from this same
            // table. A stored value between two steps ticks nothing.
            menu.addItem (step.label, true, step.value == current, [this, member, key, value = step.value]
            {
                // The field has to be set first: the save gets only a key, and the re-toning reads
                // the processor's fields.
                processor.*member = value;
                processor.saveGlobalSettings (key);
                applyBrightnessAndContrast();
            });
        }

        return menu;
    };

    juce::PopupMenu tone;
    tone.addSubMenu (brightnessMenu.restore(), toneMenuFor (processor.brightness, &MarlithProcessor::brightness, QX41AudioProcessor::brightnessKey));
    tone.addSubMenu (contrastMenu.restore(), toneMenuFor (processor.contrast, &MarlithProcessor::contrast, QX41AudioProcessor::contrastKey));
    tone.addSeparator();
    tone.addItem ("Reset", [this]
    {
        // Both fields change before the one save and the one re-toning, so the images are not
        // processed twice.
        processor.brightness = 0.0f;
        processor.contrast = 0.0f;
        processor.saveGlobalSettings (QX41AudioProcessor::toneKeys);
        applyBrightnessAndContrast();
    });
    optionsMenu.addSubMenu (toneMenu.restore(), tone);

    const auto scale = processor.windowScale;
    juce::PopupMenu sizes;
    // The ticks use ranges because the scale need not be one of the three offered: 1.6 still ticks
    // the big size. Below 0.5 or above 2.0 nothing is ticked.
    sizes.addItem (smallSize.restore(), true, scale >= 0.5 && scale < 0.99, [this] { setWindowScale (0.75); });
    sizes.addItem (standardSize.restore(), true, scale >= 0.99 && scale <= 1.01, [this] { setWindowScale (1.0); });
    sizes.addItem (bigSize.restore(), true, scale > 1.01 && scale <= 2.0, [this] { setWindowScale (1.25); });
    optionsMenu.addSubMenu (windowSizeMenu.restore(), sizes);
    optionsMenu.addSeparator();

    optionsMenu.addItem (websiteItem.restore(), [this] { dialogs->openInBrowser (juce::URL (websiteAddress.restore())); });
    optionsMenu.addItem (aboutItem.restore(), [this] { aboutWindow.showWindow(); });
}

// Keeps the editor's top left corner and derives its size from the design size, cutting off
// fractions. At 912 x 672, a scale of 1.25 gives 1140 x 840 and 0.75 gives 684 x 504.
void QX41PluginWindow::setWindowScale (double scale)
{
    processor.windowScale = scale;
    editor.setBounds (editor.getX(), editor.getY(), (int) (layout::designWidth * scale), (int) (layout::designHeight * scale));
    processor.saveGlobalSettings (QX41AudioProcessor::windowSizeKey);
}

void QX41PluginWindow::toggleLeftHandedMouse()
{
    processor.leftHandedMouse = ! processor.leftHandedMouse;
    settings.changeGlobalSettings ([this] { settings.setGlobalInt (ProductTexts::leftHandedKey.restore(), processor.leftHandedMouse ? 1 : 0); });

    // Each widget keeps its own copy of the flag, so the existing ones must be told here;
    // initialiseComponents does the same when it sets them up.
    for (auto* knob : knobList)
        knob->swapMouseButtons = processor.leftHandedMouse;

    for (auto* button : buttonList)
        button->swapMouseButtons = processor.leftHandedMouse;
}

void QX41PluginWindow::toggleGuiAcceleration()
{
    processor.guiAcceleration = ! processor.guiAcceleration;
    settings.changeGlobalSettings ([this] { settings.setGlobalInt (ProductTexts::accelerationKey.restore(), processor.guiAcceleration ? 1 : 0); });

    // Takes effect at once, without reopening the window.
    if (processor.guiAcceleration)
        openGLContext.attachTo (*getTopLevelComponent());
    else
        openGLContext.detach();
}

//==============================================================================
void QX41PluginWindow::fillSettingsWindow()
{
    // The dialog gets a copy of the processor's values; applySettingsWindow is the way back.
    SettingsWindow::Values values;

    for (int drum = 0; drum < numDrums; ++drum)
        values.drumNotes[(size_t) drum] = processor.noteMap[(size_t) drum].load();

    values.startNote = processor.sequencerStartNote;
    values.stopNote = processor.sequencerStopNote;
    values.startWithKey = processor.startWithKey;
    values.detectNoteOff = processor.detectNoteOff;
    values.arpReset = processor.arpReset;
    values.oneShot = processor.oneShot;
    values.velocity = processor.velocityEnabled;
    values.dynamicMode = processor.dynamicMode;

    settingsWindow.setValues (values);
    settingsWindow.setVisible (true);
}

void QX41PluginWindow::applySettingsWindow()
{
    auto& dialog = settingsWindow;

    // The dialog's controls exist once it has been sized; it always has been when it is shown.
    if (dialog.velocityButton == nullptr)
        return;

    for (int drum = 0; drum < numDrums; ++drum)
        processor.setDrumNote (drum, dialog.drumNotes[(size_t) drum]);

    processor.sequencerStartNote = dialog.startNote;
    processor.sequencerStopNote = dialog.stopNote;
    processor.startWithKey = dialog.startWithKeyButton->getToggleState();
    processor.detectNoteOff = dialog.detectNoteOffButton->getToggleState();
    processor.arpReset = dialog.arpResetButton->getToggleState();
    processor.setOneShot (dialog.oneShotButton->getToggleState());
    processor.setVelocityEnabled (dialog.velocityButton->getToggleState() ? 1.0 : 0.0);
    // Soft is tested first and gives 2, linear gives 0, and with neither chosen the mode is 1.
    processor.setDynamicMode (dialog.softButton->getToggleState() ? 2 : dialog.linearButton->getToggleState() ? 0 : 1);
    // Saved once, after all the options above have reached the processor.
    processor.saveGlobalSettings (QX41AudioProcessor::playOptionKeys);
}

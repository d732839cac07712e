#pragma once

#include "AboutWindow.h"
#include "ComboboxSubmenu.h"
#include "DragDropMidi.h"
#include "EditorDialogs.h"
#include "LoadingOverlay.h"
#include "MarlithButton.h"
#include "MarlithKnob.h"
#include "MarlithSettingsStore.h"
#include "MarlithTopBox.h"
#include "MarlithTopNotificationAmount.h"
#include "NotificationWindow.h"
#include "SequencerWindow.h"
#include "SetPatternNameWindow.h"
#include "SettingsWindow.h"
#include "StepsWindow.h"
#include "WidgetMouse.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>
#include <utility>

class QX41AudioProcessor;
class QX41ProcessorEditor;

/** The product's whole user interface, laid out at 912 x 672 and scaled by the editor. It owns
    every widget and dialog, polls the processor every 38 ms and drives the host parameters. */
class QX41PluginWindow : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::Button::Listener,
                         public juce::ChangeListener,
                         public juce::ActionListener,
                         public juce::MultiTimer,
                         public juce::OpenGLRenderer
{
public:
    static constexpr int numKnobs = 26;
    static constexpr int numTopBarButtons = 9;
    static constexpr int numTopBarImages = 16;
    static constexpr int numDrums = 5;
    static constexpr int pollTimer = 0;
    static constexpr int lockDisplayTimer = 1;
    static constexpr int lockDisplayDelayMilliseconds = 1000;
    static constexpr int overlayDotsMilliseconds = 350;

    QX41PluginWindow (QX41AudioProcessor&, QX41ProcessorEditor&);
    ~QX41PluginWindow() override;

    void loadImages();
    void initialiseComponents();
    void createTopBar();
    void showOptionsMenu();
    void openOptionsMenu();
    void showPatternsMenu();
    void updateTempoLabel();
    void tempoMenuItemChosen (int id);
    void patternsMenuItemChosen (int id);

    // Top bar actions.
    void showSavePresetDialog();
    void savePresetToChosenFile (const juce::File& chosen);
    void deletePreset();
    void showMenuAtComponent();
    void randomizeKnobs();
    void showNotifications();

    // Options.
    void toggleLeftHandedMouse();
    void toggleGuiAcceleration();
    void fillSettingsWindow();

    /** Re-tones the shared images with the processor's brightness and contrast, behind the
        loading overlay; onImagesRetoned rebuilds the widgets when the cache is done. */
    void applyBrightnessAndContrast();
    void onImagesRetoned();

    /** The image cache's request whose completion this window still awaits; 0 when none. */
    juce::uint64 getRetoneRequest() const noexcept   { return retoneRequest; }

    void updateLockedParameterList();
    /** Locks exactly the widgets named in the processor's lock list, unlocks the others. */
    void showLockedParameterList();

    // Component
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Listeners
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String&) override;
    void timerCallback (int timerID) override;

    void menuItemChosen (int result, juce::Button* source);

    // The context only paints the components.
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    //==============================================================================
    marlith::LoadingOverlay loadingOverlay;
    juce::StringArray patternNames;
    SequencerWindow sequencerWindow;
    StepsWindow stepsWindow;
    AboutWindow aboutWindow;
    SetPatternNameWindow patternNameWindow;
    SettingsWindow settingsWindow;
    marlith::NotificationWindow notificationWindow;
    juce::ImageComponent backgroundImage;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, numTopBarImages> topBarImages;
    marlith::MarlithTopBox presetBarBox, optionsBarBox;
    marlith::MarlithTopNotificationAmount notificationBadge;
    marlith::ComboboxSubmenu presetBox;
    std::array<marlith::MarlithButton, numTopBarButtons> topBarButtons;
    juce::Array<marlith::MarlithKnob*> knobList;
    juce::Array<marlith::MarlithButton*> buttonList;
    std::array<marlith::MarlithKnob, numKnobs> knobs { makeKnobs (std::make_index_sequence<numKnobs>()) };
    juce::ImageComponent markerImage;
    juce::PopupMenu patternsMenu, tempoMenu;
    marlith::MarlithButton patternsButton, tempoButton;
    juce::Label patternsLabel, tempoLabel;
    marlith::MarlithButton powerButton, runButton;
    std::array<marlith::MarlithButton, numDrums> muteButtons, soloButtons, randomCycleButtons,
                                                  randomizeButtons, clearButtons;
    DragDropMidi dragDropMidi;
    std::array<bool, 32> stepClipboard {};
    juce::Random random;
    MarlithSettingsStore settings;

    /** The native dialogs and the browser; tests put their own answers in. */
    std::unique_ptr<EditorDialogs> dialogs { std::make_unique<EditorDialogs>() };

    /** The built-in rhythms by name and id; the patterns menu answers these ids without offering them. */
    juce::PopupMenu builtInRhythms;
    QX41AudioProcessor& processor;
    QX41ProcessorEditor& editor;
    juce::OpenGLContext openGLContext;

    /** Where the knob handlers read Shift, as it is now; tests put their own function in. */
    marlith::ModifierKeysSource readModifiers = &juce::ModifierKeys::getCurrentModifiersRealtime;

private:
    template <size_t... index>
    static std::array<marlith::MarlithKnob, sizeof... (index)> makeKnobs (std::index_sequence<index...>)
    {
        return { { ((void) index, marlith::MarlithKnob (juce::String()))... } };
    }

    /** The parameters a knob drives: its Shift-linked group while Shift is held, else its own. */
    juce::Array<juce::AudioProcessorParameter*> parametersFor (marlith::MarlithKnob&, bool linked) const;

    marlith::MarlithKnob* windowKnob (juce::Slider*);
    juce::Array<juce::AudioProcessorParameter*>& gestureParametersOf (marlith::MarlithKnob&);

    void fillTempoMenu (int tickedId);
    void fillLinksMenu();
    juce::File getPatternsFolder();
    void applyStepCount (int count);
    void savePatternWithDialogName();
    void writePattern (const juce::String& path);
    void writePresetAndShow (const juce::String& path);
    void setWindowScale (double scale);
    void applySettingsWindow();

    void resyncKnobs();
    void resyncParameterButtons();
    void copyGridIntoButtons();
    void copyButtonsIntoGrid();
    int storedStepCount() const;

    static void setParameterFromControl (juce::AudioProcessorParameter&, float value);

    // The parameters each knob began a gesture on, so that its drag ends exactly those, whatever
    // Shift does in between.
    std::array<juce::Array<juce::AudioProcessorParameter*>, numKnobs> gestureParameters;

    // The processor's step count and rate as the strip and the tempo label last took them; the
    // poll shows them again when they differ.
    int shownStepCount = 0;
    int shownRateIndex = -1;
    bool shownTriplet = false;

    // The processor's lock text as the widgets last showed or wrote it; the poll compares.
    juce::String shownLockText;

    // The image cache's pending completion for this window; withdrawn by the destructor.
    juce::uint64 retoneRequest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX41PluginWindow)
};

// The top bar as the main window builds it, at construction and again after a re-tone: where
// each entry stands, its title and images and that the pointer reaches it, the two dark panels,
// the preset box, the badge and the panel's anchor, the Bypass switch, and the logo area that
// opens its menu on release.
#include "MarlithLookAndFeel.h"
#include "WidgetTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    constexpr int logoEntry = 0, bellEntry = 6, bypassEntry = 8;

    /** The window as a re-tone leaves it: the top bar and the widgets built once more. */
    void rebuildTopBar (QX41PluginWindow& window)
    {
        window.createTopBar();
        window.initialiseComponents();
    }

    /** Pen input through the window's peer. For a mouse JUCE asks the system where the pointer
        is, and a test must not move the pointer of a display that other test processes share;
        for a pen it takes the event's position, so a button can tell where it is released. */
    void pen (DesktopWindow& desktop, juce::Point<int> position, bool down)
    {
        desktop.peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, position.toFloat(),
                                         down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::Time::currentTimeMillis());
    }

    /** The open pop-up menu, if any: a modal component inside the window. */
    juce::Component* openMenu (QX41PluginWindow& window)
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getParentComponent() == &window ? modal : nullptr;
    }
}

TEST (TopBar, EachEntryStandsInPlaceWithItsTitleAndImagesAndTakesThePointer)
{
    struct Entry { int entry; const char* title; juce::Rectangle<int> bounds; int normalImage, downImage; bool firesOnPress; };

    // The logo is drawn by the background: its area shows no images of its own, and it fires
    // on release. The others show their image pair at half size and fire on press.
    const std::array<Entry, 9> entries { {
        { 0, nullptr,         { 28, 25, 230, 46 }, -1, -1, false },
        { 1, "Prev Preset",   { 323, 22, 21, 12 },  1,  0, true },
        { 2, "Next Preset",   { 323, 36, 21, 12 },  3,  2, true },
        { 3, "Save Preset",   { 547, 22, 31, 25 },  5,  4, true },
        { 4, "Delete Preset", { 579, 22, 31, 25 },  7,  6, true },
        { 5, "Randomizer",    { 611, 22, 31, 25 },  9,  8, true },
        { 6, "Notifications", { 809, 25, 20, 20 }, 11, 10, true },
        { 7, "Options",       { 839, 25, 20, 20 }, 13, 12, true },
        { 8, "Bypass",        { 869, 25, 20, 20 }, 14, 15, true },
    } };

    OpenWindow open;
    auto& window = open.window();

    for (const auto retoned : { false, true })
    {
        const auto* when = retoned ? "after a re-tone" : "at construction";

        if (retoned)
            rebuildTopBar (window);

        for (const auto& e : entries)
        {
            auto& button = window.topBarButtons[(size_t) e.entry];
            const auto what = juce::String (when) + ", entry " + juce::String (e.entry);

            EXPECT_EQ (button.getParentComponent(), &window) << what;
            EXPECT_TRUE (button.isVisible()) << what;
            EXPECT_EQ (button.getBounds(), e.bounds) << what;
            EXPECT_EQ (button.getTooltip(), juce::String()) << what;
            EXPECT_EQ (button.getTriggeredOnMouseDown(), e.firesOnPress) << what;

            if (e.title != nullptr)
            {
                EXPECT_EQ (button.getTitle(), juce::String (e.title)) << what;
            }

            if (e.normalImage < 0)
            {
                EXPECT_FALSE (button.getNormalImage().isValid()) << what;
                EXPECT_FALSE (button.getDownImage().isValid()) << what;
            }
            else
            {
                EXPECT_EQ (button.getNormalImage(), window.topBarImages[(size_t) e.normalImage]) << what;
                EXPECT_EQ (button.getDownImage(), window.topBarImages[(size_t) e.downImage]) << what;
            }

            // Nothing above the entry takes the press meant for it.
            EXPECT_EQ (window.getComponentAt (e.bounds.getCentre()), &button) << what;
        }

        // The badge covers the bell's top right corner but lets its presses through.
        EXPECT_EQ (window.getComponentAt (juce::Point<int> (826, 30)), &window.topBarButtons[bellEntry]) << when;
    }
}

TEST (TopBar, TwoDarkPanelsBehindTheButtonsLetPressesThrough)
{
    OpenWindow open;
    auto& window = open.window();

    struct Panel { const char* name; marlith::MarlithTopBox& box; juce::Rectangle<int> bounds; };

    for (const auto& p : { Panel { "preset bar", window.presetBarBox, { 321, 21, 322, 29 } },
                           Panel { "options bar", window.optionsBarBox, { 804, 21, 92, 29 } } })
    {
        EXPECT_EQ (p.box.getParentComponent(), &window) << p.name;
        EXPECT_TRUE (p.box.isVisible()) << p.name;
        EXPECT_EQ (p.box.getBounds(), p.bounds) << p.name;
        EXPECT_EQ (p.box.fillColour, juce::Colour (0xff232323)) << p.name;
        EXPECT_EQ (p.box.outlineColour, juce::Colour (0xff0a0a0b)) << p.name;
        EXPECT_EQ (p.box.edgeColour, juce::Colour (0xb2333535)) << p.name;

        bool clicks = true, childClicks = true;
        p.box.getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks) << p.name;

        // Inside, the fill; along the bottom, below the black outline, the translucent edge.
        const auto image = snapshot (p.box);
        const auto h = p.bounds.getHeight();
        const auto middle = p.bounds.getWidth() / 2;
        EXPECT_EQ (image.getPixelAt (middle, h / 2), juce::Colour (0xff232323)) << p.name;
        const auto edge = image.getPixelAt (middle, h - 1);
        EXPECT_GT (edge.getAlpha(), 0) << p.name;
        EXPECT_LT (edge.getAlpha(), 178) << p.name;
        EXPECT_NEAR (edge.getRed(), 0x33, 3) << p.name;
        EXPECT_NEAR (edge.getBlue(), 0x35, 3) << p.name;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << p.name;
    }

    // A press on a panel where no button stands reaches the window beneath it.
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (322, 47)), &window);
}

TEST (TopBar, TheBadgeTakesTheFeedsFlagAndThePanelHangsFromTheBell)
{
    for (const auto unseen : { 0, 1 })
    {
        OpenWindow open;
        auto& window = open.window();
        open.processor.pluginNotifications.unseen = unseen;
        rebuildTopBar (window);

        EXPECT_EQ (window.notificationBadge.getParentComponent(), &window);
        EXPECT_TRUE (window.notificationBadge.isVisible());
        EXPECT_EQ (window.notificationBadge.getBounds(), juce::Rectangle<int> (821, 22, 11, 16)) << unseen;
        EXPECT_EQ (window.notificationBadge.amount, unseen);
        EXPECT_EQ (window.notificationWindow.anchorX, 828);
        EXPECT_EQ (window.notificationWindow.anchorY, 28);
        EXPECT_TRUE (window.topBarButtons[bellEntry].isToggleable());
        EXPECT_FALSE (window.topBarButtons[bellEntry].getClickingTogglesState());
    }
}

TEST (TopBar, ThePresetBoxShowsTheCurrentPresetAndLeavesOutThePatternsFolder)
{
    OpenWindow open;
    auto& window = open.window();
    const auto preset = open.dataFolder().getChildFile ("Drums/Deep.vkp");
    const auto pattern = open.patternsFolder().getChildFile ("Groove.vkp");

    for (const auto& file : { preset, pattern })
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_EQ (open.processor.writePresetFile (file.getFullPathName()), juce::String());
    }

    open.processor.setCurrentPreset (preset.getFullPathName());
    rebuildTopBar (window);

    auto& box = window.presetBox;
    EXPECT_EQ (box.getParentComponent(), &window);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (344, 22, 202, 25));
    EXPECT_EQ (box.getTitle(), "Preset Box");
    EXPECT_EQ (&box.getLookAndFeel(), open.processor.lookAndFeel.get());
    EXPECT_EQ (box.getCurrentPresetPath(), preset.getFullPathName());
    EXPECT_EQ (box.getPresetLabelText(), "Deep");
    EXPECT_TRUE (box.getItemPaths().contains (preset.getFullPathName()));
    EXPECT_FALSE (box.getItemPaths().contains (pattern.getFullPathName()));
    EXPECT_EQ (findMenuItem (box.getMenu(), { "Patterns" }), nullptr);
    EXPECT_NE (findMenuItem (box.getMenu(), { "Drums", "Deep" }), nullptr);
}

namespace
{
    /** Counts the gestures and the values one parameter sees. */
    struct ParameterWatch : juce::AudioProcessorParameter::Listener
    {
        explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
        ~ParameterWatch() override   { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override   { ++(starting ? begins : ends); }

        juce::AudioProcessorParameter& parameter;
        int begins = 0, ends = 0;
    };
}

TEST (TopBar, BypassIsTheOneParameterSwitchAndAClickSetsItInOneGesture)
{
    for (const auto startValue : { 0.0f, 1.0f })
    {
        OpenWindow open;
        auto& window = open.window();
        auto& parameter = *open.processor.params[(size_t) QX41AudioProcessor::bypassIndex];
        auto& bypass = window.topBarButtons[bypassEntry];
        parameter.setValueNotifyingHost (startValue);
        rebuildTopBar (window);

        EXPECT_EQ (window.buttonList, juce::Array<marlith::MarlithButton*> { &bypass });
        EXPECT_EQ (bypass.parameter, &parameter);
        EXPECT_EQ (bypass.getToggleState(), startValue > 0.5f);
        EXPECT_TRUE (bypass.getClickingTogglesState());
        EXPECT_FALSE (bypass.lockEnabled);
        EXPECT_TRUE (bypass.locked);
        EXPECT_FALSE (bypass.lockIcon.isVisible());

        // Each press flips the switch and sets the parameter once, inside one gesture; building
        // the top bar again does not make the window hear the switch twice.
        ParameterWatch watch (parameter);
        auto expected = startValue;

        for (int press = 1; press <= 2; ++press)
        {
            expected = 1.0f - expected;
            open.desktop->pointer (bypass.getBounds().getCentre(), true);
            EXPECT_EQ (parameter.getValue(), expected) << "start " << startValue << ", press " << press;
            open.desktop->pointer (bypass.getBounds().getCentre(), false);
            EXPECT_EQ (watch.begins, press) << "start " << startValue << ", press " << press;
            EXPECT_EQ (watch.ends, press) << "start " << startValue << ", press " << press;
            EXPECT_EQ (bypass.getToggleState(), expected > 0.5f);
            rebuildTopBar (window);
        }
    }
}

TEST (TopBar, TheLogoAreaOpensItsMenuOnReleaseOverIt)
{
    struct Case { const char* name; juce::Point<int> release; bool opens; };

    const auto logo = layout::logoArea;

    for (const auto& c : { Case { "released where pressed", { logo.x + 115, logo.y + 23 }, true },
                           Case { "released at the far corner", { logo.right() - 1, logo.bottom() - 1 }, true },
                           Case { "released below the logo", { logo.x + 115, logo.bottom() + 10 }, false } })
    {
        OpenWindow open;
        auto& window = open.window();
        pen (*open.desktop, { logo.x + 115, logo.y + 23 }, true);
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_EQ (openMenu (window), nullptr) << c.name << ": the menu opened on the press";

        pen (*open.desktop, c.release, true);
        pen (*open.desktop, c.release, false);

        if (c.opens)
        {
            ASSERT_TRUE (pumpUntil ([&] { return openMenu (window) != nullptr; })) << c.name;
            EXPECT_TRUE (window.topBarButtons[logoEntry].getBounds().getBottomLeft().getDistanceFrom (openMenu (window)->getPosition()) < 30)
                << c.name << ": the menu is not at the logo, " << openMenu (window)->getBounds().toString();
        }
        else
        {
            ASSERT_TRUE (deliverPostedMessages());
            EXPECT_EQ (openMenu (window), nullptr) << c.name;
        }
    }
}

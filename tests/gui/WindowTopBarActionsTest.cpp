// The top bar's actions in the main window: the randomizer, the bell with its panel and badge,
// and the links menu behind the logo.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace qx41test;

namespace
{
    // Positions in the window's topBarButtons. The tests press buttons by index, so these two must
    // follow any change in the order of the top bar.
    constexpr int randomizerButton = 5, bellButton = 6;

    // A plain function rather than a local lambda, so a test can assign it to the window's
    // readModifiers in place of the real keyboard.
    juce::ModifierKeys shiftHeld()   { return juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }

    // The values come out in the order of the processor's params, so the result is indexed by
    // parameter index. That is not the order of the window's knobList: knob 3 there drives
    // parameter 0, for example.
    std::vector<float> parameterValues (QX41AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.params)
            values.push_back (parameter->getValue());

        return values;
    }

    /** Presses the randomizer and lets the knobs' asynchronous notifications reach the window. */
    void randomize (OpenWindow& open)
    {
        // triggerClick only posts the click, so nothing has been drawn when it returns. The
        // delivery that follows runs the press as well as the notifications it causes.
        open.window().topBarButtons[randomizerButton].triggerClick();
        deliverPostedMessages();
    }
}

//==============================================================================
TEST (WindowRandomizer, UnlockedKnobsTakeTheGeneratorsValuesInListOrder)
{
    // The locked numbers are positions in knobList, not parameter indices.
    struct Case { const char* name; std::vector<int> locked; };

    for (const auto& c : { Case { "nothing locked", {} },
                           Case { "three locked", { 0, 3, 25 } },
                           Case { "all but one locked", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 } } })
    {
        // Each case gets a window of its own, so locks and values from one case can't reach the
        // next.
        OpenWindow open;
        auto& window = open.window();
        ASSERT_EQ (window.knobList.size(), 26);

        for (auto index : c.locked)
            window.knobList[index]->setLocked (true);

        // Taken after the locks are set and before the press, so a difference at a locked knob can
        // only come from the press.
        const auto before = parameterValues (open.processor);
        window.random.setSeed (20240611);
        // A second generator with the same seed replays the window's draws. It must be advanced
        // exactly as the window advances its own, or every later comparison shifts.
        juce::Random expected (20240611);
        randomize (open);

        for (int i = 0; i < 26; ++i)
        {
            auto* knob = window.knobList[i];
            // Translates the knob's place in the list into the parameter's index, which is what
            // the snapshot is indexed by.
            const auto index = knob->parameter->getParameterIndex();

            if (std::find (c.locked.begin(), c.locked.end(), i) != c.locked.end())
            {
                EXPECT_EQ (knob->parameter->getValue(), before[(size_t) index]) << c.name << ": locked knob " << i;
                continue;
            }

            // A locked knob draws no number, so the next unlocked one gets the next draw.
            const auto value = std::floor (expected.nextFloat() * 100.0f) / 100.0f;
            // The drawn number is cut down to hundredths, not rounded: a draw of 0.4567 becomes
            // floor (45.67) / 100 = 0.45. The knob reports a double while the value was computed
            // as a float, hence the small tolerance.
            EXPECT_NEAR (knob->getValue(), (double) value, 1.0e-6) << c.name << ": knob " << i;
            EXPECT_FLOAT_EQ (knob->parameter->getValue(), value) << c.name << ": knob " << i;
        }

        // Both generators give the same next number only if they have advanced equally far. With
        // three knobs locked that means 23 draws; one draw too many or too few shows here even
        // when every knob value was right.
        EXPECT_EQ (window.random.nextInt(), expected.nextInt()) << c.name << ": draws beyond one per unlocked knob";
    }
}

TEST (WindowRandomizer, EveryKnobLockedChangesNothingAndDrawsNothing)
{
    OpenWindow open;
    auto& window = open.window();
    // Locks through the window's action message instead of calling setLocked on each knob, so that
    // route is covered too.
    window.actionListenerCallback ("LockParameterAll");
    const auto before = parameterValues (open.processor);

    window.random.setSeed (99);
    randomize (open);
    EXPECT_EQ (parameterValues (open.processor), before);
    // A fresh generator with the same seed gives its first number. The window's generator matches
    // it only if the press took nothing from it.
    EXPECT_EQ (window.random.nextInt(), juce::Random (99).nextInt());
}

TEST (WindowRandomizer, ValuesStayWithinZeroAndNinetyNineHundredths)
{
    OpenWindow open;
    auto& window = open.window();

    // No seed is set and the generator runs on from press to press, so the checks hold for
    // whatever is drawn instead of for one known sequence.
    for (int press = 0; press < 40; ++press)
    {
        randomize (open);

        for (auto* knob : window.knobList)
        {
            const auto value = knob->getValue();
            EXPECT_GE (value, 0.0);
            EXPECT_LE (value, 0.99);
            // Hundredths have no exact binary form, so the test asks whether a hundred times the
            // value lies close to a whole number, not whether it equals one.
            EXPECT_NEAR (value * 100.0, std::round (value * 100.0), 1.0e-4) << value;
        }
    }
}

TEST (WindowRandomizer, ShiftHeldWhenTheValuesArriveLinksTheGroup)
{
    OpenWindow open;
    auto& window = open.window();
    // With everything locked and one knob then released, the press moves that knob alone. Any
    // other parameter that changes must have been moved by the link.
    window.actionListenerCallback ("LockParameterAll");
    auto* kickVolume = window.knobList[3];
    ASSERT_EQ (kickVolume->parameter->getParameterIndex(), 0);
    kickVolume->setLocked (false);

    const auto before = parameterValues (open.processor);
    // Stays in place while the posted messages are delivered, because Shift has to read as held
    // when the new value arrives and not only at the press.
    window.readModifiers = shiftHeld;
    window.random.setSeed (7);
    // One unlocked knob means one draw, so the first number of the same seed is the value the
    // whole group should take.
    const auto value = std::floor (juce::Random (7).nextFloat() * 100.0f) / 100.0f;
    randomize (open);

    for (size_t index = 0; index < before.size(); ++index)
    {
        // Picks parameters 0, 5, 10, 15 and 20. The bound keeps out parameter 25, which is also a
        // multiple of five but not a volume. The four linked volumes are expected to change
        // although their knobs are still locked.
        const auto isVolume = index < 25 && index % 5 == 0;
        EXPECT_FLOAT_EQ (open.processor.params[index]->getValue(), isVolume ? value : before[index]) << "parameter " << index;
    }
}

TEST (WindowRandomizer, APollRightAfterThePressKeepsTheDrawnValues)
{
    // On a busy machine the poll's timer message can come before anything the press posted.
    OpenWindow open;
    auto& window = open.window();
    window.random.setSeed (31);
    juce::Random expected (31);

    // Called directly because a triggered click would itself wait in the message queue. This way
    // the poll on the next line is certain to run after the draw and before anything the draw
    // posted. If that poll put older values back into the knobs, the comparisons below would fail.
    window.randomizeKnobs();
    window.timerCallback (QX41PluginWindow::pollTimer);
    deliverPostedMessages();

    for (auto* knob : window.knobList)
    {
        const auto value = std::floor (expected.nextFloat() * 100.0f) / 100.0f;
        EXPECT_FLOAT_EQ (knob->parameter->getValue(), value) << knob->parameter->getName (50);
        EXPECT_NEAR (knob->getValue(), (double) value, 1.0e-6) << knob->parameter->getName (50);
    }
}

//==============================================================================
namespace
{
    // Puts a single record into the news cache file and then has the feed check again, so news
    // appears without a server. The file must be written before the check. The ASSERT ends only
    // this helper when the write fails; the calling test carries on, so it should check the feed
    // itself.
    void writeFeedCache (OpenWindow& open, const juce::String& version, const juce::String& extra)
    {
        const juce::File cache (open.processor.pluginNotifications.settings.getNewsCacheFile());
        ASSERT_TRUE (cache.replaceWithText ("<?xml version=\"1.0\"?>\n<VELDRIMARK_NEWS_QX version=\"" + version
                                            + "\" ext=\"" + extra + "\"/>\n"));
        open.processor.pluginNotifications.checkForUpdate();
    }

    // Loads the stored settings before changing the one value, so that saving does not drop the
    // others. The choice stays stored after the call, so a test that depends on it sets it for
    // itself.
    void switchNotifications (bool on)
    {
        MarlithSettingsStore store;
        store.loadGlobalSettings();
        store.setGlobalInt ("VK-pn1", on ? 1 : 0);
        store.saveGlobalSettings();
    }

    juce::StringArray entryTexts (QX41PluginWindow& window)
    {
        juce::StringArray texts;

        for (auto* entry : window.notificationWindow.list.entries)
            texts.add (entry->content.getText());

        return texts;
    }
}

TEST (WindowBell, ThePanelShowsTheFeedsRecordsOrAPlaceholder)
{
    struct Case { const char* name; bool switchedOn; bool record; const char* title; bool badgeCleared; };

    for (const auto c : { Case { "a newer version", true, true, "New Version Available: v.9.0", true },
                          Case { "no records", true, false, "No News Today", true },
                          Case { "notifications switched off", false, true, "Notifications Disabled", false } })
    {
        // Removed before the window opens, otherwise the record written by the first case would
        // still be there for the case that expects none.
        juce::File (MarlithSettingsStore().getNewsCacheFile()).deleteFile();
        OpenWindow open;
        auto& window = open.window();
        auto& feed = open.processor.pluginNotifications;

        if (c.record)
            writeFeedCache (open, "9.0", "update-9");
        else
            feed.unseen = 1;   // news seen elsewhere, none listed now

        ASSERT_EQ (feed.getNumNotifications(), c.record ? 1 : 0) << c.name;
        ASSERT_EQ (feed.unseen.load(), 1) << c.name;

        // The top bar takes the badge from the feed when it is built.
        window.createTopBar();
        window.initialiseComponents();
        ASSERT_EQ (window.notificationBadge.amount, 1) << c.name;

        // Switched only once the badge shows 1, so the disabled case proves that opening the panel
        // leaves both the badge and the unseen count alone.
        switchNotifications (c.switchedOn);
        window.topBarButtons[bellButton].triggerClick();
        // The click is still queued here. The wait delivers it and lets the window's poll run
        // before the panel, bell and badge are read.
        ASSERT_TRUE (waitForPolls (window, open.processor));

        EXPECT_TRUE (window.notificationWindow.isVisible()) << c.name;
        EXPECT_TRUE (window.topBarButtons[bellButton].getToggleState()) << c.name << ": the bell is not lit while the panel is open";
        const auto texts = entryTexts (window);
        // One entry in every case: either the single record or the placeholder that stands in for
        // an empty or disabled list.
        ASSERT_EQ (texts.size(), 1) << c.name;
        EXPECT_TRUE (texts[0].startsWith (c.title)) << c.name << ": " << texts[0];
        EXPECT_EQ (window.notificationBadge.amount, c.badgeCleared ? 0 : 1) << c.name;
        EXPECT_EQ (feed.unseen.load(), c.badgeCleared ? 0 : 1) << c.name;

        // A second press refills the panel rather than adding to it.
        window.topBarButtons[bellButton].triggerClick();
        deliverPostedMessages();
        EXPECT_EQ (entryTexts (window).size(), 1) << c.name;

        // Closing the panel puts the bell out at the next poll.
        window.notificationWindow.fadeOutAndHide();
        // The result of the wait is not used; the check below reports a bell that stayed lit until
        // the deadline.
        pumpUntil ([&] { return ! window.topBarButtons[bellButton].getToggleState(); }, 10000);
        EXPECT_FALSE (window.topBarButtons[bellButton].getToggleState()) << c.name;
    }
}

TEST (WindowBell, AClickOnAnEntryOpensItsLinkThroughTheSeam)
{
    switchNotifications (true);
    OpenWindow open;
    auto& window = open.window();
    writeFeedCache (open, "12.1", "update");
    juce::StringArray opened;
    // Replaces the list's own link opener, so the address is recorded here and no browser starts.
    window.notificationWindow.list.openLink = [&] (const juce::URL& url) { opened.add (url.toString (true)); };

    window.topBarButtons[bellButton].triggerClick();
    pumpUntil ([&] { return window.notificationWindow.list.entries.size() == 1; }, 10000);
    ASSERT_EQ (window.notificationWindow.list.entries.size(), 1);

    auto* entry = window.notificationWindow.list.entries[0];
    // The entry's centre is converted to window coordinates and clicked with the pointer, so the
    // click has to find the entry under it.
    open.click (window.getLocalPoint (entry, entry->getLocalBounds().getCentre()));
    EXPECT_EQ (opened, juce::StringArray ("https://www.veldrimark.example/account/?source=pni"));
    EXPECT_TRUE (open.dialogs->opened.isEmpty());

    // The placeholder entry has no link: a click on it opens nothing.
    open.processor.pluginNotifications.unseen = 0;
    juce::File (open.processor.pluginNotifications.settings.getNewsCacheFile()).replaceWithText ({});
    open.processor.pluginNotifications.checkForUpdate();
    window.topBarButtons[bellButton].triggerClick();
    // The panel already held one entry, so a count of one would be true before the refill. Asking
    // for an entry without a link tells the placeholder from the old record.
    pumpUntil ([&]
    {
        const auto& entries = window.notificationWindow.list.entries;
        return entries.size() == 1 && ! entries[0]->hasLink();
    }, 10000);
    ASSERT_EQ (window.notificationWindow.list.entries.size(), 1);
    // Fetched again because the refill replaced the list's entries; the earlier pointer may no
    // longer be valid.
    entry = window.notificationWindow.list.entries[0];
    open.click (window.getLocalPoint (entry, entry->getLocalBounds().getCentre()));
    // Still the one address from the first click.
    EXPECT_EQ (opened.size(), 1);
}

//==============================================================================
TEST (WindowLinksMenu, SixItemsAndOneSeparatorEachOpeningItsAddress)
{
    OpenWindow open;
    auto& window = open.window();

    // Run once on the new window and once after a rebuild. An ASSERT inside returns from the
    // lambda only, so a failed first pass does not stop the second.
    const auto check = [&] (const char* when)
    {
        const juce::StringArray texts { "www.veldrimark.example", "Join our Discord server", "Follow us on Instagram",
                                        "Follow us on Twitter", "Follow us on Facebook", "Watch us on Youtube" };
        juce::StringArray seen;
        int separators = 0, separatorAt = -1, position = 0;
        // Without this the second pass would count the first pass's addresses as well.
        open.dialogs->opened.clear();

        // The position also advances over the separator, so a separatorAt of 1 places it between
        // the first and the second link.
        for (juce::PopupMenu::MenuItemIterator it (window.linksMenu); it.next(); ++position)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
            {
                ++separators;
                separatorAt = position;
                continue;
            }

            seen.add (item.text);
            EXPECT_TRUE (item.isEnabled) << when << ": " << item.text;
            EXPECT_NE (item.image, nullptr) << when << ": " << item.text;
            ASSERT_TRUE (item.action != nullptr) << when << ": " << item.text;
            // Runs the item without showing the menu; the recording dialogs keep the address.
            item.action();
        }

        EXPECT_EQ (seen, texts) << when;
        EXPECT_EQ (separators, 1) << when;
        EXPECT_EQ (separatorAt, 1) << when;

        // Every item opens an address of its own on the maker's site, through the dialogs seam.
        ASSERT_EQ (open.dialogs->opened.size(), 6) << when;
        // A copy, because removeDuplicates changes the array and the loop below still reads the
        // original.
        juce::StringArray distinct (open.dialogs->opened);
        distinct.removeDuplicates (false);
        EXPECT_EQ (distinct.size(), 6) << when;

        for (const auto& address : open.dialogs->opened)
        {
            const juce::URL url (address);
            EXPECT_TRUE (address.startsWith ("https://")) << when << ": " << address;
            EXPECT_TRUE (url.getDomain().endsWith (".example")) << when << ": " << address;
        }
    };

    check ("at construction");

    // A re-tone builds the top bar again; the menu is refilled, not added to.
    window.createTopBar();
    window.initialiseComponents();
    check ("after the top bar was built again");
    // The rebuild must replace the contents of this list too, or it would hold two.
    EXPECT_EQ (window.buttonList.size(), 1);
}

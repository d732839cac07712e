// Three actions of the top bar: the links menu behind the logo, the randomizer and the bell.

#include "QX41PluginWindow.h"

#include "BinaryData.h"
#include "QX41AudioProcessor.h"

namespace
{
    // All three members point to string literals. The icon is the name of a BinaryData resource,
    // which menuIcon looks up, not a file name.
    struct Link
    {
        const char* text;
        const char* icon;
        const char* address;
    };

    // The maker's pages: its site first, then its pages on the services it uses.
    constexpr std::array<Link, 6> links { {
        { "www.veldrimark.example", "veldrimark_logo_svg", "https://www.veldrimark.example/" },
        { "Join our Discord server", "link_speech_svg", "https://www.veldrimark.example/links/discord" },
        { "Follow us on Instagram", "link_note_svg", "https://www.veldrimark.example/links/instagram" },
        { "Follow us on Twitter", "link_envelope_svg", "https://www.veldrimark.example/links/twitter" },
        { "Follow us on Facebook", "link_globe_svg", "https://www.veldrimark.example/links/facebook" },
        { "Watch us on Youtube", "link_play_svg", "https://www.veldrimark.example/links/youtube" },
    } };

    // Returns null when no resource has that name or when its data can't be read as a drawing;
    // fillLinksMenu hands the result to the item as it is.
    std::unique_ptr<juce::Drawable> menuIcon (const char* resource)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource, size);

        if (data == nullptr)
            return {};

        auto icon = juce::Drawable::createFromImageData (data, (size_t) size);

        // Only pure black is recoloured, to a dark grey; other colours in the drawing stay as they
        // are.
        if (icon != nullptr)
            icon->replaceColour (juce::Colours::black, juce::Colour (0xff202020));

        return icon;
    }

    // The placeholder entries of the notifications panel.
    const juce::String switchedOffTitle { "Notifications Disabled" };
    const juce::String switchedOffText { "Turn Notifications on in the Options menu to see the news." };
    const juce::String emptyTitle { "No News Today" };
    const juce::String emptyText { "There are no new notifications for you right now." };
    const juce::String placeholderExtra { "notice" };
}

void QX41PluginWindow::fillLinksMenu()
{
    // Emptied first, so that filling the menu a second time doesn't list the links twice.
    linksMenu.clear();

    for (size_t i = 0; i < links.size(); ++i)
    {
        juce::PopupMenu::Item item (links[i].text);
        item.setImage (menuIcon (links[i].icon));
        // The address is copied into the action. Going through dialogs lets a test see which link
        // would open without starting a browser.
        item.setAction ([this, address = juce::String (links[i].address)] { dialogs->openInBrowser (juce::URL (address)); });
        linksMenu.addItem (std::move (item));

        // The separator sets the site's own entry, the first, apart from the service pages.
        if (i == 0)
            linksMenu.addSeparator();
    }
}

void QX41PluginWindow::showMenuAtComponent()
{
    // No result callback is needed, because each item carries its own action.
    linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (topBarButtons[0]).withStandardItemHeight (24));
}

void QX41PluginWindow::randomizeKnobs()
{
    for (auto* knob : knobList)
    {
        // A locked knob keeps its value and takes no number from the generator.
        if (knob->lockState)
            continue;

        // At once, not through the knob's posted notification: a poll that came first would
        // set the knob back to its parameter's old value, and the draw would be lost.
        const auto value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
        // The draw is rounded down to hundredths: 0.4567 becomes 45 / 100 = 0.45. Since nextFloat
        // stays below 1, the results run from 0.00 to 0.99.
        knob->setKnobValue (value, juce::sendNotificationSync);
    }
}

void QX41PluginWindow::showNotifications()
{
    notificationWindow.clearNotifications();
    // The settings are read again before the switch is looked up, so a change stored since the
    // last call counts. With no stored value, notifications are on.
    settings.loadGlobalSettings();

    if (! settings.getGlobalBool ("VK-pn1", true))
    {
        notificationWindow.addNotification (switchedOffTitle, switchedOffText, "#", placeholderExtra);
        notificationWindow.updateLayout();
        // Leaving here keeps the badge and the unseen notifications as they are, so they are still
        // waiting once the user turns notifications on.
        return;
    }

    const auto records = processor.pluginNotifications.getNotifications();

    for (const auto& record : records)
        notificationWindow.addNotification (record.title, record.text, record.link, record.extra);

    if (records.isEmpty())
        notificationWindow.addNotification (emptyTitle, emptyText, "#", placeholderExtra);

    notificationWindow.updateLayout();
    // Having been listed, the notifications count as seen: the badge and the processor's unseen
    // list are cleared together so that they agree.
    notificationBadge.setAmount (0);
    processor.pluginNotifications.clearUnseenNotifications();
}

/*
 * Shows notifications in a scrolling panel on top of a dimmed area. Entries are added to the list
 * first; updateLayout then sizes the panel for their number, fades the window in and resets the
 * click counter, so it has to follow each round of additions. setAnchor places the panel. An entry
 * handles its own clicks and opens its link through the list's openLink function, while a click on
 * the window outside the viewport fades it out.
 */
#include "NotificationWindow.h"

#include "BinaryData.h"
#include "ScrambledText.h"

namespace marlith
{

namespace
{
    // Chosen from an entry's extra text: updates get the download icon, the panel's own
    // messages the face, everything else the newspaper.
    constexpr ScrambledText downloadIconMarker { "update" };
    constexpr ScrambledText faceIconMarker { "notice" };

    const juce::Colour inkColour { 0xff202020 };
}

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry()
{
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
}

// The update marker is tested first, so a text holding both markers gets the download icon. The
// match is case-sensitive.
const char* NotificationList::NotificationEntry::iconResourceFor (const juce::String& extra)
{
    if (extra.contains (downloadIconMarker.restore()))
        return "notification_download_svg";

    if (extra.contains (faceIconMarker.restore()))
        return "notification_face_svg";

    return "notification_news_svg";
}

// A link of "#" counts as none, so such an entry keeps the normal cursor and ignores clicks.
bool NotificationList::NotificationEntry::hasLink() const
{
    return link.isNotEmpty() && link != "#";
}

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text,
                                                      const juce::String& newLink, const juce::String& extra)
{
    content.clear();
    content.append (title + "\n", juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 14.0f));
    content.append (text + "\n", juce::Font (14.0f));
    link = newLink;
    // The colour applies to the text already in the string, so this has to follow both appends.
    content.setColour (inkColour);
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);

    setMouseCursor (hasLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    int iconSize = 0;
    const auto* iconData = BinaryData::getNamedResource (iconResourceFor (extra), iconSize);
    icon = juce::Drawable::createFromImageData (iconData, (size_t) iconSize);

    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
        // Only the black parts of the drawing take the ink colour.
        icon->replaceColour (juce::Colours::black, inkColour);
    }

    repaint();
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (isHovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha ((juce::uint8) 0xf2));
        g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h - 6.0f }, 7.0f);
    }

    // The text starts at 26, to the right of the icon that ends at 20.
    content.draw (g, { 26.0f, 4.0f, w - 30.0f, h - 6.0f });

    if (! isLast)
    {
        g.setColour (inkColour);
        // Runs through the 6-pixel gap that the hover highlight leaves at the bottom of the entry.
        g.drawLine (0.0f, h - 3.0f, w, h - 3.0f);
    }
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    if (! hasLink())
        return;

    // The list is looked up at click time, and an empty openLink makes the click do nothing.
    if (auto* owner = findParentComponentOfClass<NotificationList>(); owner != nullptr && owner->openLink != nullptr)
        owner->openLink (juce::URL (link));
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

//==============================================================================
NotificationList::NotificationList()
    : openLink ([] (const juce::URL& url) { url.launchInDefaultBrowser(); })
{
}

void NotificationList::addEntry (const juce::String& title, const juce::String& text,
                                 const juce::String& link, const juce::String& extra)
{
    auto* entry = entries.add (std::make_unique<NotificationEntry>());
    addAndMakeVisible (entry);
    // The new entry is already counted, so the third one lands at 2 * entryHeight.
    entry->setBounds (0, (entries.size() - 1) * entryHeight, getWidth(), entryHeight);
    entry->setContent (title, text, link, extra);
    setBounds (0, 0, getWidth(), entries.size() * entryHeight);

    if (entries.size() > 1)
    {
        auto* previous = entries[entries.size() - 2];
        // The previous entry now has one below it and needs a repaint to show its separator line.
        previous->isLast = false;
        previous->repaint();
    }
}

// Deletes the entries, which also takes them off the list. The list keeps its old height until the
// next layout.
void NotificationList::clearEntries()
{
    entries.clear();
}

void NotificationList::resized()
{
    // The window sizes the list after the entries were added.
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setBounds (0, i * entryHeight, getWidth(), entryHeight);
}

//==============================================================================
NotificationWindow::NotificationWindow()
    : viewport (juce::String())
{
    setAlwaysOnTop (true);
}

NotificationWindow::~NotificationWindow()
{
    // The list is a member and not owned by the viewport, so it is detached here without being
    // deleted.
    viewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::addNotification (const juce::String& title, const juce::String& text,
                                          const juce::String& link, const juce::String& extra)
{
    list.addEntry (title, text, link, extra);
}

void NotificationWindow::clearNotifications()
{
    list.clearEntries();
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

// One entry or none gets a panel 66 high, two or more get 130. Up to two entries need no scroll
// bar, so the box is drawn 10 pixels narrower; from the third on the list scrolls.
void NotificationWindow::updateLayout()
{
    const auto n = list.entries.size();
    widthAdjust = n <= 2 ? -10 : 0;
    panelHeight = n < 2 ? 66 : 130;
    viewport.setScrollBarsShown (n > 2, false);

    // Called directly because the panel's measures changed while the window's own bounds may not
    // have.
    resized();
    repaint();

    // fadeIn also makes the window visible again after fadeOutAndHide.
    animator.fadeIn (this, fadeMilliseconds);
    // With the counter at 0 and the limit at 1, the next click on the window closes it.
    clickCount = 0;
    clicksToClose = 1;
}

void NotificationWindow::fadeOutAndHide()
{
    // A proxy fades out; the window itself hides at once, so it never blocks clicks while fading.
    if (isShowing() && getAlpha() > 0.0f)
        animator.animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);

    // Comes after the animation starts, because the fading proxy is a picture of the window while
    // it is still showing.
    setVisible (false);
}

void NotificationWindow::resized()
{
    // The anchor marks the right edge of the full-width panel, whose top lies 24 pixels below it.
    panelX = anchorX - panelWidth;
    panelY = anchorY + 24;

    addAndMakeVisible (viewport);
    viewport.setBounds (panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    viewport.setScrollBarThickness (12);

    // The width is the viewport's panelWidth - 6 less the 12-pixel scroll bar, so the bar never
    // covers an entry.
    list.setBounds (panelX + 6, panelY + 6, panelWidth - 18, list.entries.size() * NotificationList::entryHeight);
    viewport.setViewedComponent (&list, false);
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x73000000));

    // The half-pixel offset centres the one-pixel outline on whole pixels and keeps it sharp.
    const juce::Rectangle<float> box ((float) panelX + 0.5f, (float) panelY + 0.5f,
                                      (float) (panelWidth + widthAdjust - 1), (float) (panelHeight - 1));
    g.setColour (juce::Colour (0xf2d2d2d2));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (juce::Colour (0x73969696));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    if (++clickCount >= clicksToClose)
        fadeOutAndHide();
}

} // namespace marlith

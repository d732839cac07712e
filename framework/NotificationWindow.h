#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace marlith
{

/** The notifications panel: a small scrollable list of entries that drops down below the top
    bar's notifications button, over a dimmed editor. A click outside the entries closes it. */
class NotificationWindow : public juce::Component
{
public:
    /** The panel's list: entries of 64 pixels, as wide as the list, one below the other. */
    class NotificationList : public juce::Component
    {
    public:
        /** One entry: an icon, a bold title and a text; opens its link when clicked. */
        class NotificationEntry : public juce::Component
        {
        public:
            NotificationEntry();

            void setContent (const juce::String& title, const juce::String& text,
                             const juce::String& link, const juce::String& extra);

            /** True when a click opens something: the link is neither empty nor "#". */
            bool hasLink() const;

            /** The embedded icon an entry with this extra text shows. */
            static const char* iconResourceFor (const juce::String& extra);

            void paint (juce::Graphics&) override;
            void mouseDown (const juce::MouseEvent&) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;

            bool isLast = true;
            bool isHovered = false;
            juce::AttributedString content;
            std::unique_ptr<juce::Drawable> icon;
            juce::String link;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
        };

        static constexpr int entryHeight = 64;

        NotificationList();

        void addEntry (const juce::String& title, const juce::String& text,
                       const juce::String& link, const juce::String& extra);
        void clearEntries();

        void resized() override;

        juce::OwnedArray<NotificationEntry> entries;

        /** Opens an entry's link; the default browser unless replaced (tests replace it). */
        std::function<void (const juce::URL&)> openLink;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
    };

    NotificationWindow();
    ~NotificationWindow() override;

    void addNotification (const juce::String& title, const juce::String& text,
                          const juce::String& link, const juce::String& extra);
    void clearNotifications();

    /** Right edge (x) and top reference (y) of the panel box inside the window. */
    void setAnchor (int x, int y);

    /** Sizes the panel for its entries and fades it in. */
    void updateLayout();

    void fadeOutAndHide();

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr int fadeMilliseconds = 35;

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;      // after the viewport: destroyed before the viewport that views it
    int panelWidth = 300;
    int panelHeight = 72;
    int widthAdjust = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clicksToClose = 1;
    int anchorX = 0, anchorY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};

using NotificationList = NotificationWindow::NotificationList;

} // namespace marlith

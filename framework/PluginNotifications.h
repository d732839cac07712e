#pragma once

#include "MarlithSettingsStore.h"

#include <juce_core/juce_core.h>

namespace marlith
{

/** One entry of the notifications panel. */
struct NotificationRecord
{
    juce::String title, text, link, extra;
};

/** The news and update feed of one processor, fetched on a thread of its own. */
class PluginNotifications : public juce::Thread
{
public:
    explicit PluginNotifications (const juce::String& productNameWithoutBlanks);
    ~PluginNotifications() override;

    /** Called once at the end of the processor's construction. The feed is not fetched by
        this build yet, so nothing is started and no record is made. */
    void reloadNotifications();

    bool hasUnseenNotifications() const noexcept   { return unseen.load (std::memory_order_relaxed) != 0; }
    void clearUnseenNotifications() noexcept       { unseen.store (0, std::memory_order_relaxed); }
    int getNumNotifications() const noexcept       { return notifications.size(); }

    juce::String productName;
    juce::String lastSeenExtra;
    juce::String latestExtra;
    std::atomic<int> unseen { 0 };
    MarlithSettingsStore settings;
    juce::Array<NotificationRecord> notifications;

private:
    void run() override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};

} // namespace marlith

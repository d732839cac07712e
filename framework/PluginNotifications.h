#pragma once

#include "MarlithSettingsStore.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace marlith
{

/** One entry of the notifications panel. */
struct NotificationRecord
{
    juce::String title, text, link, extra;
};

/** True when version a is newer than version b. Both are dot-separated numbers; a missing
    part counts as 0 and each part is read like atol, saturating instead of overflowing. */
bool isNewerVersion (const juce::String& a, const juce::String& b);

/** The news and update feed of one processor, fetched on a thread of its own.

    The thread downloads the maker's news document once, keeps the last good reply in a cache
    file and turns it into notification records. The records and the unseen flag are read on
    the message thread while the thread may rebuild them: read them through the getters. */
class PluginNotifications : public juce::Thread
{
public:
    /** A feed of the product's own news service. */
    explicit PluginNotifications (const juce::String& productNameWithoutBlanks);

    /** A feed of the service at serviceBaseAddress; the request is that address followed by
        the product name and ".vkn". */
    PluginNotifications (const juce::String& productNameWithoutBlanks, const juce::String& serviceBaseAddress);

    /** Cancels a download in progress and waits for the thread, which then ends at once. */
    ~PluginNotifications() override;

    /** Called once at the end of the processor's construction, on the message thread: reads
        the notifications switch, takes the records of a recent cache and starts the download. */
    void reloadNotifications();

    /** Rebuilds the records from the cache file. */
    void checkForUpdate();

    bool hasUnseenNotifications() const noexcept   { return unseen.load (std::memory_order_relaxed) != 0; }
    void clearUnseenNotifications() noexcept       { unseen.store (0, std::memory_order_relaxed); }
    int getNumNotifications() const;

    /** A copy of the records, in the order added. */
    juce::Array<NotificationRecord> getNotifications() const;

    /** The extra text of the newest announced version that carried the marker. */
    juce::String getLatestExtra() const;

    /** The address of the product's own news service. */
    static juce::String getProductServiceAddress();

    /** Points every feed constructed while it lives at another service (tests and benchmarks). */
    class ScopedServiceAddress
    {
    public:
        explicit ScopedServiceAddress (const juce::String& serviceBaseAddress);
        ~ScopedServiceAddress();

    private:
        juce::String previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedServiceAddress)
    };

    // Neither a silent server nor one that sends too much can hold the thread for long.
    static constexpr int connectionTimeoutMs = 4000;
    static constexpr int maxReplyBytes = 64 * 1024;

    const juce::String productName;
    juce::String lastSeenExtra;     // nothing sets it: every marked newer version counts as unseen
    std::atomic<int> unseen { 0 };
    MarlithSettingsStore settings;  // message thread only

private:
    void run() override;

    /** The reply's text when the download succeeded with status 200 within the size limit. */
    std::optional<juce::String> download (juce::WebInputStream& stream);

    static bool isFeedDocument (const juce::String& text);

    const juce::String serviceAddress;
    juce::File cacheFile;           // set before the thread starts, then only read

    mutable juce::CriticalSection recordLock;
    juce::String latestExtra;
    juce::Array<NotificationRecord> notifications;

    juce::CriticalSection streamLock;   // guards activeStream, which the destructor cancels
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};

} // namespace marlith

/*
 * Downloads a product's news document on a background thread, caches it in a file and turns the
 * announcement of a newer version into a record for the panel. reloadNotifications takes the
 * records of a recent cache and starts run, which downloads, checks and stores the reply and then
 * calls checkForUpdate again. Records therefore come from the cache file on both paths. recordLock
 * guards the records and the latest extra text, which two threads share; streamLock guards the
 * pointer through which the destructor cancels a download.
 */
#include "PluginNotifications.h"

#include "SafeXml.h"
#include "ScrambledText.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

namespace marlith
{

namespace
{
    /** A text scrambled with a key of its own, which is stored scrambled in turn. */
    template <std::size_t N, std::size_t K>
    class KeyedText
    {
    public:
        // XORs each character with the repeating key. K counts the key's closing zero, so the
        // index wraps at K - 1: with a six-character key, byte 6 meets key[0] again. The text's
        // own closing zero is scrambled too.
        consteval KeyedText (const char (&text)[N], const char (&key)[K])
        {
            // An empty key literal has K = 1 and would make the modulo below divide by zero.
            static_assert (K > 1);

            for (std::size_t i = 0; i < N; ++i)
                bytes[i] = (char) (text[i] ^ key[i % (K - 1)]);
        }

        // XOR with the same key undoes the scrambling, so the key must equal the constructor's. An
        // empty key skips the loop, which avoids a modulo by zero, and leaves the buffer zeroed.
        juce::String restore (const juce::String& key) const
        {
            std::array<char, N> plain {};
            const auto* keyBytes = key.toRawUTF8();
            const auto keyLength = std::strlen (keyBytes);

            for (std::size_t i = 0; i < N && keyLength > 0; ++i)
                plain[i] = (char) (bytes[i] ^ keyBytes[i % keyLength]);

            return juce::String::fromUTF8 (plain.data(), (int) N - 1);
        }

    private:
        std::array<char, N> bytes {};
    };

    constexpr char serviceKeyText[] = "Qx41vk";
    constexpr ScrambledText serviceKey { serviceKeyText };
    constexpr KeyedText serviceBaseAddress { "https://www.veldrimark.example/service/news/products/notifications/",
                                             serviceKeyText };

    constexpr ScrambledText notificationsSwitchKey { "VK-pn1" };
    constexpr ScrambledText feedRootTag { "VELDRIMARK_NEWS_QX" };
    constexpr ScrambledText versionAttribute { "version" };
    constexpr ScrambledText extraAttribute { "ext" };
    constexpr ScrambledText unseenMarker { "update" };
    constexpr ScrambledText accountPage { "https://www.veldrimark.example/account/?source=pni" };

    constexpr auto runningVersion = "1.6.2";
    constexpr double maxCacheAgeHours = 36.0;

    // Between the reads of a download: a trickling server cannot keep the thread for ever.
    constexpr juce::uint32 downloadTimeLimitMs = 20000;

    juce::SpinLock serviceOverrideLock;
    juce::String serviceOverride;

    juce::String serviceAddressForNewFeeds()
    {
        const juce::SpinLock::ScopedLockType lock (serviceOverrideLock);
        return serviceOverride.isNotEmpty() ? serviceOverride : PluginNotifications::getProductServiceAddress();
    }

    /** The number atol reads from the start of the text, kept within 64 bits. */
    std::int64_t leadingNumber (const juce::String& part)
    {
        const auto* c = part.toRawUTF8();

        while (std::isspace ((unsigned char) *c))
            ++c;

        const auto negative = *c == '-';

        if (*c == '-' || *c == '+')
            ++c;

        constexpr auto limit = std::numeric_limits<std::int64_t>::max();
        std::int64_t value = 0;

        for (; *c >= '0' && *c <= '9'; ++c)
        {
            const auto digit = *c - '0';
            // The test comes before the multiplication, so nothing overflows: at
            // 922337203685477580 a further 7 gives exactly the limit, a further 8 saturates, and a
            // saturated value stays at the limit.
            value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        }

        return negative ? -value : value;
    }
}

// Pads the shorter list with zeros and lets the first differing part decide, by number and not by
// text: "1.10" against "1.6.2" compares 1 with 1, then 10 with 6, and is newer. Equal versions
// such as "1.6" and "1.6.0" give false, and an empty text counts as zeros throughout.
bool isNewerVersion (const juce::String& a, const juce::String& b)
{
    juce::StringArray partsA, partsB;
    partsA.addTokens (a, ".", "");
    partsB.addTokens (b, ".", "");

    while (partsA.size() < partsB.size())
        partsA.add ("0");

    while (partsB.size() < partsA.size())
        partsB.add ("0");

    for (int i = 0; i < partsA.size(); ++i)
    {
        const auto numberA = leadingNumber (partsA[i]);
        const auto numberB = leadingNumber (partsB[i]);

        if (numberA != numberB)
            return numberA > numberB;
    }

    return false;
}

PluginNotifications::PluginNotifications (const juce::String& productNameWithoutBlanks)
    : PluginNotifications (productNameWithoutBlanks, serviceAddressForNewFeeds())
{
}

PluginNotifications::PluginNotifications (const juce::String& productNameWithoutBlanks,
                                          const juce::String& serviceBaseAddress)
    : juce::Thread ("VeldrimarkPN"),
      productName (productNameWithoutBlanks),
      serviceAddress (serviceBaseAddress)
{
}

PluginNotifications::~PluginNotifications()
{
    // Closing the stream wakes a thread that waits for the server, so a host that closes a
    // project while the network hangs is not held up.
    signalThreadShouldExit();

    {
        // Pairs with the exit check in run, made under the same lock: either this side finds the
        // published stream, or run sees the exit signal and never connects.
        const juce::ScopedLock lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    // -1 waits without a time limit, since the thread uses this object's members until it ends.
    stopThread (-1);
}

juce::String PluginNotifications::getProductServiceAddress()
{
    return serviceBaseAddress.restore (serviceKey.restore());
}

// Nested scopes must end in reverse order, since each puts back the address it found.
PluginNotifications::ScopedServiceAddress::ScopedServiceAddress (const juce::String& serviceBaseAddress)
{
    const juce::SpinLock::ScopedLockType lock (serviceOverrideLock);
    previous = serviceOverride;
    serviceOverride = serviceBaseAddress;
}

PluginNotifications::ScopedServiceAddress::~ScopedServiceAddress()
{
    const juce::SpinLock::ScopedLockType lock (serviceOverrideLock);
    serviceOverride = previous;
}

int PluginNotifications::getNumNotifications() const
{
    const juce::ScopedLock lock (recordLock);
    return notifications.size();
}

juce::Array<NotificationRecord> PluginNotifications::getNotifications() const
{
    const juce::ScopedLock lock (recordLock);
    return notifications;
}

juce::String PluginNotifications::getLatestExtra() const
{
    const juce::ScopedLock lock (recordLock);
    return latestExtra;
}

void PluginNotifications::reloadNotifications()
{
    {
        const juce::ScopedLock lock (recordLock);
        notifications.clear();
    }

    settings.loadGlobalSettings();
    settings.loadProductSettings();

    if (! settings.getGlobalBool (notificationsSwitchKey.restore(), true))
        return;

    const auto cachePath = settings.getNewsCacheFile();
    // Set before startThread, because the thread uses it without a lock.
    cacheFile = cachePath.isNotEmpty() ? juce::File (cachePath) : juce::File();

    if (cachePath.isEmpty() || ! cacheFile.existsAsFile())
    {
        cacheFile.create();
    }
    else
    {
        const auto writtenMs = juce::jmax ((juce::int64) 0, cacheFile.getLastModificationTime().toMilliseconds());
        const auto ageHours = (double) (juce::Time::currentTimeMillis() - writtenMs) * 0.001 / 3600.0;

        // A cache older than 36 hours is not shown, yet the file stays until a good reply replaces
        // it. This call ends before the thread starts, so it cannot overlap with the one in run.
        if (ageHours <= maxCacheAgeHours)
            checkForUpdate();
    }

    startThread();
}

// Builds the new list without the lock and swaps it in at the end. An unreadable or foreign file,
// or a version no newer than runningVersion, leaves the list empty, so the swap also removes old
// records.
void PluginNotifications::checkForUpdate()
{
    juce::Array<NotificationRecord> records;
    juce::String markedExtra;

    if (auto root = SafeXml::parseFile (cacheFile); root != nullptr && root->getTagName() == feedRootTag.restore())
    {
        const auto version = root->getStringAttribute (versionAttribute.restore());
        const auto extra = root->getStringAttribute (extraAttribute.restore());

        if (isNewerVersion (version, runningVersion))
        {
            records.add ({ "New Version Available: v." + version,
                           "Log in to your account to download the new version.",
                           accountPage.restore(),
                           extra });

            if (extra.contains (unseenMarker.restore()) && extra.isNotEmpty() && extra != lastSeenExtra)
                markedExtra = extra;
        }
    }

    {
        const juce::ScopedLock lock (recordLock);
        // The old records move into the local array and are freed after the lock is released.
        notifications.swapWith (records);

        if (markedExtra.isNotEmpty())
            latestExtra = markedExtra;
    }

    // The flag is just raised here: a pass without a marked version neither lowers it nor clears
    // latestExtra.
    if (markedExtra.isNotEmpty())
        unseen.store (1, std::memory_order_relaxed);
}

void PluginNotifications::run()
{
    // The stream is made before it connects, so that the destructor can cancel the connection.
    juce::WebInputStream stream (juce::URL (serviceAddress + productName + ".vkn"), true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock lock (streamLock);

        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    const auto reply = download (stream);

    {
        const juce::ScopedLock lock (streamLock);
        // The stream lives on this stack frame, so the pointer must be gone before run returns.
        activeStream = nullptr;
    }

    // A reply that names an error, or is not our document, would replace a good cache.
    if (! reply.has_value() || threadShouldExit() || reply->contains ("error") || ! isFeedDocument (*reply))
        return;

    // Written first, since checkForUpdate reads the file and not the reply.
    cacheFile.replaceWithText (*reply);
    checkForUpdate();
}

std::optional<juce::String> PluginNotifications::download (juce::WebInputStream& stream)
{
    if (! stream.connect (nullptr) || threadShouldExit() || stream.getStatusCode() != 200)
        return {};

    const auto totalLength = stream.getTotalLength();

    // An unknown length is negative and passes here; the loop then enforces the limit.
    if (totalLength > maxReplyBytes)
        return {};

    juce::MemoryBlock body;
    char chunk[4096];
    const auto deadline = juce::Time::getMillisecondCounter() + downloadTimeLimitMs;

    for (;;)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() > deadline)
            return {};

        // One byte past the limit tells an oversized reply of unknown length from a full one.
        auto wanted = juce::jmin ((juce::int64) sizeof (chunk), (juce::int64) maxReplyBytes + 1 - (juce::int64) body.getSize());

        // The socket reads wait for every byte asked for: never ask past the announced length.
        if (totalLength >= 0)
            wanted = juce::jmin (wanted, totalLength - stream.getPosition());

        // Zero means that the announced length has been read, for example after reads of 4096 and
        // 904 bytes for a length of 5000.
        if (wanted <= 0)
            break;

        const auto numRead = stream.read (chunk, (int) wanted);

        if (numRead <= 0)
            break;

        body.append (chunk, (size_t) numRead);

        // With 65536 bytes held, the next request is for a single byte; if it arrives, the reply
        // is too long.
        if (body.getSize() > (size_t) maxReplyBytes)
            return {};
    }

    // A read that timed out or was cancelled leaves the reply incomplete.
    const auto complete = totalLength >= 0 ? stream.getPosition() == totalLength : stream.isExhausted();

    if (! complete || threadShouldExit())
        return {};

    // The reply is text up to its first zero byte.
    const auto* bytes = static_cast<const char*> (body.getData());
    size_t length = 0;

    while (length < body.getSize() && bytes[length] != 0)
        ++length;

    return SafeXml::textFromBytes (bytes, length);
}

// Applies the same root tag test as checkForUpdate, so a document that checkForUpdate would ignore
// does not reach the cache.
bool PluginNotifications::isFeedDocument (const juce::String& text)
{
    const auto root = SafeXml::parse (text);
    return root != nullptr && root->getTagName() == feedRootTag.restore();
}

} // namespace marlith

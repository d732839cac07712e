// The news and update feed against a server of our own on 127.0.0.1: which replies replace
// the cache, the cache's age, the notifications switch, a hanging server, and version
// comparison.
#include "EngineFixtures.h"
#include "LocalHttpServer.h"
#include "MarlithSettingsStore.h"
#include "PluginNotifications.h"
#include "SafeXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace qx41test;
using marlith::PluginNotifications;

namespace
{
    using Clock = std::chrono::steady_clock;

    // Measured on the steady clock, which adjustments of the system time do not move, and kept as
    // a fraction instead of being cut to whole milliseconds.
    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** Milliseconds that destroying the feed takes. It is destroyed on a helper thread, so that
        a destructor that waits for the server fails the test instead of hanging it: after a
        second, letGo makes the server let go. */
    double destroyTimed (std::unique_ptr<PluginNotifications>& feed, const std::function<void()>& letGo)
    {
        // The clock starts before the helper thread does, so its launch counts too. The policy
        // async forces a real thread; a deferred call would not begin until somebody waited for
        // it.
        const auto start = Clock::now();
        auto destroyed = std::async (std::launch::async, [&feed] { feed.reset(); });

        // Reaching letGo means that a full second has gone by, so the callers' limit of 1000 ms is
        // then certain to fail, yet the test run goes on.
        if (destroyed.wait_for (std::chrono::seconds (1)) != std::future_status::ready)
            letGo();

        // Has no time limit, so letGo must really free the destructor. The wait is needed in any
        // case, as the helper thread works on the caller's pointer by reference.
        destroyed.wait();
        return millisecondsSince (start);
    }

    // The version and the text are inserted without escaping, so they must not contain quotes or
    // markup. The default text holds the word "update", which makes a record count as unseen; the
    // item inside adds no record of its own.
    juce::String feedDocument (const juce::String& version, const juce::String& extra = "update: new sounds")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELDRIMARK_NEWS_QX version=\"" + version
             + "\" ext=\"" + extra + "\">\n  <item title=\"ignored\"/>\n</VELDRIMARK_NEWS_QX>\n";
    }

    /** A good document padded with blanks to exactly the given size. */
    juce::MemoryBlock paddedDocument (size_t size)
    {
        // The size asked for must be at least that of the document, because the number of blanks
        // is an unsigned difference. The space added by setSize is not initialised, so the blanks
        // are filled in by hand; after the root element they leave the XML well formed.
        const auto document = feedDocument ("1.7.0");
        juce::MemoryBlock block (document.toRawUTF8(), document.getNumBytesAsUTF8());
        const auto used = block.getSize();
        block.setSize (size, false);
        std::memset (static_cast<char*> (block.getData()) + used, ' ', size - used);
        return block;
    }

    /** A good document whose middle lies inside an element. */
    juce::String longDocument()
    {
        // 4000 times five characters make 20,000 inside one element, so a reply cut halfway ends
        // before the closing tags.
        return "<VELDRIMARK_NEWS_QX version=\"1.7.0\" ext=\"update\"><item>" + juce::String::repeatedString ("news ", 4000)
             + "</item></VELDRIMARK_NEWS_QX>";
    }

    class Feed : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure in SetUp keeps the test body from running, so no test talks to a
            // server that is not there.
            ASSERT_TRUE (server.isListening());
        }

        static juce::File cacheFile()
        {
            return juce::File (MarlithSettingsStore().getNewsCacheFile());
        }

        static void writeCache (const juce::String& text, double ageHours)
        {
            ASSERT_TRUE (cacheFile().replaceWithText (text));
            // The feed judges the cache's age by the file's modification time, so setting that
            // back stands in for waiting. It has to follow the write, which sets the time to now.
            const auto written = juce::Time::getCurrentTime() - juce::RelativeTime::hours (ageHours);
            ASSERT_TRUE (cacheFile().setLastModificationTime (written));
        }

        std::unique_ptr<PluginNotifications> makeFeed()
        {
            // The product name ends up in the path of the request, as /news/QX-41.vkn, and the
            // address leads to the local server.
            return std::make_unique<PluginNotifications> ("QX-41", server.baseAddress());
        }

        /** Starts the feed and waits for its one download to end. */
        static void runToEnd (PluginNotifications& feed)
        {
            // Returns only after the thread has ended, so the records and the cache file are final
            // when the caller looks at them. The 20 seconds are there to end a stuck download.
            feed.reloadNotifications();
            ASSERT_TRUE (feed.waitForThreadToExit (20000));
        }

        // Members go in reverse order, the server first and the data root last. Feeds are locals
        // of the tests, so they are gone before either.
        const ScopedCleanDataRoot cleanRoot;
        LocalHttpServer server;
    };
}

TEST_F (Feed, OnlyAGoodDocumentReplacesTheCache)
{
    // The cache before each download: a good document too old to be read at start-up, so
    // every record comes from the reply.
    const auto previous = feedDocument ("1.9.0");
    // Newer than 1.6.2, the version the feed compares with. The old cache's 1.9.0 is newer as
    // well, so a case with no records also proves that the cache was not read.
    const auto good = feedDocument ("1.7.0");

    // announceLength tells whether the reply states its size in advance, replaces whether the
    // cache must end up with the body, and unseen whether the feed must report something new to
    // the user.
    struct Case
    {
        const char* name;
        int status;
        LocalHttpServer::Behaviour behaviour;
        juce::MemoryBlock body;
        bool announceLength;
        bool replaces;
        int records;
        bool unseen;
    };

    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    constexpr auto answer = LocalHttpServer::Behaviour::answer;
    constexpr auto reset = LocalHttpServer::Behaviour::resetMidBody;

    // To replace the cache a reply needs status 200, the right root tag, a complete body of at
    // most 64 KiB and no mention of an error, even inside a good document. The version has no part
    // in that: 1.5.9 is stored but gives no record. Without the word "update" a newer version
    // gives a record that is not unseen. The limit is tested on both sides, with 65,536 and 65,537
    // bytes.
    const Case cases[] {
        { "newer version", 200, answer, text (good), true, true, 1, true },
        { "newer, unknown length", 200, answer, text (good), false, true, 1, true },
        { "newer without the marker", 200, answer, text (feedDocument ("1.6.3", "new sounds")), true, true, 1, false },
        { "equal version", 200, answer, text (feedDocument ("1.6.2")), true, true, 0, false },
        { "older version", 200, answer, text (feedDocument ("1.5.9")), true, true, 0, false },
        { "exactly 64 KiB", 200, answer, paddedDocument (64 * 1024), false, true, 1, true },
        { "404, good document", 404, answer, text (good), true, false, 0, false },
        { "404 naming an error", 404, answer, text ("<html>error: not found</html>"), true, false, 0, false },
        { "500, good document", 500, answer, text (good), true, false, 0, false },
        { "500 naming an error", 500, answer, text ("internal error"), false, false, 0, false },
        { "200 naming an error", 200, answer, text (feedDocument ("1.7.0", "update: error fixed")), true, false, 0, false },
        { "wrong root tag", 200, answer, text ("<VELDRIMARK_NEWS_QY version=\"1.7.0\" ext=\"update\"/>"), true, false, 0, false },
        { "an HTML page", 200, answer, text ("<!DOCTYPE html><html><body>Moved</body></html>"), true, false, 0, false },
        { "empty", 200, answer, {}, true, false, 0, false },
        { "64 KiB and one byte", 200, answer, paddedDocument (64 * 1024 + 1), false, false, 0, false },
        { "5 MB, length announced", 200, answer, paddedDocument (5 * 1024 * 1024), true, false, 0, false },
        { "5 MB, unknown length", 200, answer, paddedDocument (5 * 1024 * 1024), false, false, 0, false },
        { "long document", 200, answer, text (longDocument()), false, true, 1, true },
        { "long document cut by a reset", 200, reset, text (longDocument()), false, false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written again for each case, since an accepted reply of the case before has replaced it.
        // Forty hours is past the age at which a cache is still read.
        writeCache (previous, 40.0);
        server.setReply (c.status, c.body, c.announceLength);
        server.setBehaviour (c.behaviour);
        // The server lives through all the cases and goes on counting, so only the difference
        // belongs to this one.
        const auto requestsBefore = server.getNumRequests();

        auto feed = makeFeed();
        runToEnd (*feed);

        // Exactly one more, so a refused or broken reply is not followed by another attempt.
        EXPECT_EQ (server.getNumRequests(), requestsBefore + 1);
        EXPECT_EQ (server.getLastRequestLine(), "POST /news/QX-41.vkn HTTP/1.1");

        const auto expected = c.replaces ? SafeXml::textFromBytes (c.body.getData(), c.body.getSize()) : previous;
        // The cache is written with CRLF line ends. The first replace adds a CR before each LF,
        // and the second takes out the one that is too many where a CR was already there: CR LF
        // becomes CR CR LF and then CR LF again.
        EXPECT_EQ (cacheFile().loadFileAsString(), expected.replace ("\n", "\r\n").replace ("\r\r\n", "\r\n"));

        const auto records = feed->getNotifications();
        // Fatal, because the lines below index the first record.
        ASSERT_EQ (records.size(), c.records);
        EXPECT_EQ (feed->hasUnseenNotifications(), c.unseen);

        if (c.records > 0)
        {
            EXPECT_TRUE (records[0].title.startsWith ("New Version Available: v.1.")) << records[0].title;
            EXPECT_EQ (records[0].text, "Log in to your account to download the new version.");
            EXPECT_EQ (records[0].link, "https://www.veldrimark.example/account/?source=pni");
        }

        if (c.unseen)
        {
            EXPECT_EQ (feed->getLatestExtra(), records[0].extra);
        }
    }
}

TEST_F (Feed, RecordsOfANewerVersionCarryItsVersionAndExtraText)
{
    // By number 10 is above 6, whereas a comparison as text would put "1.10.0" before "1.6.2" and
    // give no record.
    server.setReply (200, feedDocument ("1.10.0", "update: a faster engine"));
    auto feed = makeFeed();
    runToEnd (*feed);

    const auto records = feed->getNotifications();
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].title, "New Version Available: v.1.10.0");
    EXPECT_EQ (records[0].extra, "update: a faster engine");
    EXPECT_EQ (feed->getNumNotifications(), 1);

    feed->clearUnseenNotifications();
    EXPECT_FALSE (feed->hasUnseenNotifications());
}

TEST_F (Feed, ARecentCacheIsReadAtOnceAndEveryCacheIsRefreshed)
{
    // The two ages lie on either side of the limit: at 35 hours the cache is still shown at once,
    // at 37 it is not. Both are refreshed from the server.
    struct Case { double ageHours; int recordsAtOnce; };

    for (const auto& c : { Case { 35.0, 1 }, Case { 37.0, 0 } })
    {
        SCOPED_TRACE (c.ageHours);
        writeCache (feedDocument ("1.7.0"), c.ageHours);

        // The server holds its reply: what the feed has before it comes is the cache's.
        server.setBehaviour (LocalHttpServer::Behaviour::holdUntilReleased);
        // A version other than the cache's, so the title tells which of the two a record came
        // from.
        server.setReply (200, feedDocument ("2.0.0"));

        {
            auto feed = std::make_unique<PluginNotifications> ("QX-41", server.baseAddress());
            feed->reloadNotifications();

            // Asked straight after the call, so the cache has to be read before
            // reloadNotifications returns and cannot be left to the download.
            const auto atOnce = feed->getNotifications();
            ASSERT_EQ (atOnce.size(), c.recordsAtOnce);

            if (c.recordsAtOnce > 0)
            {
                EXPECT_EQ (atOnce[0].title, "New Version Available: v.1.7.0");
            }

            // Not before the first look at the records, or the reply could overtake it.
            server.release();
            ASSERT_TRUE (feed->waitForThreadToExit (20000));

            const auto refreshed = feed->getNotifications();
            // Still one record: the reply's takes the place of the cache's instead of being added
            // to it.
            ASSERT_EQ (refreshed.size(), 1);
            EXPECT_EQ (refreshed[0].title, "New Version Available: v.2.0.0");
            EXPECT_TRUE (cacheFile().loadFileAsString().contains ("version=\"2.0.0\""));
        }
    }
}

TEST_F (Feed, SwitchedOffItCreatesNoFileStartsNoThreadAndHasNoRecords)
{
    {
        MarlithSettingsStore store;
        store.loadGlobalSettings();
        // This is the notifications switch. It has to be saved before a feed is made, because the
        // feed learns of it from the settings file.
        store.setGlobalValue ("VK-pn1", "0");
        store.saveGlobalSettings();
    }

    server.setReply (200, feedDocument ("1.7.0"));

    // First round, with no cache present: a feed that is switched off must not even create the
    // file.
    auto fresh = makeFeed();
    fresh->reloadNotifications();
    EXPECT_FALSE (fresh->isThreadRunning());
    EXPECT_FALSE (cacheFile().exists());
    fresh.reset();

    // Second round, with a cache that is recent and names a newer version. With the switch on it
    // would give a record at once, so the zero below comes from the switch.
    writeCache (feedDocument ("1.7.0"), 1.0);
    auto cached = makeFeed();
    cached->reloadNotifications();
    EXPECT_FALSE (cached->isThreadRunning());
    EXPECT_EQ (cached->getNumNotifications(), 0);
    EXPECT_FALSE (cached->hasUnseenNotifications());
    cached.reset();

    EXPECT_EQ (server.getNumRequests(), 0);
}

TEST_F (Feed, AHangingServerDoesNotHoldUpDestruction)
{
    // Accepting and never answering, or stalling in the middle of the reply: the thread waits
    // on the socket until the destructor cancels the stream.
    for (auto behaviour : { LocalHttpServer::Behaviour::silent, LocalHttpServer::Behaviour::stallMidBody })
    {
        SCOPED_TRACE ((int) behaviour);
        writeCache (feedDocument ("1.9.0"), 40.0);
        // Read back instead of reusing the text that was written, because writing changes the line
        // ends.
        const auto before = cacheFile().loadFileAsString();
        server.setBehaviour (behaviour);
        server.setReply (200, feedDocument ("1.7.0"));
        const auto requestsBefore = server.getNumRequests();

        auto feed = makeFeed();
        feed->reloadNotifications();
        // Destruction may not begin until the request has arrived, or the test would end a feed
        // that had not yet connected. The pause after it lets the thread settle into its wait for
        // the reply.
        ASSERT_TRUE (server.waitForRequests (requestsBefore + 1, 5000));
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        ASSERT_TRUE (feed->isThreadRunning());

        // hangUp is only the way out for a destructor that waits; a feed that cancels its stream
        // is gone long before it is called.
        EXPECT_LT (destroyTimed (feed, [this] { server.hangUp(); }), 1000.0);
        // In the stalled case part of the new document has been received. None of it may reach the
        // cache.
        EXPECT_EQ (cacheFile().loadFileAsString(), before);
    }
}

TEST_F (Feed, AConnectionThatNeverCompletesDoesNotHoldUpDestruction)
{
    // The socket code's connect has no time-out of its own; closing the socket aborts it.
    FullBacklogListener listener;
    // Nothing accepts connections here, so unlike in the test above the thread is held up while
    // connecting and not while reading.
    ASSERT_TRUE (listener.isListening());

    auto feed = std::make_unique<PluginNotifications> ("QX-41", listener.baseAddress());
    feed->reloadNotifications();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    // A thread that has ended by now was refused and is not waiting, so there would be nothing to
    // test.
    if (! feed->isThreadRunning())
        GTEST_SKIP() << "this system refuses connections to a full queue instead of leaving them waiting";

    // Should the destructor wait, the refused handshake that follows the closing ends it.
    EXPECT_LT (destroyTimed (feed, [&listener] { listener.close(); }), 1000.0);
}

TEST_F (Feed, ASilentServerIsGivenUpAfterTheConnectionTimeOut)
{
    writeCache (feedDocument ("1.9.0"), 40.0);
    const auto before = cacheFile().loadFileAsString();
    server.setBehaviour (LocalHttpServer::Behaviour::silent);

    auto feed = makeFeed();
    const auto start = Clock::now();
    feed->reloadNotifications();

    // Five seconds beyond the feed's own time-out, so that a slow machine does not fail the test.
    ASSERT_TRUE (feed->waitForThreadToExit (PluginNotifications::connectionTimeoutMs + 5000));
    // The lower bound shows that the thread really waited and did not stop at some early error. A
    // tenth is allowed for inexact timers.
    EXPECT_GE (millisecondsSince (start), PluginNotifications::connectionTimeoutMs * 0.9);
    EXPECT_EQ (cacheFile().loadFileAsString(), before);
    // The old cache is not used as a substitute when the server fails: it names 1.9.0, which would
    // have given a record.
    EXPECT_EQ (feed->getNumNotifications(), 0);
}

TEST_F (Feed, RecordsCanBeReadWhileTheThreadRebuildsThem)
{
    // Under the thread sanitizer this is the check that the records are guarded.
    writeCache (feedDocument ("1.7.0"), 1.0);
    // Cache and reply differ, so the records are built once from the file and again by the thread
    // while the loop below is reading them.
    server.setReply (200, feedDocument ("1.8.0"));

    auto feed = makeFeed();
    feed->reloadNotifications();

    int reads = 0;

    // The second condition ensures one pass even if the download is over before the loop begins.
    while (feed->isThreadRunning() || reads == 0)
    {
        // The prefix fits 1.7.0 and 1.8.0 alike, since either may be found depending on how far
        // the thread has come.
        for (const auto& record : feed->getNotifications())
            EXPECT_TRUE (record.title.startsWith ("New Version Available: v.1."));

        feed->hasUnseenNotifications();
        feed->getLatestExtra();
        ++reads;
    }

    // The loop ends only when the thread has, so by now the reply must have won.
    EXPECT_EQ (feed->getNotifications()[0].title, "New Version Available: v.1.8.0");
}

TEST_F (Feed, TheProcessorStartsItsFeedOnceAndIsDestroyedDuringAHangingRequest)
{
    server.setBehaviour (LocalHttpServer::Behaviour::silent);
    // Must exist before the processor, which starts its feed while it is being constructed and
    // takes no address itself.
    const PluginNotifications::ScopedServiceAddress local (server.baseAddress());

    auto processor = std::make_unique<QX41AudioProcessor>();
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    EXPECT_EQ (server.getLastRequestLine(), "POST /news/QX-41.vkn HTTP/1.1");

    const auto start = Clock::now();
    // Destroyed directly and not through destroyTimed, so the time covers the whole processor, its
    // feed included.
    processor.reset();
    EXPECT_LT (millisecondsSince (start), 1000.0);
    // Looked at after destruction, so a second request made at any time in the processor's life
    // would count.
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST (FeedAddress, TheProductsServiceIsHttpsUnderTheReservedExampleDomain)
{
    const juce::URL address (PluginNotifications::getProductServiceAddress());

    EXPECT_EQ (PluginNotifications::getProductServiceAddress().length(), 67);
    EXPECT_EQ (address.getScheme(), "https");
    // The top-level domain .example is reserved for documentation and never assigned, so a feed
    // that is not redirected cannot reach anybody's server.
    EXPECT_TRUE (address.getDomain().endsWith (".example")) << address.getDomain();
    EXPECT_TRUE (address.toString (false).endsWith ("/"));
}

TEST (FeedVersions, ComparesDotSeparatedNumbers)
{
    // 32 digits, far more than the 20 at which a 64-bit number ends.
    const juce::String longRun = "99999999999999999999999999999999";

    struct Case { juce::String a, b; bool newer; };

    const Case cases[] {
        { "1.6.3", "1.6.2", true },
        { "1.7", "1.6.2", true },
        { "1.6", "1.6.2", false },
        { "1.6.2.0", "1.6.2", false },
        { "1.6.2.1", "1.6.2", true },
        { "2", "1.6.2", true },
        { "1.10.0", "1.6.2", true },
        { "1.6.2", "1.10.0", false },
        { "", "1.6.2", false },
        { "1.6.2", "", true },
        { "", "", false },
        { "1.6.2", "1.6.2", false },
        { "1.6.3beta", "1.6.2", true },
        { "1.x.9", "1.6.2", false },
        { " 1.7", "1.6.2", true },
        { "1.6." + longRun, "1.6.2", true },
        { "1.6.2", "1.6." + longRun, false },
        { longRun, "1.6.2", true },
        { "9223372036854775808", "1", true },
        { "18446744073709551617", "2", true },
        { longRun + "1", longRun, false },
        { "1." + longRun, "2", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (marlith::isNewerVersion (c.a, c.b), c.newer) << '"' << c.a << "\" against \"" << c.b << '"';
}

// The image cache's threads: threaded re-tones, several requesters at once, withdrawn
// completions, readers during a pass, and the cache's lifetime under its processors.
#include "ImageTestSupport.h"
#include "QX41AudioProcessor.h"
#include "SharedData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace qx41test;

namespace
{
    // Generous: under the thread sanitizer a pass takes many seconds.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 120000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        // Must run on the message thread. Pumping in short slices lets other threads obtain the
        // message lock, which they could not do while this thread just slept.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    void pumpFor (int milliseconds)
    {
        // Called after a completion has come, this gives a wrongful second call the time to show
        // up before the counts are checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Turns a hang into a failure: ends the process when it is not disarmed in time. */
    class DeadlockWatchdog
    {
    public:
        explicit DeadlockWatchdog (const char* what)
            : thread ([this, what]
              {
                  std::unique_lock<std::mutex> lock (mutex);

                  // The predicate covers a spurious wake-up as well as a disarm that happens
                  // before this thread has begun to wait.
                  if (! disarmed.wait_for (lock, std::chrono::seconds (60), [this] { return done; }))
                  {
                      std::fprintf (stderr, "deadlock: %s\n", what);
                      // The hung thread can't return to report a failure, so the process ends at
                      // once, without running destructors that might block on the same deadlock.
                      std::_Exit (1);
                  }
              })
        {
        }

        ~DeadlockWatchdog()
        {
            {
                // Setting the flag under the mutex keeps it from falling between the waiting
                // thread's check and its sleep, where the notification would be lost.
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }

            disarmed.notify_one();
            // The thread uses the members below, so it has to end before they are destroyed.
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable disarmed;
        bool done = false;
        // Declared last, so that the mutex, the condition and the flag exist before the thread
        // starts to use them.
        std::thread thread;
    };

    /** Stands in for the main window: the completion reaches it as the window's own does. */
    struct Receiver : juce::Component
    {
        int calls = 0;                 // changed under the message lock only
        SharedData::ImageSet seen;     // what the receiver took when its completion came
    };

    // Holds the receiver through a SafePointer, which turns null when the component is deleted,
    // but the cache by plain reference: the cache must outlive the completion.
    std::function<void()> windowCompletion (Receiver& receiver, SharedData& cache)
    {
        return [safe = juce::Component::SafePointer<Receiver> (&receiver), &cache]
        {
            // Waits for the message thread to hand over the lock, but gives up when the calling
            // thread is asked to exit. Without that way out, a message thread waiting for this
            // thread to stop would wait forever.
            const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

            if (! lock.lockWasGained())
                return;

            // The pointer is looked at under the lock because components are deleted on the
            // message thread; checked earlier, it could go stale before its use.
            if (auto* r = safe.getComponent())
            {
                r->seen = cache.getImages();
                ++r->calls;
            }
        };
    }
}

TEST (SharedDataThreaded, EachRequestCompletesOnceOnTheCacheThreadAfterItsImagesAreIn)
{
    const auto plain = untonedImages();
    SharedData cache;

    // The second request comes after the first pass thread has ended and needs a new one.
    for (const auto& [brightness, contrast] : { std::pair { -0.5f, 0.5f }, std::pair { 0.2f, -0.1f } })
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> onCacheThread { false };
        SharedData::ImageSet seen;

        const auto id = cache.setBrightnessAndContrast (brightness, contrast, [&]
        {
            onCacheThread = juce::Thread::getCurrentThread() == &cache;
            // Stored before the counter is raised: the atomic increment publishes the plain
            // ImageSet to the test thread, which reads it after seeing the count.
            seen = cache.getImages();
            ++calls;
        });

        EXPECT_NE (id, 0u);
        ASSERT_TRUE (pumpUntil ([&] { return calls.load() > 0; }));
        pumpFor (100);

        EXPECT_EQ (calls.load(), 1);
        EXPECT_TRUE (onCacheThread.load());
        EXPECT_TRUE (tonedAs (seen, plain, brightness, contrast));
        EXPECT_FALSE (cache.withdrawCompletion (id)) << "nothing left to withdraw once called";
    }

    EXPECT_EQ (cache.getThreadName(), "QX-41GraphicUpdate");
}

TEST (SharedDataThreaded, TwoEditorsWithOverlappingRequestsBothCompleteOnceWithTheNewestValues)
{
    const auto plain = untonedImages();
    SharedData cache;
    Receiver first, second;

    // The second request arrives while the first pass decodes (a pass takes far longer than
    // the pause): one more pass follows, and both completions wait for it.
    cache.setBrightnessAndContrast (0.2f, 0.1f, windowCompletion (first, cache));
    pumpFor (30);
    cache.setBrightnessAndContrast (-0.3f, 0.4f, windowCompletion (second, cache));

    // The counts are plain integers. The condition runs on the message thread between dispatches,
    // so it can't overlap a completion that holds the message lock.
    ASSERT_TRUE (pumpUntil ([&] { return first.calls > 0 && second.calls > 0; }));
    pumpFor (300);

    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    // The first receiver also sees -0.3 and 0.4, not the 0.2 and 0.1 it asked for, as its
    // completion waits for the pass with the newest values.
    EXPECT_TRUE (tonedAs (first.seen, plain, -0.3f, 0.4f));
    EXPECT_TRUE (tonedAs (second.seen, plain, -0.3f, 0.4f));
}

TEST (SharedDataThreaded, AWithdrawnCompletionIsNotCalled)
{
    SharedData cache;
    Receiver closing, staying;

    const auto withdrawn = cache.setBrightnessAndContrast (0.1f, 0.1f, windowCompletion (closing, cache));
    cache.setBrightnessAndContrast (0.2f, 0.2f, windowCompletion (staying, cache));
    // Both requests are still under way here. The first withdrawal finds its completion and
    // removes it; the second finds nothing under that id.
    EXPECT_TRUE (cache.withdrawCompletion (withdrawn));
    EXPECT_FALSE (cache.withdrawCompletion (withdrawn));

    ASSERT_TRUE (pumpUntil ([&] { return staying.calls > 0; }));
    pumpFor (300);

    EXPECT_EQ (closing.calls, 0);
    EXPECT_EQ (staying.calls, 1);
}

TEST (SharedDataThreaded, ReadersDuringAPassSeeTheOldSetOrTheNewOneNeverAMix)
{
    SharedData cache;
    // Holding this set keeps its pixel data alive, so no new image can take over an old address
    // and pass for an old one in the comparisons below.
    const auto before = cache.getImages();
    std::atomic<bool> done { false };
    std::vector<int> oldSlotsPerSnapshot;

    cache.setBrightnessAndContrast (0.4f, -0.4f, [&] { done = true; });

    // The loop need not pump messages, since this completion takes no message lock.
    while (! done)
    {
        const auto snapshot = cache.getImages();
        int oldSlots = 0;

        for (size_t slot = 0; slot < snapshot.size(); ++slot)
            oldSlots += snapshot[slot].getPixelData() == before[slot].getPixelData() ? 1 : 0;

        // Counts are judged after the loop; a failed ASSERT in here would leave the test while the
        // completion still refers to done.
        oldSlotsPerSnapshot.push_back (oldSlots);
    }

    for (auto oldSlots : oldSlotsPerSnapshot)
        ASSERT_TRUE (oldSlots == 0 || oldSlots == SharedData::numImages) << oldSlots << " slots of the old set";

    ASSERT_FALSE (oldSlotsPerSnapshot.empty());
    // Shows that the loop began before the swap. Otherwise it could have seen the new set alone
    // and proved nothing about the change.
    EXPECT_EQ (oldSlotsPerSnapshot.front(), SharedData::numImages) << "the pass takes longer than a look";

    const auto after = cache.getImages();

    for (size_t slot = 0; slot < after.size(); ++slot)
        EXPECT_NE (after[slot].getPixelData(), before[slot].getPixelData()) << "slot " << slot;
}

TEST (SharedDataLifetime, ReleasingTheLastProcessorDuringAPassNeitherDeadlocksNorReachesAWindow)
{
    struct Case { const char* what; bool windowStaysOpen; bool waitUntilTheCompletionRuns; };

    const Case cases[] {
        { "window closed, processor released during the pass", false, false },
        { "window closed, processor released while the completion waits for the message lock", false, true },
        { "processor released under an open window while the completion waits for the lock", true, true },
    };

    for (const auto& c : cases)
    {
        // Declared first in the loop body and so destroyed last: its 60 seconds, counted anew for
        // each case, also cover the release of the processor and the window.
        const DeadlockWatchdog watchdog (c.what);
        auto processor = std::make_unique<QX41AudioProcessor>();
        ASSERT_EQ (processor->sharedImages.use_count(), 1) << "the processor is the cache's last holder";

        auto window = std::make_unique<Receiver>();
        std::atomic<int> calls { 0 };
        std::atomic<bool> reachedWindow { false };

        processor->sharedImages->setBrightnessAndContrast (0.1f, 0.2f,
            [safe = juce::Component::SafePointer<Receiver> (window.get()), &calls, &reachedWindow]
            {
                // Counted before the lock is requested, so the test can tell that the completion
                // has started although it is about to block.
                ++calls;
                const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

                if (lock.lockWasGained() && safe != nullptr)
                    reachedWindow = true;
            });

        if (! c.windowStaysOpen)
            window.reset();

        // The message thread does not dispatch here, so a waiting completion stays blocked.
        if (c.waitUntilTheCompletionRuns)
        {
            // Sleeps rather than pumps for at least ten seconds at most, as dispatching would
            // grant the lock and undo the situation under test.
            for (int i = 0; i < 10000 && calls.load() == 0; ++i)
                juce::Thread::sleep (1);

            ASSERT_EQ (calls.load(), 1) << c.what;
            // Leaves the completion time to get from its counter to the wait for the lock.
            juce::Thread::sleep (20);
        }

        // Destroys the cache while this thread is held up here. A completion waiting for the lock
        // has to be refused it, or neither thread could go on.
        processor.reset();   // on the message thread, as a host does

        // One call is expected even if the release came during the pass: the completion still runs
        // before the cache is gone, but finds no lock or no window.
        EXPECT_EQ (calls.load(), 1) << c.what;
        EXPECT_FALSE (reachedWindow.load()) << c.what;

        window.reset();
        pumpFor (20);   // the refused lock's message arrives late and finds no one
    }
}

TEST (SharedDataLifetime, ProcessorsShareOneCacheAndALaterOneGetsANewUntonedCache)
{
    std::weak_ptr<SharedData> firstCache;

    {
        auto a = std::make_unique<QX41AudioProcessor>();
        auto b = std::make_unique<QX41AudioProcessor>();
        ASSERT_NE (a->sharedImages, nullptr);
        EXPECT_EQ (a->sharedImages, b->sharedImages);
        EXPECT_EQ (a->sharedImages->getImageMemoryBytes(), 0u) << "no window opened, nothing decoded";

        // Gives the first cache values other than 0, so that the zeros checked at the end can only
        // come from a new one. The request has no completion.
        a->sharedImages->setBrightnessAndContrast (0.2f, 0.3f, nullptr);
        // A weak pointer watches the cache without keeping it alive beyond the two processors.
        firstCache = a->sharedImages;
    }

    EXPECT_TRUE (firstCache.expired()) << "the last processor destroyed the cache";

    // Holders that ask at the same time on several threads meet in one new cache.
    std::vector<std::shared_ptr<SharedData>> taken (8);
    std::vector<std::thread> threads;

    // The vector already has its full size, so each thread writes to an element of its own that
    // does not move, and joining makes the writes visible here.
    for (auto& slot : taken)
        threads.emplace_back ([&slot] { slot = SharedData::getInstance(); });

    for (auto& thread : threads)
        thread.join();

    for (const auto& holder : taken)
        EXPECT_EQ (holder, taken.front());

    auto c = std::make_unique<QX41AudioProcessor>();
    ASSERT_NE (c->sharedImages, nullptr);
    EXPECT_EQ (c->sharedImages, taken.front());
    EXPECT_EQ (c->sharedImages->getBrightness(), 0.0f) << "a new cache starts untoned";
    EXPECT_EQ (c->sharedImages->getContrast(), 0.0f);
    EXPECT_EQ (c->sharedImages->getImageMemoryBytes(), 0u);
}

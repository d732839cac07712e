// The news feed against a silent server on 127.0.0.1 (a listener that never accepts: the
// system completes the connection and the request is never answered) and against a listener
// whose connections never complete.
#include "FeedBenchmarks.h"

#include "LocalHttpServer.h"
#include "MarlithSettingsStore.h"
#include "PluginNotifications.h"
#include "QX41AudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    struct Figures
    {
        void add (double ms)      { values.push_back (ms); }
        double mean() const       { double sum = 0; for (auto v : values) sum += v; return sum / (double) values.size(); }
        double max() const        { return *std::max_element (values.begin(), values.end()); }

        std::vector<double> values;
    };

    void setNotificationsSwitch (bool on)
    {
        MarlithSettingsStore store;
        store.loadGlobalSettings();
        store.setGlobalValue ("VK-pn1", on ? "1" : "0");
        store.saveGlobalSettings();
    }

    /** Destruction times of feeds destroyed while their request is under way. */
    Figures destructionDuringRequest (const juce::String& address, int runs, int waitMilliseconds)
    {
        Figures destruction;

        for (int i = 0; i < runs; ++i)
        {
            auto feed = std::make_unique<marlith::PluginNotifications> ("QX-41", address);
            feed->reloadNotifications();
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMilliseconds));

            const auto start = Clock::now();
            feed.reset();
            destruction.add (millisecondsSince (start));
        }

        return destruction;
    }

    struct ProcessorFigures
    {
        Figures construction, destruction;
    };

    /** One processor made and destroyed, each step timed. */
    void measureProcessor (ProcessorFigures& figures)
    {
        auto start = Clock::now();
        auto processor = std::make_unique<QX41AudioProcessor>();
        figures.construction.add (millisecondsSince (start));

        // Long enough for the request to be sent and left waiting.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

        start = Clock::now();
        processor.reset();
        figures.destruction.add (millisecondsSince (start));
    }

    void print (const char* label, const ProcessorFigures& figures)
    {
        std::printf ("processor, %s: construction %.1f ms (max %.1f), destruction %.1f ms (max %.1f)\n", label,
                     figures.construction.mean(), figures.construction.max(),
                     figures.destruction.mean(), figures.destruction.max());
    }
}

void runFeedBenchmarks()
{
    juce::StreamingSocket silentServer;

    if (! silentServer.createListener (0, "127.0.0.1"))
    {
        std::printf ("feed: no local listener, skipped\n");
        return;
    }

    const auto silentAddress = "http://127.0.0.1:" + juce::String (silentServer.getBoundPort()) + "/news/";

    const auto hanging = destructionDuringRequest (silentAddress, 20, 50);
    std::printf ("feed destroyed during a hanging request: %.2f ms (max %.2f, time-out %d ms)\n",
                 hanging.mean(), hanging.max(), marlith::PluginNotifications::connectionTimeoutMs);

    const qx41test::FullBacklogListener neverConnects;
    const auto connecting = destructionDuringRequest (neverConnects.baseAddress(), 5, 300);
    std::printf ("feed destroyed during a connection that never completes: %.2f ms (max %.2f)\n",
                 connecting.mean(), connecting.max());

    {
        // The thread gives up on its own after the connection time-out.
        marlith::PluginNotifications feed ("QX-41", silentAddress);
        const auto start = Clock::now();
        feed.reloadNotifications();
        feed.waitForThreadToExit (-1);
        std::printf ("feed gives up on a silent server after: %.0f ms\n", millisecondsSince (start));
    }

    // The three cases take turns, so that a warming cache or a busy machine favours none.
    ProcessorFigures silent, ownAddress, switchedOff;
    auto warmUp = std::make_unique<QX41AudioProcessor>();
    warmUp.reset();

    for (int i = 0; i < 10; ++i)
    {
        {
            const marlith::PluginNotifications::ScopedServiceAddress local (silentAddress);
            measureProcessor (silent);
        }

        measureProcessor (ownAddress);

        setNotificationsSwitch (false);
        measureProcessor (switchedOff);
        setNotificationsSwitch (true);
    }

    print ("feed waiting on a silent server", silent);
    print ("product's own service address", ownAddress);
    print ("notifications switched off", switchedOff);
}

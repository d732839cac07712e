// The CLAP adapter's queue of parameter events for the host: in order while there is room;
// full (a host that neither processes nor flushes), value changes coalesce and every gesture
// stays whole.
#include "ClapOutgoingQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using qx41::clapformat::ClapOutgoingQueue;
using Kind = ClapOutgoingQueue::Kind;

namespace
{
    // Empties the queue into an array that every call reuses, then returns a copy of the filled
    // part. Because the array is static, two threads must not call this at the same time; the
    // threaded test calls it from its reader alone.
    std::vector<ClapOutgoingQueue::Event> takeAll (ClapOutgoingQueue& queue)
    {
        static std::array<ClapOutgoingQueue::Event, (size_t) ClapOutgoingQueue::capacity> taken;
        const auto n = queue.takeAll (taken);
        return { taken.begin(), taken.begin() + n };
    }

    /** What the host makes of the events of each parameter: every gesture that begins ends,
        none ends without beginning, and the last value sent. */
    struct HostView
    {
        // May be called once per take: the state of each parameter carries over, so a gesture may
        // begin in one take and end in a later one.
        void receive (const std::vector<ClapOutgoingQueue::Event>& events)
        {
            for (const auto& e : events)
            {
                auto& p = parameters[e.parameter];

                switch (e.kind)
                {
                    // The key is chosen from the state before this event changes it. A correct
                    // event is counted under "ok", which is erased after the loop, so an empty map
                    // means that no rule was broken.
                    case Kind::gestureBegin: ++problems[p.open ? "a begin inside a gesture" : "ok"]; p.open = true; ++p.gestures; break;
                    case Kind::gestureEnd:   ++problems[p.open ? "ok" : "an end outside a gesture"]; p.open = false; break;
                    case Kind::value:        p.value = e.value; break;
                }
            }

            problems.erase ("ok");
        }

        // The tests push no negative value, so -1 shows that no value arrived for the parameter.
        struct Parameter { bool open = false; int gestures = 0; double value = -1.0; };
        std::map<std::uint32_t, Parameter> parameters;
        std::map<std::string, int> problems;
    };
}

TEST (ClapOutgoingQueue, WithRoomEveryEventGoesOutInOrder)
{
    ClapOutgoingQueue queue;
    // Parameter 3 gets two values in a row inside its gesture. Both must come out, since values
    // may be merged only when room runs out.
    const std::vector<ClapOutgoingQueue::Event> pushed {
        { Kind::gestureBegin, 3, 0.0 }, { Kind::value, 3, 0.25 }, { Kind::value, 3, 0.5 }, { Kind::value, 7, 1.0 },
        { Kind::gestureEnd, 3, 0.0 }, { Kind::value, 3, 0.75 },
    };

    for (const auto& e : pushed)
        queue.push (e.kind, e.parameter, e.value);

    const auto taken = takeAll (queue);
    // Stops here on a wrong count, as the loop below indexes both lists by the same position.
    ASSERT_EQ (taken.size(), pushed.size());

    for (size_t i = 0; i < pushed.size(); ++i)
    {
        EXPECT_EQ (taken[i].kind, pushed[i].kind) << i;
        EXPECT_EQ (taken[i].parameter, pushed[i].parameter) << i;
        EXPECT_EQ (taken[i].value, pushed[i].value) << i;
    }

    EXPECT_TRUE (takeAll (queue).empty()) << "taken events are gone";
}

// Nothing is taken until a case has pushed all its events, so the queue has to cope without a
// reader. Gestures may be lost or merged here, but what comes out must be well formed and carry
// the last value of each parameter.
TEST (ClapOutgoingQueue, AFullQueueCoalescesValuesAndKeepsEveryGestureWhole)
{
    struct Case { const char* what; int parameters; int gestures; int valuesPerGesture; };
    // The first case alone pushes 3000 x (begin + 20 values + end + 1 stray value) = 69000 events.
    const Case cases[] {
        { "dragging one knob for long", 1, 3000, 20 },
        { "many knobs, many values", 32, 2000, 10 },
        { "clicks without values", 32, 5000, 0 },
        { "values alone", 32, 0, 0 },
    };

    for (const auto& c : cases)
    {
        ClapOutgoingQueue queue;
        std::map<std::uint32_t, double> lastValue;
        // The fixed seed gives the same sequence on every run.
        juce::Random random (7);

        for (int g = 0; g < c.gestures; ++g)
        {
            const auto parameter = (std::uint32_t) random.nextInt (c.parameters);
            queue.push (Kind::gestureBegin, parameter);

            // The assignment inside the call records the value as the one the host must end up
            // with.
            for (int v = 0; v < c.valuesPerGesture; ++v)
                queue.push (Kind::value, parameter, lastValue[parameter] = random.nextDouble());

            queue.push (Kind::gestureEnd, parameter);

            // Values from elsewhere (automation read back, a preset) in between.
            const auto other = (std::uint32_t) random.nextInt (c.parameters);
            queue.push (Kind::value, other, lastValue[other] = random.nextDouble());
        }

        // Runs only for the case without gestures, which would otherwise push nothing.
        for (int v = 0; v < (c.gestures == 0 ? 5000 : 0); ++v)
        {
            const auto parameter = (std::uint32_t) random.nextInt (c.parameters);
            queue.push (Kind::value, parameter, lastValue[parameter] = random.nextDouble());
        }

        HostView host;
        host.receive (takeAll (queue));

        EXPECT_TRUE (host.problems.empty()) << c.what << ": " << (host.problems.empty() ? "" : host.problems.begin()->first);

        for (const auto& [parameter, value] : lastValue)
        {
            EXPECT_FALSE (host.parameters[parameter].open) << c.what << ": parameter " << parameter << " left in a gesture";
            // Exact comparison is right here: the value is passed along, not computed.
            EXPECT_EQ (host.parameters[parameter].value, value) << c.what << ": parameter " << parameter << " lost its last value";

            // Values may coalesce, but at least one gesture of each parameter has to survive.
            if (c.gestures > 0)
            {
                EXPECT_GT (host.parameters[parameter].gestures, 0) << c.what << ": parameter " << parameter;
            }
        }
    }
}

TEST (ClapOutgoingQueue, AGestureCutOffByAFullQueueStillEnds)
{
    // The queue fills up inside a gesture: its end must still arrive, after the values.
    ClapOutgoingQueue queue;
    queue.push (Kind::gestureBegin, 0);

    // The values go round parameters 0 to 39, so the queue holds values of many parameters when
    // the end of the gesture on 0 arrives.
    for (int v = 0; v < 5000; ++v)
        queue.push (Kind::value, (std::uint32_t) (v % 40), v / 5000.0);

    queue.push (Kind::gestureEnd, 0);

    const auto taken = takeAll (queue);
    // A full queue hands over exactly its capacity, with the late end included in that count.
    ASSERT_EQ (taken.size(), (size_t) ClapOutgoingQueue::capacity);
    EXPECT_EQ (taken.front().kind, Kind::gestureBegin);
    EXPECT_EQ (taken.back().kind, Kind::gestureEnd);
    EXPECT_EQ (taken.back().parameter, 0u);

    HostView host;
    host.receive (taken);

    // 5000 pushes are 125 rounds of 40, so the last round has v from 4960 to 4999. Parameter 7
    // must end at 4967 / 5000 = 0.9934.
    for (std::uint32_t parameter = 0; parameter < 40; ++parameter)
        EXPECT_EQ (host.parameters[parameter].value, (4960 + parameter) / 5000.0) << parameter;
}

TEST (ClapOutgoingQueue, ThreadsPushingWhileTheHostTakesLoseNothingThatMatters)
{
    ClapOutgoingQueue queue;
    std::atomic<bool> done { false };
    HostView host;

    // Until it is joined, this thread alone uses host, which has no lock of its own.
    std::thread reader ([&]
    {
        while (! done.load())
            host.receive (takeAll (queue));

        // Picks up events pushed between the last take in the loop and the moment done was set.
        host.receive (takeAll (queue));
    });

    std::vector<std::thread> writers;

    for (std::uint32_t w = 0; w < 2; ++w)
        writers.emplace_back ([&queue, w]
        {
            for (int g = 0; g < 20000; ++g)
            {
                // Writer 0 uses parameters 0 to 15 and writer 1 uses 16 to 31. With no parameter
                // shared, the threads cannot interleave their begins and ends within one gesture.
                const auto parameter = w * 16 + (std::uint32_t) (g % 16);
                queue.push (Kind::gestureBegin, parameter);
                queue.push (Kind::value, parameter, (double) g);
                queue.push (Kind::gestureEnd, parameter);
            }
        });

    for (auto& w : writers)
        w.join();

    // Set only after both writers have finished, so the reader's final take finds everything still
    // queued.
    done = true;
    reader.join();

    EXPECT_TRUE (host.problems.empty()) << (host.problems.empty() ? "" : host.problems.begin()->first);

    for (std::uint32_t parameter = 0; parameter < 32; ++parameter)
    {
        EXPECT_FALSE (host.parameters[parameter].open) << parameter;
        // 20000 steps are 1250 rounds of 16, so the last round starts at 19984. Parameter 21 must
        // end at 19984 + 5 = 19989.
        EXPECT_EQ (host.parameters[parameter].value, (double) (19984 + parameter % 16)) << parameter;
    }
}

TEST (ClapOutgoingQueue, AStateLoadDropsWhatWasQueuedAndLeavesNoGestureOpen)
{
    // Events the host took before the load, events still queued at the load, and events of a
    // drag that goes on after it; then what reaches the host after the load.
    using Events = std::vector<ClapOutgoingQueue::Event>;
    constexpr std::uint32_t cutoff = 25;

    Events presetPicked;

    // Thirty complete gestures and two bare values, 92 events in all, none of which may reach the
    // host after the load.
    for (std::uint32_t p = 0; p < 30; ++p)
        presetPicked.insert (presetPicked.end(), { { Kind::gestureBegin, p, 0.0 }, { Kind::value, p, 0.5 }, { Kind::gestureEnd, p, 0.0 } });

    presetPicked.insert (presetPicked.end(), { { Kind::value, 30, 0.71 }, { Kind::value, 31, 0.0 } });

    struct Case { const char* what; Events sent, queued, after, expected; };
    // Queued values go in every case. A gesture with both its begin and its end queued vanishes
    // whole. An end whose begin was already taken stays, or the host would keep the gesture open;
    // a begin whose end is still to come stays too. With three knobs, the end of 3 and the begin
    // of 8 remain, while 7 disappears.
    const Case cases[] {
        { "a whole knob drag", {}, { { Kind::gestureBegin, cutoff, 0 }, { Kind::value, cutoff, 0.25 }, { Kind::gestureEnd, cutoff, 0 } }, {}, {} },
        { "a preset picked in the window", {}, presetPicked, {}, {} },
        { "values alone", {}, { { Kind::value, 3, 0.1 }, { Kind::value, 7, 0.2 }, { Kind::value, 3, 0.3 } }, {}, {} },
        { "a drag whose begin went out",
          { { Kind::gestureBegin, cutoff, 0 }, { Kind::value, cutoff, 0.3 } },
          { { Kind::value, cutoff, 0.25 }, { Kind::gestureEnd, cutoff, 0 } }, {},
          { { Kind::gestureEnd, cutoff, 0 } } },
        { "a drag that goes on after the load", {},
          { { Kind::gestureBegin, cutoff, 0 }, { Kind::value, cutoff, 0.25 } },
          { { Kind::value, cutoff, 0.4 }, { Kind::gestureEnd, cutoff, 0 } },
          { { Kind::gestureBegin, cutoff, 0 }, { Kind::value, cutoff, 0.4 }, { Kind::gestureEnd, cutoff, 0 } } },
        { "one drag ends and the next begins",
          { { Kind::gestureBegin, cutoff, 0 } },
          { { Kind::value, cutoff, 0.2 }, { Kind::gestureEnd, cutoff, 0 }, { Kind::gestureBegin, cutoff, 0 }, { Kind::value, cutoff, 0.3 } },
          { { Kind::gestureEnd, cutoff, 0 } },
          { { Kind::gestureEnd, cutoff, 0 }, { Kind::gestureBegin, cutoff, 0 }, { Kind::gestureEnd, cutoff, 0 } } },
        { "three knobs at once",
          { { Kind::gestureBegin, 3, 0 } },
          { { Kind::value, 3, 0.1 }, { Kind::gestureBegin, 7, 0 }, { Kind::value, 7, 0.2 }, { Kind::gestureEnd, 7, 0 },
            { Kind::gestureEnd, 3, 0 }, { Kind::gestureBegin, 8, 0 } },
          { { Kind::value, 8, 0.9 }, { Kind::gestureEnd, 8, 0 } },
          { { Kind::gestureEnd, 3, 0 }, { Kind::gestureBegin, 8, 0 }, { Kind::value, 8, 0.9 }, { Kind::gestureEnd, 8, 0 } } },
    };

    auto pushAll = [] (ClapOutgoingQueue& queue, const Events& events)
    {
        for (const auto& e : events)
            queue.push (e.kind, e.parameter, e.value);
    };

    for (const auto& c : cases)
    {
        ClapOutgoingQueue queue;
        HostView host;

        pushAll (queue, c.sent);
        // Taking here puts these events out of reach of the discard, as if the host had already
        // seen them.
        host.receive (takeAll (queue));

        pushAll (queue, c.queued);
        // Must come between the two pushes: events pushed after it, values included, are expected
        // to arrive.
        queue.discardValues();
        pushAll (queue, c.after);

        const auto out = takeAll (queue);
        // The same view has seen the events sent earlier, so an end that comes out now is matched
        // with a begin from before the load.
        host.receive (out);

        ASSERT_EQ (out.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ (out[i].kind, c.expected[i].kind) << c.what << ", event " << i;
            EXPECT_EQ (out[i].parameter, c.expected[i].parameter) << c.what << ", event " << i;
            EXPECT_EQ (out[i].value, c.expected[i].value) << c.what << ", event " << i;
        }

        EXPECT_TRUE (host.problems.empty()) << c.what << ": " << (host.problems.empty() ? "" : host.problems.begin()->first);

        for (const auto& [parameter, state] : host.parameters)
            EXPECT_FALSE (state.open) << c.what << ": parameter " << parameter << " left in a gesture";
    }
}

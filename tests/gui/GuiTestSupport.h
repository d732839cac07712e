#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qx41test
{
    /** Runs the message loop for a while, so asynchronous messages, timers and repaints happen. */
    inline void pumpMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Runs the message loop until the condition holds or the time is up; true when it held.
        The default deadline is generous: test machines run many suites at once. */
    inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pumpMessages (5);
        }

        return true;
    }

    /** Runs the message loop until every message posted before the call has been delivered
        (they arrive in the order they were posted); true unless the deadline passed. A sync
        point after which a message that was never posted can be said not to have come. */
    inline bool deliverPostedMessages (int timeoutMilliseconds = 10000)
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return pumpUntil ([delivered] { return *delivered; }, timeoutMilliseconds);
    }
}

#include "ClapOutgoingQueue.h"

#include <algorithm>

namespace qx41::clapformat
{

void ClapOutgoingQueue::push (Kind kind, std::uint32_t parameter, double value) noexcept
{
    const Event event { kind, parameter, value };
    const juce::SpinLock::ScopedLockType sl (lock);

    if (count == capacity && ! makeRoomFor (event))
        return;

    events[(size_t) count++] = event;
}

int ClapOutgoingQueue::takeAll (std::array<Event, (size_t) capacity>& out) noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (! sl.isLocked())
        return 0;

    const auto taken = count;
    std::copy_n (events.begin(), taken, out.begin());
    count = 0;
    return taken;
}

void ClapOutgoingQueue::discardValues() noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // Oldest first: a gesture whose begin and end are both queued turns into values, which
    // go with the rest. (A parameter id past the capacity keeps its gestures whole.)
    nextGestureEvent.fill (-1);

    for (int i = 0; i < count; ++i)
    {
        auto& e = events[(size_t) i];

        if (e.kind == Kind::value || e.parameter >= (std::uint32_t) capacity)
            continue;

        auto& openBegin = nextGestureEvent[e.parameter];

        if (e.kind == Kind::gestureBegin)
        {
            openBegin = i;
        }
        else if (openBegin >= 0)
        {
            events[(size_t) openBegin].kind = Kind::value;
            e.kind = Kind::value;
            openBegin = -1;
        }
    }

    count = (int) (std::remove_if (events.begin(), events.begin() + count,
                                   [] (const Event& e) { return e.kind == Kind::value; })
                   - events.begin());
}

bool ClapOutgoingQueue::makeRoomFor (const Event& event) noexcept
{
    // The newest value of a parameter replaces its latest queued one.
    if (event.kind == Kind::value)
    {
        for (int i = count; --i >= 0;)
        {
            if (events[(size_t) i].kind == Kind::value && events[(size_t) i].parameter == event.parameter)
            {
                removeAt (i);
                return true;
            }
        }
    }

    // From the newest event back: the oldest value that a later value of its parameter made
    // stale, and the oldest gesture end whose parameter's next gesture event is a begin.
    laterValueSeen.fill (false);
    nextGestureEvent.fill (-1);
    int stale = -1, mergedEnd = -1, mergedBegin = -1;

    for (int i = count; --i >= 0;)
    {
        const auto& e = events[(size_t) i];

        if (e.parameter >= (std::uint32_t) capacity)
            continue;

        if (e.kind == Kind::value)
        {
            if (laterValueSeen[e.parameter])
                stale = i;

            laterValueSeen[e.parameter] = true;
            continue;
        }

        const auto next = nextGestureEvent[e.parameter];

        if (e.kind == Kind::gestureEnd && next >= 0 && events[(size_t) next].kind == Kind::gestureBegin)
        {
            mergedEnd = i;
            mergedBegin = next;
        }

        nextGestureEvent[e.parameter] = i;
    }

    if (stale >= 0)
    {
        removeAt (stale);
        return true;
    }

    if (mergedEnd >= 0)
    {
        removeAt (mergedBegin);   // the later one first, so the earlier index still holds
        removeAt (mergedEnd);
        return true;
    }

    // Only with more parameters than a third of the capacity can nothing give way.
    return false;
}

void ClapOutgoingQueue::removeAt (int index) noexcept
{
    std::copy (events.begin() + index + 1, events.begin() + count, events.begin() + index);
    --count;
}

} // namespace qx41::clapformat

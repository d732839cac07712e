#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace qx41::clapformat
{

/** The parameter events that the plug-in sends to the host: value changes and gesture begins
    and ends, queued by any thread but the sending one and sent, in order, by the thread in
    process() or flush().

    A host that neither processes nor flushes for a while fills the queue. Then a new value
    of a parameter replaces its older queued value (or, failing that, the oldest value that a
    later value of its parameter has made stale), and a begin or end always gets in: if no
    value can give way, the end and begin of two successive gestures of one parameter are
    merged, so that no gesture is ever left open or closed twice. Coalescing considers
    parameter ids below the capacity. */
class ClapOutgoingQueue
{
public:
    enum class Kind : std::uint8_t { value, gestureBegin, gestureEnd };

    struct Event
    {
        Kind kind = Kind::value;
        std::uint32_t parameter = 0;
        double value = 0.0;
    };

    static constexpr int capacity = 1024;

    /** Queues an event; never allocates. */
    void push (Kind kind, std::uint32_t parameter, double value = 0.0) noexcept;

    /** Moves every queued event, oldest first, into `out` and returns how many there were.
        Never waits: while another thread is pushing, it takes nothing (the events go out with
        the next call). For the sending thread only. */
    int takeAll (std::array<Event, (size_t) capacity>& out) noexcept;

    /** Drops the queued values, and the gestures that begin and end within the queue; keeps
        the end of a gesture whose begin went out already and the begin of one whose end is
        still to come. After a state load: what was queued no longer holds, and the host is
        left with no gesture open and none ended that it never saw begin. */
    void discardValues() noexcept;

private:
    bool makeRoomFor (const Event& event) noexcept;
    void removeAt (int index) noexcept;

    juce::SpinLock lock;

    // Under the lock: the queue, and per parameter (ids below the capacity) what a scan of
    // the queue has met so far (makeRoomFor() and discardValues()).
    std::array<Event, (size_t) capacity> events {};
    int count = 0;
    std::array<bool, (size_t) capacity> laterValueSeen {};
    std::array<int, (size_t) capacity> nextGestureEvent {};
};

} // namespace qx41::clapformat

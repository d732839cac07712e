#pragma once

#include <atomic>

namespace qx41test
{
    /** Counts heap allocations made by this thread while an instance is alive. */
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter();
        ~ScopedAllocationCounter();

        long getCount() const noexcept;

    private:
        long startCount;
    };
}

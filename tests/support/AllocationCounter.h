#pragma once

#include <atomic>

namespace qx41test
{
    /** Counts the heap calls this thread makes while an instance is alive: every allocation
        and release, through operator new and delete or the C allocator. */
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

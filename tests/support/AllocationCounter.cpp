// Counts the heap calls of the test executable's threads, so that a test can tell whether
// code allocated or freed: operator new and delete and the C allocator (malloc, calloc,
// realloc, free and the aligned forms). JUCE's MidiBuffer, Array and AudioBuffer use the C
// allocator directly. Counting is per thread and only while a counter is in scope.
//
// Plain builds replace the C allocator by forwarding functions to glibc's own (glibc supports
// replacing malloc by symbol interposition, its internal calls included) and operator new by
// functions over it. Sanitizer builds keep the sanitizer's allocator and count through its
// allocation hooks, which see every allocation, operator new included.
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define QX41_COUNT_THROUGH_SANITIZER_HOOKS 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define QX41_COUNT_THROUGH_SANITIZER_HOOKS 1
 #endif
#endif

namespace
{
    thread_local long heapCalls = 0;
    thread_local int activeCounters = 0;

    void countHeapCall() noexcept
    {
        if (activeCounters > 0)
            ++heapCalls;
    }
}

#if QX41_COUNT_THROUGH_SANITIZER_HOOKS

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                           void (*) (const volatile void*));

namespace
{
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (
        [] (const volatile void*, std::size_t) { countHeapCall(); },
        [] (const volatile void*) { countHeapCall(); });
}

#else

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);

    void* malloc (std::size_t size) noexcept                     { countHeapCall(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) noexcept  { countHeapCall(); return __libc_calloc (count, size); }
    void* realloc (void* p, std::size_t size) noexcept           { countHeapCall(); return __libc_realloc (p, size); }
    void* memalign (std::size_t align, std::size_t size) noexcept { countHeapCall(); return __libc_memalign (align, size); }
    void* aligned_alloc (std::size_t align, std::size_t size) noexcept { countHeapCall(); return __libc_memalign (align, size); }
    void* valloc (std::size_t size) noexcept                     { countHeapCall(); return __libc_valloc (size); }
    void* pvalloc (std::size_t size) noexcept                    { countHeapCall(); return __libc_pvalloc (size); }

    void free (void* p) noexcept
    {
        if (p != nullptr)
            countHeapCall();

        __libc_free (p);
    }

    int posix_memalign (void** result, std::size_t align, std::size_t size) noexcept
    {
        countHeapCall();

        if (align == 0 || align % sizeof (void*) != 0 || (align & (align - 1)) != 0)
            return EINVAL;

        auto* p = __libc_memalign (align, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

namespace
{
    void* allocate (std::size_t size)
    {
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        const auto align = (std::size_t) alignment;
        const auto rounded = (size + align - 1) / align * align;

        if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                   { return allocate (size); }
void* operator new[] (std::size_t size)                                 { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)               { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)             { return allocateAligned (size, a); }
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept               { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#endif

namespace qx41test
{
    ScopedAllocationCounter::ScopedAllocationCounter() : startCount (heapCalls)   { ++activeCounters; }
    ScopedAllocationCounter::~ScopedAllocationCounter()                           { --activeCounters; }
    long ScopedAllocationCounter::getCount() const noexcept                       { return heapCalls - startCount; }
}

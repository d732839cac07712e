#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qx41test
{
    /** Renders block after block on a thread of its own, as a host's audio thread does, while
        the test works on its own thread; stops when destroyed. */
    class RenderingThread
    {
    public:
        using Clock = std::chrono::steady_clock;

        explicit RenderingThread (std::function<void()> renderOneBlock)
            : render (std::move (renderOneBlock)),
              thread ([this]
              {
                  while (rendering.load())
                  {
                      render();
                      blocks.fetch_add (1);
                  }
              })
        {}

        ~RenderingThread()     { stop(); }

        /** Waits until `count` more blocks have been rendered; false when the deadline passes
            first. */
        bool waitForBlocks (int count, Clock::time_point deadline) const
        {
            const auto target = blocks.load() + count;

            while (blocks.load() < target)
            {
                if (Clock::now() > deadline)
                    return false;

                std::this_thread::yield();
            }

            return true;
        }

        void stop()
        {
            rendering = false;

            if (thread.joinable())
                thread.join();
        }

    private:
        std::function<void()> render;
        std::atomic<bool> rendering { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

// Creating and destroying instances leaves no thread running behind.
#include "ModuleTestSupport.h"

namespace qx41::moduletest
{
    namespace
    {
        /** Loads the module, creates, plays and destroys an instance, and unloads it. */
        testing::AssertionResult loadPlayAndUnload (PluginFormat format, int instances)
        {
            HeadlessHost host;

            if (const auto r = host.loadModule (moduleFile (format), format); r.failed())
                return testing::AssertionFailure() << "load: " << r.getErrorMessage();

            for (int i = 0; i < instances; ++i)
            {
                if (const auto r = host.createInstance(); r.failed())
                    return testing::AssertionFailure() << "create: " << r.getErrorMessage();

                if (const auto r = host.prepare (48000.0, 512, 2); r.failed())
                    return testing::AssertionFailure() << "prepare: " << r.getErrorMessage();

                host.setTransport ({ 120.0, 0.0, true });
                juce::AudioBuffer<float> out;

                if (const auto r = host.render ({ 9600, 512, {}, oneNotePerDrum (0, 1000) }, out); r.failed())
                    return testing::AssertionFailure() << "render: " << r.getErrorMessage();

                host.destroyInstance();
            }

            return testing::AssertionSuccess();
        }

        /** Threads end when they are joined; give a thread that is being stopped time to go. */
        int threadsAfterSettling (int expected)
        {
            HeadlessHost::pumpUntil ([expected] { return countThreads() <= expected; });
            return countThreads();
        }
    }

    class ModuleThreads : public testing::TestWithParam<PluginFormat>
    {
    protected:
        void SetUp() override
        {
            if (const auto why = whyNotHostable (GetParam()); ! why.empty())
                GTEST_SKIP() << why;

            // Nothing else of the process may hold a module while threads are counted.
            SharedModules::clear();
        }
    };

    TEST_P (ModuleThreads, NoThreadOutlivesTheInstancesOrTheModule)
    {
        // The first cycle may start threads that a process keeps once (JUCE's shared timer
        // thread, which VST3 hosting starts); measure after it.
        ASSERT_TRUE (loadPlayAndUnload (GetParam(), 1));
        HeadlessHost::pumpMessages();
        const auto baseline = countThreads();
        const auto baselineNames = threadNames();

        ASSERT_TRUE (loadPlayAndUnload (GetParam(), 3));

        const auto after = threadsAfterSettling (baseline);
        EXPECT_EQ (after, baseline) << "before: " << joined (baselineNames) << "\nafter: " << joined (threadNames());
    }

    TEST_P (ModuleThreads, NoThreadOutlivesAnInstanceOfALoadedModule)
    {
        ASSERT_TRUE (loadPlayAndUnload (GetParam(), 1));

        HeadlessHost host;
        ASSERT_TRUE (host.loadModule (moduleFile (GetParam()), GetParam()).wasOk());

        // One instance first, for anything the loaded module keeps for its lifetime.
        ASSERT_TRUE (host.createInstance().wasOk());
        host.destroyInstance();

        HeadlessHost::pumpMessages();
        const auto baseline = countThreads();
        const auto baselineNames = threadNames();

        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE ("instance " + std::to_string (i + 1));
            ASSERT_TRUE (host.createInstance().wasOk());
            ASSERT_TRUE (host.prepare (44100.0, 256, 2).wasOk());
            host.setTransport ({ 120.0, 0.0, true });
            juce::AudioBuffer<float> out;
            ASSERT_TRUE (host.render ({ 4410, 256, {}, oneNotePerDrum (0, 500) }, out).wasOk());
            host.release();
            host.destroyInstance();

            const auto after = threadsAfterSettling (baseline);
            EXPECT_EQ (after, baseline) << "before: " << joined (baselineNames) << "\nafter: " << joined (threadNames());
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleThreads, testing::ValuesIn (allFormats()), FormatNamer());
}

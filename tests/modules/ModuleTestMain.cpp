// Entry point of the module tests. Before anything else the process gets a fresh temporary
// home folder (HOME and the XDG folders), because a plug-in instance reads and creates its
// settings folders under the documents folder.
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    std::string makeTemporaryHome()
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/qx41-module-home-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();

        const auto home = std::filesystem::path (pattern);
        std::filesystem::create_directories (home / ".config");
        std::filesystem::create_directories (home / ".local/share");

        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");
        return pattern;
    }

    /** JUCE's hosting code logs every module it loads; the test output does without. */
    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();

    testing::InitGoogleTest (&argc, argv);

    int result = 0;

    {
        // Keeps JUCE (and the message thread, which is this thread) alive across the tests.
        const juce::ScopedJuceInitialiser_GUI juce;
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        result = RUN_ALL_TESTS();

        // Every suite unloads its modules when it ends; this covers an interrupted run.
        qx41::moduletest::SharedModules::clear();
        juce::Logger::setCurrentLogger (nullptr);
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}

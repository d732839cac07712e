// Entry point of the module tests. Before anything else the process gets a fresh temporary
// home folder (HOME and the XDG folders), because a plug-in instance reads and creates its
// settings folders under the documents folder.
#include "ModuleTestSupport.h"
#include "XDisplay.h"
#include "TemporaryFiles.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
    /** JUCE's hosting code logs every module it loads; the test output does without. */
    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

int main (int argc, char** argv)
{
    const auto home = qx41test::pointHomeAtNewFolder ("qx41-module-home-");
    home.getChildFile (".config").createDirectory();
    home.getChildFile (".local/share").createDirectory();

    testing::InitGoogleTest (&argc, argv);

    // Tests that open plug-in windows read them back from the display: each such process gets
    // a display of its own, so windows of tests running at the same time never cover them.
    const auto opensWindows = testing::GTEST_FLAG (filter).find ("Editor") != std::string::npos
                           || testing::GTEST_FLAG (filter) == "*";
    std::unique_ptr<qx41::host::PrivateXServer> display;

    if (opensWindows)
        display = std::make_unique<qx41::host::PrivateXServer> (2560, 1600);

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

    home.deleteRecursively();
    return result;
}

// Test entry point: every test process runs with HOME (and the XDG folders) in a fresh
// temporary folder, so nothing touches the real user folders.
#include "PluginNotifications.h"
#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto home = qx41test::useTemporaryHome();
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;

        // Every processor a test builds starts its news feed: on a closed local port it fails
        // at once and nothing leaves the machine. Tests of the feed set their own address.
        const marlith::PluginNotifications::ScopedServiceAddress offline ("http://127.0.0.1:9/");
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}

// Test entry point: every test process runs with HOME (and the XDG folders) in a fresh
// temporary folder, so nothing touches the real user folders.
#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    qx41test::useTemporaryHome();
    const juce::ScopedJuceInitialiser_GUI juce;

    return RUN_ALL_TESTS();
}

// What a host learns about the plug-in before playing it: name, buses and layouts.
#include "ModuleTestSupport.h"

namespace qx41::moduletest
{
    using ModuleIdentity = FormatTest;

    TEST_P (ModuleIdentity, IsAnInstrumentNamedQx41WithoutInputsAndWithStereoOutput)
    {
        EXPECT_EQ (host->getName(), "QX-41");
        EXPECT_EQ (host->getPluginTypes()[0]->manufacturerName, "Veldrimark");

        // A VST2 host names the plug-in after its file and asks the plug-in for the effect name.
        const auto& type = *host->getPluginTypes()[0];
        EXPECT_EQ (GetParam() == PluginFormat::vst2 ? type.descriptiveName : type.name, "QX-41");
        EXPECT_TRUE (host->getPluginTypes()[0]->isInstrument);
        EXPECT_TRUE (host->acceptsMidi());

        EXPECT_EQ (host->getInstance()->getBusCount (true), 0) << "an instrument has no input bus";
        EXPECT_EQ (host->getMainInputChannels(), 0);
        EXPECT_EQ (host->getInstance()->getTotalNumInputChannels(), 0);
        EXPECT_EQ (host->getMainOutputChannels(), 2);
        EXPECT_EQ (host->getInstance()->getTotalNumOutputChannels(), 2);
    }

    TEST_P (ModuleIdentity, AcceptsMonoAndStereoOutputAndKeepsTheDefaultLayout)
    {
        EXPECT_TRUE (host->acceptsMonoOutput());
        EXPECT_TRUE (host->acceptsStereoOutput());

        // Asking about layouts leaves the default in place.
        EXPECT_EQ (host->getMainOutputChannels(), 2);
        EXPECT_EQ (host->getMainInputChannels(), 0);

        for (const int channels : { 1, 2, 1 })
        {
            const auto r = host->prepare (48000.0, 512, channels);
            ASSERT_TRUE (r.wasOk()) << channels << " output channels: " << r.getErrorMessage();
            EXPECT_EQ (host->getMainOutputChannels(), channels);
            EXPECT_EQ (host->getMainInputChannels(), 0);
        }
    }

    TEST_P (ModuleIdentity, ListsOneProgramNamedInit)
    {
        if (GetParam() == PluginFormat::clap)
            GTEST_SKIP() << "CLAP has no program lists";

        EXPECT_EQ (host->getProgramNames(), std::vector<juce::String> { "Init" });
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleIdentity, testing::ValuesIn (allFormats()), FormatNamer());
}

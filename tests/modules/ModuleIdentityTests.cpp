// What a host learns about the plug-in before playing it: name, buses and layouts.
#include "ModuleTestSupport.h"

#include "ClapPluginInstance.h"

#include <set>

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

   #ifdef QX41_TEST_CLAP_MODULE
    class ClapModule : public ModuleTest<PluginFormat>
    {
    protected:
        PluginFormat format() const override    { return PluginFormat::clap; }
    };

    // Hosts read these texts without checking for null; some crash on one.
    TEST_F (ClapModule, HandsTheHostNoNullText)
    {
        auto* instance = dynamic_cast<host::ClapPluginInstance*> (host->getInstance());
        ASSERT_NE (instance, nullptr);

        const auto texts = host::readClapPluginTexts (instance->getClapPlugin());
        std::set<juce::String> places;

        for (const auto& t : texts)
        {
            EXPECT_TRUE (t.text.has_value()) << t.where;
            places.insert (t.where);
        }

        // The walk reached every part: the stereo and mono configurations among them.
        for (const auto* place : { "descriptor.id", "descriptor.url", "descriptor.features[0]", "audio-ports.out[0].port_type",
                                   "audio-ports-config[0].main_input_port_type", "audio-ports-config[1].main_input_port_type",
                                   "audio-ports-config[1].main_output_port_type", "note-ports.in[0].name", "params[0].name",
                                   "params[0].value_to_text(default)", "gui.preferred_api" })
            EXPECT_EQ (places.count (place), 1u) << place;
    }
   #endif
}

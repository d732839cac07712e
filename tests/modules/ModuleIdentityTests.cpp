// What a host learns about the plug-in before playing it: name, buses and layouts.
#include "ModuleTestSupport.h"

#if defined (QX41_TEST_CLAP_MODULE)
 #include "ClapPluginInstance.h"
 #include "../../formats/clap/ClapExtraExtensions.h"

 #include <clap/ext/audio-ports.h>
 #include <clap/plugin.h>
#endif

namespace qx41::moduletest
{
    using ModuleIdentity = FormatTest;

    TEST_P (ModuleIdentity, IsAnInstrumentNamedQx41WithoutInputsAndWithStereoOutput)
    {
        // These checks use the instance as created, before any prepare, since a host decides from
        // this information how to list and connect the plug-in.
        EXPECT_EQ (host->getName(), "QX-41");
        EXPECT_EQ (host->getPluginTypes()[0]->manufacturerName, "Veldrimark");

        // A VST2 host names the plug-in after its file and asks the plug-in for the effect name.
        const auto& type = *host->getPluginTypes()[0];
        EXPECT_EQ (GetParam() == PluginFormat::vst2 ? type.descriptiveName : type.name, "QX-41");
        EXPECT_TRUE (host->getPluginTypes()[0]->isInstrument);
        EXPECT_TRUE (host->acceptsMidi());

        EXPECT_EQ (host->getInstance()->getBusCount (true), 0) << "an instrument has no input bus";
        EXPECT_EQ (host->getMainInputChannels(), 0);
        // The total is checked beside the main bus: equal numbers, 0 in and 2 out, show that no
        // further bus adds channels of its own.
        EXPECT_EQ (host->getInstance()->getTotalNumInputChannels(), 0);
        EXPECT_EQ (host->getMainOutputChannels(), 2);
        EXPECT_EQ (host->getInstance()->getTotalNumOutputChannels(), 2);
    }

    TEST_P (ModuleIdentity, AcceptsMonoAndStereoOutputAndKeepsTheDefaultLayout)
    {
        // These two are questions, asked before any layout is set. The checks after them would
        // catch a query that switches the layout and doesn't switch it back.
        EXPECT_TRUE (host->acceptsMonoOutput());
        EXPECT_TRUE (host->acceptsStereoOutput());

        // Asking about layouts leaves the default in place.
        EXPECT_EQ (host->getMainOutputChannels(), 2);
        EXPECT_EQ (host->getMainInputChannels(), 0);

        // Starting from the stereo default, each step is a real change: to mono, back to stereo,
        // and to mono again. The instance is prepared anew without a release in between.
        for (const int channels : { 1, 2, 1 })
        {
            const auto r = host->prepare (48000.0, 512, channels);
            ASSERT_TRUE (r.wasOk()) << channels << " output channels: " << r.getErrorMessage();
            EXPECT_EQ (host->getMainOutputChannels(), channels);
            EXPECT_EQ (host->getMainInputChannels(), 0);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleIdentity, testing::ValuesIn (allFormats()), FormatNamer());

   #if defined (QX41_TEST_CLAP_MODULE)
    //==============================================================================
    using ModuleClapPorts = FormatTest;

    TEST_P (ModuleClapPorts, AreDescribedWithTextsNeverNull)
    {
        // Hosts copy these texts without checking for null (clap-info aborts on one).
        auto* instance = dynamic_cast<host::ClapPluginInstance*> (host->getInstance());
        // The following calls go straight to the plug-in's C interface, which needs the CLAP
        // instance type itself; the cast gives null for any other.
        ASSERT_NE (instance, nullptr);
        const auto* plugin = instance->getClapPlugin();

        const auto* ports = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
        // A CLAP plug-in answers null for an extension it doesn't offer, so this has to hold
        // before the function pointers are used.
        ASSERT_NE (ports, nullptr);

        for (const bool isInput : { false, true })
        {
            for (uint32_t i = 0; i < ports->count (plugin, isInput); ++i)
            {
                // Cleared first, so that a text the plug-in leaves unset reads as null and fails
                // the check instead of holding a stray pointer.
                clap_audio_port_info_t info {};
                ASSERT_TRUE (ports->get (plugin, i, isInput, &info));
                EXPECT_NE (info.port_type, nullptr) << (isInput ? "input " : "output ") << i;
            }
        }

        const auto* configs = static_cast<const clap_plugin_audio_ports_config_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
        ASSERT_NE (configs, nullptr);
        // Without at least one configuration the loop below would pass having checked nothing.
        ASSERT_GT (configs->count (plugin), 0u);

        for (uint32_t i = 0; i < configs->count (plugin); ++i)
        {
            clap_audio_ports_config_t config {};
            ASSERT_TRUE (configs->get (plugin, i, &config));
            // The input text is required as well, even though the instrument has no input: a host
            // may read the field regardless.
            EXPECT_NE (config.main_input_port_type, nullptr) << "configuration " << i;
            EXPECT_NE (config.main_output_port_type, nullptr) << "configuration " << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Clap, ModuleClapPorts, testing::Values (PluginFormat::clap), FormatNamer());
   #endif
}

/*
 * Gives the host its way into the module: entryInit() and entryDeinit() take and give back one use
 * of the JUCE runtime, and getFactory() hands out a static factory that offers a single plug-in.
 */
#include "ClapPluginAdapter.h"

#include <cstring>

// The module's entry point and its one plug-in factory.

namespace
{
    using qx41::clapformat::PluginAdapter;

    bool entryInit (const char* /*pluginPath*/)
    {
        return qx41::clapformat::Runtime::acquire();
    }

    void entryDeinit()
    {
        qx41::clapformat::Runtime::release();
    }

    uint32_t getPluginCount (const clap_plugin_factory_t*)
    {
        return 1;
    }

    const clap_plugin_descriptor_t* getPluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
    {
        return index == 0 ? &PluginAdapter::descriptor : nullptr;
    }

    const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
    {
        // The id must match the descriptor's exactly, since it is the one plug-in offered.
        if (pluginId == nullptr || std::strcmp (pluginId, PluginAdapter::descriptor.id) != 0)
            return nullptr;

        // Null too when entryInit() has not run, because create() refuses to build a processor
        // without JUCE.
        return PluginAdapter::create (host);
    }

    const clap_plugin_factory_t pluginFactory { getPluginCount, getPluginDescriptor, createPlugin };

    const void* getFactory (const char* factoryId)
    {
        if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
            return &pluginFactory;

        return nullptr;
    }
}

extern "C" const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, entryInit, entryDeinit, getFactory };

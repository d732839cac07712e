#pragma once

#include <cstdint>

/** How each plug-in module identifies itself to its hosts. The VST3, VST2 and CLAP values
    reach the format adapters through the build settings; the AAX values are kept here as
    data because the AAX module is not built on this platform. */
namespace ModuleIdentity
{
    constexpr const char* productName = "QX-41";
    constexpr const char* vendorName = "Veldrimark";
    constexpr const char* versionString = "1.6.2";
    constexpr int versionCode = 0x010602;   // 67074

    constexpr std::uint32_t fourCharCode (const char (&code)[5])
    {
        return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
             | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
    }

    constexpr std::uint32_t manufacturerCode = fourCharCode ("Vlmk");
    constexpr std::uint32_t pluginCode = fourCharCode ("QX41");
    constexpr std::uint32_t vst2UniqueId = pluginCode;

    constexpr const char* vst3SubCategories = "Instrument|Synth";
    constexpr const char* clapId = "com.Veldrimark.QX41";

    namespace aax
    {
        constexpr const char* effectId = "com.Veldrimark.QX41";
        constexpr const char* manufacturerName = "Veldrimark";
        constexpr const char* packageName = "QX-41";
        constexpr int version = versionCode;
        constexpr const char* category = "SWGenerators";
        constexpr std::uint32_t manufacturerCode = ModuleIdentity::manufacturerCode;
        constexpr std::uint32_t productCode = pluginCode;
        constexpr std::uint32_t nativeIdBase = fourCharCode ("jcaa");
        constexpr std::uint32_t audioSuiteIdBase = fourCharCode ("jyaa");
        constexpr const char* midiInputNodeName = "QX-41";
        constexpr const char* midiOutputNodeName = "QX-41 Out";   // declared, never fed
    }

    static_assert (versionCode == 67074);
}

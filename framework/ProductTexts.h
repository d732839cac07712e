#pragma once

#include "ScrambledText.h"

/** The product's constant texts that are stored scrambled. */
namespace ProductTexts
{
    inline constexpr ScrambledText outputBusName { "Output" };
    inline constexpr ScrambledText initialPresetText { "Init" };
    inline constexpr ScrambledText notificationsProductName { "QX-41" };

    // The loading overlay's caption (seven characters: the overlay's layout is made for it).
    inline constexpr ScrambledText loadingCaption { "Loading" };

    // Between the data root and the product name: the product's own preset folder.
    inline constexpr ScrambledText productDataSegment { "/Presets/" };

    // Hex dump of "<?xml": every file written with JUCE's default XML header starts with it.
    inline constexpr ScrambledText presetSignature { "3c3f786d6c" };

    // The options menu: its items, and the company-wide keys of its three switches.
    inline constexpr ScrambledText clipboardMenu { "Clipboard Options" };
    inline constexpr ScrambledText copyToClipboard { "Copy to Clipboard" };
    inline constexpr ScrambledText pasteFromClipboard { "Paste from Clipboard" };
    inline constexpr ScrambledText notificationsItem { "Notifications" };
    inline constexpr ScrambledText leftHandedItem { "Left-Handed Mouse" };
    inline constexpr ScrambledText accelerationItem { "GUI Acceleration" };
    inline constexpr ScrambledText toneMenu { "Brightness/Contrast" };
    inline constexpr ScrambledText brightnessMenu { "Brightness" };
    inline constexpr ScrambledText contrastMenu { "Contrast" };
    inline constexpr ScrambledText windowSizeMenu { "Window Size" };
    inline constexpr ScrambledText smallSize { "Small" };
    inline constexpr ScrambledText standardSize { "Standard" };
    inline constexpr ScrambledText bigSize { "Big" };
    inline constexpr ScrambledText websiteItem { "Visit Website" };
    inline constexpr ScrambledText aboutItem { "About" };
    inline constexpr ScrambledText websiteAddress { "https://www.veldrimark.example/products/qx-41/manual" };
    inline constexpr ScrambledText notificationsKey { "VK-pn1" };
    inline constexpr ScrambledText leftHandedKey { "VK-LHMouse" };
    inline constexpr ScrambledText accelerationKey { "VK-AccelerateGUI" };

    inline constexpr const char* productDisplayName = "QX-41";
    inline constexpr const char* companyDisplayName = "Veldrimark";
}

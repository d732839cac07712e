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

    inline constexpr const char* productDisplayName = "QX-41";
    inline constexpr const char* companyDisplayName = "Veldrimark";
}

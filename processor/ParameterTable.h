/*
 * Fixes the order in which parameters are numbered, along with their names and starting values,
 * and lists the drums' key stems in the same drum order.
 */
#pragma once

#include <array>

/** Names and defaults of the 32 host parameters, by index. */
namespace ParameterTable
{
    struct Entry
    {
        const char* name;
        float defaultValue;
    };

    /* Each drum takes five consecutive entries, and the processor finds them as 5 * drum + offset:
       Hi Hat 1 is drum 2, so its decay is 5 * 2 + 3 = 13. The seven shared controls follow from
       25. Moving an entry changes which parameter an index reaches. */
    inline constexpr std::array<Entry, 32> entries {{
        { "Kick Volume", 1.0f },     { "Kick Pan", 0.5f },     { "Kick Pitch", 0.5f },     { "Kick Decay", 0.5f },     { "Kick Mute", 0.0f },
        { "Snare Volume", 1.0f },    { "Snare Pan", 0.5f },    { "Snare Pitch", 0.5f },    { "Snare Decay", 0.5f },    { "Snare Mute", 0.0f },
        { "Hi Hat 1 Volume", 1.0f }, { "Hi Hat 1 Pan", 0.5f }, { "Hi Hat 1 Pitch", 0.5f }, { "Hi Hat 1 Decay", 0.5f }, { "Hi Hat 1 Mute", 0.0f },
        { "Hi Hat 2 Volume", 1.0f }, { "Hi Hat 2 Pan", 0.5f }, { "Hi Hat 2 Pitch", 0.5f }, { "Hi Hat 2 Decay", 0.5f }, { "Hi Hat 2 Mute", 0.0f },
        { "Cymbal Volume", 1.0f },   { "Cymbal Pan", 0.5f },   { "Cymbal Pitch", 0.5f },   { "Cymbal Decay", 0.5f },   { "Cymbal Mute", 0.0f },
        { "Filter Cutoff", 1.0f },
        { "Filter Resonance", 0.0f },
        { "Drive", 0.0f },
        { "Reverb", 0.0f },
        { "Compressor", 0.0f },
        { "Master Gain", 0.71f },
        { "Bypass", 0.0f }
    }};

    /** Stored key stems of the drums, in drum order. */
    inline constexpr std::array<const char*, 5> drumStems { "Kick", "Snare", "HiHat1", "HiHat2", "Cymbal" };
}

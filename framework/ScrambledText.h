#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** A text constant kept out of the binary's plain strings: scrambled at compile time and
    restored when it is used. */
template <std::size_t N>
class ScrambledText
{
public:
    consteval ScrambledText (const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = (char) (text[i] ^ keyAt (i));
    }

    juce::String restore() const
    {
        std::array<char, N> plain {};

        for (std::size_t i = 0; i < N; ++i)
            plain[i] = (char) (bytes[i] ^ keyAt (i));

        return juce::String::fromUTF8 (plain.data(), (int) N - 1);
    }

private:
    static constexpr char keyAt (std::size_t i)
    {
        return (char) (0x5a + 31 * i + ((i * i) >> 1));
    }

    std::array<char, N> bytes {};
};

#pragma once

// Minimal writer for mono 24-bit PCM WAV files: "RIFF"/"WAVE", a 16-byte
// "fmt " chunk, the "data" chunk and optionally a "LIST"/"INFO" chunk holding
// the sound's name. The whole file is assembled in memory and written once.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx41::samplegen
{
class WavWriter
{
public:
    static constexpr int bitsPerSample = 24;
    static constexpr int bytesPerSample = bitsPerSample / 8;
    static constexpr std::int32_t maxSampleValue = (1 << (bitsPerSample - 1)) - 1; //  8388607
    static constexpr std::int32_t minSampleValue = -(1 << (bitsPerSample - 1));    // -8388608

    // Converts [-1, 1] floating point to 24-bit with rounding and clamping.
    static std::int32_t toPcm24 (double sample)
    {
        const double scaled = std::round (sample * static_cast<double> (maxSampleValue));
        if (scaled >= static_cast<double> (maxSampleValue))
            return maxSampleValue;
        if (scaled <= static_cast<double> (minSampleValue))
            return minSampleValue;
        return static_cast<std::int32_t> (scaled);
    }

    // Builds the complete file image. If infoName is given, a LIST/INFO chunk
    // with a single INAM item follows the sample data.
    static std::vector<std::uint8_t> encodeMono24 (std::span<const double> samples,
                                                   std::uint32_t rateHz,
                                                   const std::optional<std::string>& infoName)
    {
        const auto dataBytes = static_cast<std::uint32_t> (samples.size() * bytesPerSample);
        const std::uint32_t dataPadBytes = dataBytes & 1u;

        std::vector<std::uint8_t> listChunk;
        if (infoName.has_value())
            listChunk = encodeInfoList (*infoName);

        constexpr std::uint32_t fmtChunkBytes = 16;
        const std::uint32_t riffBytes = 4                          // "WAVE"
                                        + 8 + fmtChunkBytes        // "fmt "
                                        + 8 + dataBytes + dataPadBytes
                                        + static_cast<std::uint32_t> (listChunk.size());

        std::vector<std::uint8_t> out;
        out.reserve (8 + riffBytes);

        appendTag (out, "RIFF");
        appendU32 (out, riffBytes);
        appendTag (out, "WAVE");

        constexpr std::uint16_t formatPcm = 1;
        constexpr std::uint16_t channels = 1;
        constexpr std::uint16_t blockAlignBytes = channels * bytesPerSample;
        appendTag (out, "fmt ");
        appendU32 (out, fmtChunkBytes);
        appendU16 (out, formatPcm);
        appendU16 (out, channels);
        appendU32 (out, rateHz);
        appendU32 (out, rateHz * blockAlignBytes); // byte rate
        appendU16 (out, blockAlignBytes);
        appendU16 (out, static_cast<std::uint16_t> (bitsPerSample));

        appendTag (out, "data");
        appendU32 (out, dataBytes);
        for (const double sample : samples)
        {
            const auto value = static_cast<std::uint32_t> (toPcm24 (sample));
            out.push_back (static_cast<std::uint8_t> (value & 0xffu));
            out.push_back (static_cast<std::uint8_t> ((value >> 8) & 0xffu));
            out.push_back (static_cast<std::uint8_t> ((value >> 16) & 0xffu));
        }
        if (dataPadBytes != 0)
            out.push_back (0);

        out.insert (out.end(), listChunk.begin(), listChunk.end());
        return out;
    }

    static void writeMono24 (const std::filesystem::path& file,
                             std::span<const double> samples,
                             std::uint32_t rateHz,
                             const std::optional<std::string>& infoName = std::nullopt)
    {
        const auto bytes = encodeMono24 (samples, rateHz, infoName);

        std::ofstream stream (file, std::ios::binary | std::ios::trunc);
        if (! stream)
            throw std::runtime_error ("cannot open " + file.string() + " for writing");

        stream.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        stream.close();
        if (! stream)
            throw std::runtime_error ("failed writing " + file.string());
    }

private:
    // "LIST" <size> "INFO" "INAM" <size> name NUL [NUL]. The name is stored
    // NUL-terminated and NUL-padded to an even length, and the INAM size
    // counts that padding, so readers never have to skip a separate pad byte.
    static std::vector<std::uint8_t> encodeInfoList (const std::string& name)
    {
        auto textBytes = static_cast<std::uint32_t> (name.size() + 1);
        textBytes += textBytes & 1u;

        std::vector<std::uint8_t> chunk;
        appendTag (chunk, "LIST");
        appendU32 (chunk, 4 + 8 + textBytes);
        appendTag (chunk, "INFO");
        appendTag (chunk, "INAM");
        appendU32 (chunk, textBytes);
        chunk.insert (chunk.end(), name.begin(), name.end());
        chunk.resize (chunk.size() + (textBytes - name.size()), 0);
        return chunk;
    }

    static void appendTag (std::vector<std::uint8_t>& out, const char (&tag)[5])
    {
        for (int i = 0; i < 4; ++i)
            out.push_back (static_cast<std::uint8_t> (tag[i]));
    }

    static void appendU16 (std::vector<std::uint8_t>& out, std::uint16_t value)
    {
        out.push_back (static_cast<std::uint8_t> (value & 0xffu));
        out.push_back (static_cast<std::uint8_t> (value >> 8));
    }

    static void appendU32 (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back (static_cast<std::uint8_t> ((value >> shift) & 0xffu));
    }
};
} // namespace qx41::samplegen

// qx41_samplegen <output-folder>
//
// Renders the factory drum samples (15 variants each of kick, snare and the
// two metallic noise sets) as 24-bit mono WAV files into the given folder.
// The output is deterministic, so rerunning it reproduces identical files.

#include "DrumSynthesis.h"
#include "WavWriter.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

int main (int argc, char** argv)
{
    using namespace qx41::samplegen;

    if (argc != 2)
    {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "qx41_samplegen") << " <output-folder>\n";
        return 2;
    }

    try
    {
        const std::filesystem::path outputFolder (argv[1]);
        std::filesystem::create_directories (outputFolder);

        int filesWritten = 0;
        for (const auto set : allSampleSets)
        {
            for (int variant = 1; variant <= variantsPerSet; ++variant)
            {
                const auto name = sampleName (set, variant);
                const auto samples = renderSample (set, variant);
                const auto infoName = storesInfoName (set) ? std::optional<std::string> (name) : std::nullopt;

                WavWriter::writeMono24 (outputFolder / (name + ".wav"),
                                        samples,
                                        static_cast<std::uint32_t> (sampleRateHz),
                                        infoName);
                ++filesWritten;
            }
        }

        std::cout << "qx41_samplegen: wrote " << filesWritten << " samples to " << outputFolder.string() << '\n';
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "qx41_samplegen: " << e.what() << '\n';
        return 1;
    }
}

#pragma once

// Synthesis of the factory drum samples. Every sound is rendered from a seed
// derived from its set and variant number, so the output never changes from
// one run, machine or compiler to the next.

#include <string>
#include <vector>

namespace qx41::samplegen
{
inline constexpr double sampleRateHz = 44100.0;
inline constexpr int variantsPerSet = 15;

enum class SampleSet
{
    kick,
    snare,
    metalNoiseBright, // first hi-hat and cymbal, 4 s
    metalNoiseDark    // second hi-hat, 2 s
};

inline constexpr SampleSet allSampleSets[] = { SampleSet::kick,
                                               SampleSet::snare,
                                               SampleSet::metalNoiseBright,
                                               SampleSet::metalNoiseDark };

// File stem without extension, e.g. "qx41_kick3" or "qx41_noise1_12".
std::string sampleName (SampleSet set, int variant);

// True for the sets whose files carry their name in a LIST/INFO chunk.
bool storesInfoName (SampleSet set);

// Renders one finished variant (1-based): DC-free, faded at both ends and
// peak-normalised to -1 dBFS, as floating point in [-1, 1].
std::vector<double> renderSample (SampleSet set, int variant);
} // namespace qx41::samplegen

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <optional>

namespace qx41test
{
    /** A host transport that moves on by the block length while it plays; with a loop, a
        block start past the loop end lies as far past the loop start (the host does not
        split its blocks at the loop end). */
    class FakePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            info.setTimeSignature (TimeSignature { 4, 4 });

            if (loop.has_value())
            {
                info.setLoopPoints (*loop);
                info.setIsLooping (true);
            }

            return info;
        }

        void advance (int numSamples, double sampleRate)
        {
            if (! playing)
                return;

            const auto before = ppq;
            ppq += numSamples * bpm / (60.0 * sampleRate);

            if (loop.has_value() && before < loop->ppqEnd && ppq >= loop->ppqEnd)
                ppq = loop->ppqStart + std::fmod (ppq - loop->ppqEnd, loop->ppqEnd - loop->ppqStart);
        }

        double bpm = 120.0;
        double ppq = 0.0;
        bool playing = false;
        std::optional<LoopPoints> loop;
    };
}

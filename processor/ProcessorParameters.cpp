/*
 * Maps each parameter's 0 to 1 value to sound settings, to display text and back again. The
 * parameter's index picks the rule: roleOf gives the job, and index / 5 gives the drum for the
 * first 25. setValue pushes the mapped figure into the drum's voices or the master effects and
 * then hands the value to the base class, while getText and getValueForText only compute. All
 * three follow the same curves, so a changed curve in one must be matched in the others, or the
 * text no longer tells what is heard.
 */
#include "QX41AudioProcessor.h"

#include "ClapVoice.h"

#include <cmath>

using VeldrimarkMarlith::ClapVoice;

namespace
{
    struct DecayLaw
    {
        // Lowest value that still counts: anything below it sounds and reads as the floor, so a
        // decay never reaches zero length.
        double floor;
        // Decay length in seconds at value 1. The kick at 0.5 gives 0.5 * 0.2 = 0.1 seconds, which
        // its text shows as 100ms.
        double scaleSeconds;
        double textScaleMs;   // what the text shows per unit of the value
    };

    // The Cymbal's text shows twice its decay length; that is how its knob has always read.
    constexpr DecayLaw decayLaws[QX41AudioProcessor::numDrums] {
        { 0.025, 0.2, 200.0 }, { 0.1, 0.2, 200.0 }, { 0.03, 1.0, 1000.0 }, { 0.03, 1.0, 1000.0 }, { 0.1, 2.0, 4000.0 }
    };

    constexpr float masterGainUnityPoint = 0.71f;
    constexpr float masterGainBelowScale = 1.4084507f;   // 1 / 0.71
    constexpr float masterGainAboveSlope = 3.4482756f;   // 1 / (1 - 0.71)
    constexpr float driveScale = 24.0f;

    // Square law up to the unity point, then a straight line to twice the gain: 0.355 gives 0.25,
    // 0.71 gives 1 and 1.0 gives 2. Both branches meet at 1, so the gain does not jump there.
    float masterGainFor (float a) noexcept
    {
        if ((double) a <= (double) masterGainUnityPoint)
            return juce::square (a * masterGainBelowScale);

        return 1.0f + (a - masterGainUnityPoint) * masterGainAboveSlope;
    }

    // Inverse of masterGainFor, split at gain 1 instead of at 0.71. A negative gain counts as 0,
    // which keeps the square root defined.
    float masterGainValueFor (double gain) noexcept
    {
        if (gain <= 1.0)
            return (float) (std::sqrt (juce::jmax (0.0, gain)) / masterGainBelowScale);

        return (float) (masterGainUnityPoint + (gain - 1.0) / masterGainAboveSlope);
    }

    // Exponential sweep from 20 Hz to 20 kHz, so equal knob travel is an equal ratio: 0.5 gives
    // about 632 Hz. getText writes the same curve as 20 * 1000^v.
    float cutoffFor (float a) noexcept
    {
        return std::exp (std::log (20.0f) + a * (std::log (20000.0f) - std::log (20.0f)));
    }

    juce::String decayText (float milliseconds)
    {
        if (milliseconds > 999.0f)
            return juce::String (milliseconds / 1000.0f, 2) + "sec";

        return juce::String ((int) milliseconds) + "ms";
    }

    bool parse (const juce::String& text, double& number)
    {
        return VeldrimarkMarlith::parseLeadingNumber (text, number);
    }

    float clampUnit (double x) noexcept
    {
        return (float) juce::jlimit (0.0, 1.0, x);
    }

    // The texts show whole steps by truncation, and a value parsed to exactly a step boundary
    // can land a rounding error below it once stored in single precision; a nudge this small
    // keeps a typed text reading back as typed without moving the value audibly.
    constexpr double textNudge = 1.0e-6;

    enum class Role { volume, pan, pitch, decay, mute, cutoff, resonance, drive, reverb, compressor, masterGain, bypass };

    // Indices 0 to 24 are five drums of five parameters each, so 7 is the pitch (7 % 5 = 2) of
    // drum 1 (7 / 5). Indices 25 to 31 are the master controls; there is no range check, so the
    // index must stay within 0 to 31. The order of both tables is therefore the order in which
    // parameters must be numbered.
    Role roleOf (int index) noexcept
    {
        if (index < 25)
        {
            constexpr Role drumRoles[] { Role::volume, Role::pan, Role::pitch, Role::decay, Role::mute };
            return drumRoles[index % 5];
        }

        constexpr Role masterRoles[] { Role::cutoff, Role::resonance, Role::drive, Role::reverb,
                                       Role::compressor, Role::masterGain, Role::bypass };
        return masterRoles[index - 25];
    }
}

QX41AudioProcessor::MarlithParameter::MarlithParameter (QX41AudioProcessor& owner, int index,
                                                        const juce::String& name, float defaultValue)
    : MarlithParameterBase (index, name, defaultValue, 0, 0, { 0.0f, 1.0f }, {}, false, true, false),
      processor (owner),
      parameterIndex (index)
{
}

QX41AudioProcessor::MarlithParameter::~MarlithParameter() = default;

// Applies the value at once. The drum roles use their synth without a null check, so the synths
// must exist before a drum parameter is set.
void QX41AudioProcessor::MarlithParameter::setValue (float newValue)
{
    // A NaN or infinity from a host or a file is ignored rather than passed on to the DSP.
    if (! std::isfinite (newValue))
        return;

    const auto a = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (a, std::memory_order_relaxed);

    // Only meaningful for the drum roles; for a master index it comes out as 5 or 6, past the end
    // of the drum arrays.
    const auto drum = parameterIndex / 5;
    auto& p = processor;

    switch (roleOf (parameterIndex))
    {
        case Role::volume:
            p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([a] (auto& voice) { voice.volume.setTarget (a * a); });
            break;

        case Role::pan:
            p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([a] (auto& voice) { voice.pan.setTarget (2.0f * a); });
            break;

        case Role::pitch:
            p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([a] (auto& voice)
            {
                // 0 to 1 spans -12 to +12 semitones, with 0.5 as no shift. The offset is stored
                // before the voice is asked to update its rate.
                voice.pitchOffset.store (24.0f * a - 12.0f, std::memory_order_relaxed);
                voice.requestRateUpdate();
            });
            break;

        case Role::decay:
        {
            const auto& law = decayLaws[drum];
            // The length is counted in samples at the current rate, so it has to be worked out
            // again when the sample rate changes.
            const auto samples = (float) (juce::jmax (law.floor, (double) a) * law.scaleSeconds * p.currentSampleRate);
            p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([samples] (auto& voice) { voice.setDecayLength (samples); });
            break;
        }

        // Exactly 0.5 is not muted, whereas exactly 0.5 does switch the bypass on; getText draws
        // both lines in the same places.
        case Role::mute:        p.mute[(size_t) drum].store (a > 0.5f, std::memory_order_relaxed); break;
        case Role::cutoff:      p.masterFilter.setCutoff (cutoffFor (a)); break;
        case Role::resonance:   p.masterFilter.setResonance (juce::jlimit (0.0f, 1.0f, 0.95f * std::sqrt (a))); break;
        case Role::drive:       p.masterDrive.setAmount (a); break;
        case Role::reverb:      p.reverbLevel.setTarget (a * a); break;

        case Role::compressor:
            // More compression lowers the threshold from -1 dB to -40 dB while the make-up figure
            // rises exponentially from 1 to 9, as 2 * 5^a - 1.
            p.masterCompressor.setThresholdDb (-39.0 * a - 1.0);
            p.masterCompressor.setMakeUpGain (std::exp (std::log (2.0f) + a * (std::log (10.0f) - std::log (2.0f))) - 1.0f);
            break;

        case Role::masterGain:  p.masterGain.setTarget (masterGainFor (a)); break;
        case Role::bypass:      p.setBypass (a >= 0.5f); break;
    }

    MarlithParameterBase::setValue (a);
}

juce::String QX41AudioProcessor::MarlithParameter::getText (float v, int) const
{
    const auto drum = parameterIndex / 5;

    switch (roleOf (parameterIndex))
    {
        case Role::pan:
        {
            // Truncation towards zero makes everything within one step of the middle read as
            // Center: 0.504 gives 0.8, hence 0.
            const auto p = (int) (200.0f * v - 100.0f);
            return p > 0 ? juce::String (p) + "R" : p < 0 ? juce::String (-p) + "L" : juce::String ("Center");
        }

        case Role::pitch:
        {
            const auto semitones = 24.0f * v - 12.0f;
            const auto figure = juce::String (semitones, 1);
            // A tiny negative shift rounds to "-0.0", which is shown without its sign.
            return figure == "-0.0" ? juce::String ("0.0st") : (semitones > 0.0f ? "+" : "") + figure + "st";
        }

        case Role::volume:      return VeldrimarkMarlith::decibelText (v * v);
        case Role::masterGain:  return VeldrimarkMarlith::decibelText (masterGainFor (v));

        case Role::decay:
        {
            const auto& law = decayLaws[drum];
            // Single precision, so that 0.999 reads 999ms rather than rounding up past it.
            const auto milliseconds = (float) law.textScaleMs * juce::jmax ((float) law.floor, v);

            // The kick and snare always read in milliseconds.
            if (drum < 2)
                return juce::String ((int) milliseconds) + "ms";

            return decayText (milliseconds);
        }

        case Role::cutoff:
        {
            const auto f = 20.0 * std::pow (1000.0, (double) v);
            return f > 999.0 ? juce::String (f / 1000.0, 1) + "kHz" : juce::String ((int) f) + "Hz";
        }

        case Role::resonance:
        case Role::drive:
        case Role::reverb:
        case Role::compressor:  return juce::String ((int) (100.0f * v)) + "%";
        case Role::mute:        return v > 0.5f ? "mute" : "on";
        case Role::bypass:      return v < 0.5f ? "off" : "on";
    }

    return textFromValue (v);
}

// Reads typed text back into a value. Text that cannot be understood gives the current value, so a
// typing slip leaves the control where it was, and figures beyond the range end up at 0 or 1.
float QX41AudioProcessor::MarlithParameter::getValueForText (const juce::String& rawText) const
{
    const auto text = rawText.trim();
    const auto current = getValue();
    const auto drum = parameterIndex / 5;
    double number = 0.0;
    const auto hasNumber = parse (text, number);

    switch (roleOf (parameterIndex))
    {
        // "Center" holds no number, so it is tested before the number is required. A letter
        // decides the side and the number's sign is then dropped; a bare number uses its sign, so
        // "-50" equals "50L". The nudge points away from the middle because the text truncates
        // towards it.
        case Role::pan:
            if (text.startsWithIgnoreCase ("c"))
                return 0.5f;
            if (! hasNumber)
                return current;
            if (text.containsIgnoreCase ("l"))
                return clampUnit (0.5 - 0.005 * std::abs (number) - textNudge);
            if (text.containsIgnoreCase ("r"))
                return clampUnit (0.5 + 0.005 * std::abs (number) + textNudge);
            return clampUnit (0.5 + 0.005 * number + (number < 0.0 ? -textNudge : textNudge));

        case Role::pitch:
            // No nudge here, since the pitch text rounds to one decimal instead of truncating: 3
            // gives 15 / 24 = 0.625.
            return hasNumber ? clampUnit ((number + 12.0) / 24.0) : current;

        case Role::volume:
        {
            double gain = 0.0;
            return VeldrimarkMarlith::gainFromDecibelText (text, gain) ? clampUnit (std::sqrt (gain)) : current;
        }

        case Role::masterGain:
        {
            double gain = 0.0;
            return VeldrimarkMarlith::gainFromDecibelText (text, gain) ? clampUnit (masterGainValueFor (gain)) : current;
        }

        case Role::decay:
        {
            if (! hasNumber)
                return current;

            const auto lower = text.toLowerCase();
            // "ms" also contains an "s", so it has to be ruled out first. A number without a unit
            // counts as milliseconds.
            const auto inSeconds = ! lower.contains ("ms") && lower.contains ("s");
            const auto milliseconds = inSeconds ? number * 1000.0 : number;
            // Uses the text scale, not the real length: 2sec on the Cymbal gives 2000 / 4000 =
            // 0.5. The floor is not applied here, so 2ms on the kick stores about 0.01 and reads
            // back as 5ms.
            return clampUnit (milliseconds / decayLaws[drum].textScaleMs + textNudge);
        }

        case Role::cutoff:
        {
            // Zero and negative frequencies have no logarithm, so they leave the value alone.
            if (! hasNumber || number <= 0.0)
                return current;

            const auto hz = text.containsIgnoreCase ("k") ? number * 1000.0 : number;
            return clampUnit (std::log (hz / 20.0) / std::log (1000.0) + textNudge);
        }

        case Role::resonance:
        case Role::drive:
        case Role::reverb:
        case Role::compressor:
            return hasNumber ? clampUnit (number / 100.0 + textNudge) : current;

        // "on" means the drum is heard here and gives 0, while for the bypass below it gives 1. A
        // plain number is taken as the raw value.
        case Role::mute:
            if (text.startsWithIgnoreCase ("mute"))     return 1.0f;
            if (text.equalsIgnoreCase ("on"))           return 0.0f;
            return hasNumber ? clampUnit (number) : current;

        case Role::bypass:
            if (text.equalsIgnoreCase ("on"))           return 1.0f;
            if (text.equalsIgnoreCase ("off"))          return 0.0f;
            return hasNumber ? clampUnit (number) : current;
    }

    return valueFromText (text);
}

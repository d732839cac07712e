/*
 * Converts a parameter's normalised value to a physical value and to text, and typed text back to
 * a normalised value. The kind field selects the mapping, so setValue, textFromValue and
 * valueFromText have to agree on each kind. A host write enters through setValue, which stores the
 * value and, for the kinds that have one, passes the mapped result to the ramp or the choice
 * index. Typed text goes through the number or decibel parser and then the inverse map. The maps
 * read minValue, maxValue and choices, which must fit the kind before values are mapped.
 */
#include "MarlithParameterBase.h"

#include <cmath>
#include <cstdlib>

namespace VeldrimarkMarlith
{

// strtod stops at the first character that does not fit a number, so units are ignored, and end ==
// start means nothing was read. It also accepts "inf" and turns an overflow such as 1e999 into
// infinity, which the finite test refuses. On failure result keeps the caller's value.
bool parseLeadingNumber (const juce::String& text, double& result)
{
    auto trimmed = text.trim();
    auto utf8 = trimmed.toStdString();
    const char* start = utf8.c_str();
    char* end = nullptr;
    auto parsed = std::strtod (start, &end);

    if (end == start || ! std::isfinite (parsed))
        return false;

    result = parsed;
    return true;
}

juce::String decibelText (double gain)
{
    // Zero and negative gains never reach the logarithm and count as -100. A gain of 0.5 gives
    // -6.02 and so "-6.0dB".
    auto db = gain > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (gain)) : -100.0;
    auto text = juce::String (db, 1);

    // A level a hair below unity reads as unity, not as "-0.0".
    if (text == "-0.0")
        text = "0.0";

    // Levels that only round to -100.0, such as -99.97, also read as "-inf dB".
    if (text.contains ("-100"))
        text = "-inf ";

    return text + "dB";
}

bool gainFromDecibelText (const juce::String& text, double& gain)
{
    // Tested first because the number parser would read "-inf" as an infinity and refuse it.
    if (text.trim().startsWithIgnoreCase ("-inf"))
    {
        gain = 0.0;
        return true;
    }

    double db = 0.0;

    if (! parseLeadingNumber (text, db))
        return false;

    // Reverses the 20 * log10 of decibelText: -6 gives 10 to the power -0.3, about 0.501.
    gain = db > -100.0 ? std::pow (10.0, db * 0.05) : 0.0;
    return true;
}

// The ID is the index as text, so a changed index is a different parameter to the host. The
// default goes straight into value without setValue, so neither the ramp nor choiceIndex follows
// it here.
MarlithParameterBase::MarlithParameterBase (int index, const juce::String& name, float defaultValueIn,
                                            int, int, std::pair<float, float> range,
                                            const juce::StringArray& choicesIn,
                                            bool meta, bool automatable, bool discrete)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { juce::String (index), 1 }, name),
      defaultValue (defaultValueIn),
      value (defaultValueIn),
      metaFlag (meta),
      automatableFlag (automatable),
      discreteFlag (discrete),
      minValue (range.first),
      maxValue (range.second),
      choices (choicesIn),
      parameterName (name)
{
}

float MarlithParameterBase::getValue() const          { return value.load (std::memory_order_relaxed); }
float MarlithParameterBase::getDefaultValue() const   { return defaultValue; }
bool MarlithParameterBase::isDiscrete() const         { return discreteFlag; }
bool MarlithParameterBase::isAutomatable() const      { return automatableFlag; }
bool MarlithParameterBase::isMetaParameter() const    { return metaFlag; }

void MarlithParameterBase::setValue (float newValue)
{
    // NaN and infinities never reach the stored value.
    if (! std::isfinite (newValue))
        return;

    // Anything up to one millionth, negatives included, becomes exactly 0; there is no upper
    // clamp.
    const auto stored = newValue <= 0.000001f ? 0.0f : newValue;
    value.exchange (stored);

    switch (kind)
    {
        case percent:
        case pan:           ramp.setTarget (stored); break;
        case gain:          ramp.setTarget (gainMap (stored)); break;
        case logGain:
        {
            // A minValue of 0 has an infinite logarithm and makes the map NaN; the ramp then gets
            // unity gain.
            auto mapped = exponentialMap (stored);
            ramp.setTarget (std::isfinite (mapped) ? mapped : 1.0f);
            break;
        }
        case frequency:
        case logarithmic:   ramp.setTarget (exponentialMap (stored)); break;
        case toggle:
        case toggleAlt:     ramp.setTarget (stored > 0.5f ? 1.0f : 0.0f); break;
        case choice:        choiceIndex = quantiseChoice (stored); break;
        default:            break;
    }
}

int MarlithParameterBase::getNumSteps() const
{
    if (kind == toggle || kind == toggleAlt || kind == twoStateChoice)
        return 2;

    // A list with fewer than two entries has nothing to step through and gets JUCE's default
    // count, as does a stepped parameter whose stepCount is still -1.
    if (kind == choice && choices.size() > 1)
        return choices.size();

    if (kind == stepped && stepCount > 0)
        return stepCount;

    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

// Interpolates between the logarithms, so equal moves of x give equal ratios; both limits must be
// above 0. From 20 to 20000, x = 0.5 gives about 632.
float MarlithParameterBase::exponentialMap (float x) const
{
    const auto lnLo = std::log (minValue), lnHi = std::log (maxValue);
    return std::exp (lnLo + x * (lnHi - lnLo));
}

// Undoes exponentialMap without clamping, so a v outside the limits gives a result outside 0..1.
// The limits must differ.
float MarlithParameterBase::inverseExponentialMap (float v) const
{
    const auto lnLo = std::log (minValue), lnHi = std::log (maxValue);
    return (std::log (v) - lnLo) / (lnHi - lnLo);
}

float MarlithParameterBase::gainMap (float x) const
{
    const auto lo = minValue, hi = maxValue;

    if (lo >= 1.0f)
        return exponentialMap (x);

    if (hi <= 1.0f)
        return juce::square ((hi - lo) * x + lo);

    if (x <= 0.5f)
        return juce::square (2.0f * (1.0f - lo) * x + lo);

    return 2.0f * (hi - 1.0f) * (x - 0.5f) + 1.0f;
}

// Takes the same branches as gainMap, so the two must change together.
float MarlithParameterBase::inverseGainMap (float g) const
{
    const auto lo = minValue, hi = maxValue;
    float x;

    if (lo >= 1.0f)
        x = inverseExponentialMap (g);
    else if (hi <= 1.0f)
        x = (std::sqrt (g) - lo) / (hi - lo);
    else if (g < 1.0f)
        x = (std::sqrt (g) - lo) * 0.5f / (1.0f - lo);
    else
        x = 0.5f / (hi - 1.0f) * (g - 1.0f) + 0.5f;

    // Gains outside the range end as 0 or 1, including the minus infinity that gain 0 gives in the
    // exponential branch.
    return juce::jlimit (0.0f, 1.0f, x);
}

int MarlithParameterBase::quantiseChoice (float x) const
{
    const auto n = choices.size();

    if (n == 0)
        return 0;

    const auto step = n >= 2 ? 1.0f / (float) (n - 1) : 0.01f;
    int index = 0;

    for (int k = 0; k < n; ++k)
        if ((float) k * step <= x + 0.000001f)
            index = k;

    return index;
}

juce::String MarlithParameterBase::textFromValue (float x) const
{
    switch (kind)
    {
        case percent:       return juce::String ((int) (x * 100.0f)) + "%";
        case gain:          return decibelText (gainMap (x));
        case logGain:       return decibelText (exponentialMap (x));
        case frequency:
        {
            auto f = exponentialMap (x);
            return f > 999.0f ? juce::String (f / 1000.0f, 1) + "kHz" : juce::String ((int) f) + "Hz";
        }
        case logarithmic:   return juce::String (ramp.getTarget(), 2);
        case pan:
        {
            // The cast cuts towards zero, so anything less than one step from the middle reads
            // "Center"; x = 0.25 gives -50 and "50L".
            auto p = (int) (200.0f * x - 100.0f);
            return p > 0 ? juce::String (p) + "R" : p < 0 ? juce::String (-p) + "L" : juce::String ("Center");
        }
        case toggle:
        case toggleAlt:     return x > 0.5f ? "on" : "off";
        case twoStateChoice:
            return choices[x > 0.5f ? 1 : 0];
        // An x of exactly -1 asks for the entry that setValue stored last.
        case choice:        return choices[x == -1.0f ? choiceIndex : quantiseChoice (x)];
        default:            return juce::String (x);
    }
}

float MarlithParameterBase::valueFromText (const juce::String& text) const
{
    double number = 0.0;
    const auto hasNumber = parseLeadingNumber (text, number);

    switch (kind)
    {
        case percent:
            return hasNumber ? juce::jlimit (0.0f, 1.0f, (float) number / 100.0f) : getValue();
        case gain:
        {
            double g = 0.0;
            return gainFromDecibelText (text, g) ? inverseGainMap ((float) g) : getValue();
        }
        case logGain:
        {
            double g = 0.0;
            if (! gainFromDecibelText (text, g))
                return getValue();
            // Clamping the gain first keeps 0 out of the logarithm: "-inf" becomes minValue and so
            // gives 0.
            return juce::jlimit (0.0f, 1.0f, inverseExponentialMap (juce::jlimit (minValue, maxValue, (float) g)));
        }
        case frequency:
        case logarithmic:
            return hasNumber ? inverseExponentialMap ((float) number) : getValue();
        case pan:
            // The number is a percentage away from the centre, so "50L" gives 0.5 - 0.25 = 0.25.
            // Only capital letters match; other text means centre.
            if (text.contains ("L"))  return 0.5f - 0.005f * (float) number;
            if (text.contains ("R"))  return 0.5f + 0.005f * (float) number;
            return 0.5f;
        case toggle:
        case toggleAlt:
            return text.trim().toLowerCase() == "on" ? 1.0f : 0.0f;
        case twoStateChoice:
            return (float) juce::jmax (0, choices.indexOf (text));
        case choice:
        {
            auto index = choices.indexOf (text);
            // Index 1 of three entries gives 0.5, which quantiseChoice turns back into 1. Unknown
            // text selects the first entry.
            return index < 0 || choices.size() < 2 ? 0.0f : (float) index / (float) (choices.size() - 1);
        }
        default:
            return hasNumber ? juce::jlimit (0.0f, 1.0f, (float) number) : getValue();
    }
}

} // namespace VeldrimarkMarlith

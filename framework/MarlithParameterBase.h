#pragma once

#include "LinearRamp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <utility>

namespace VeldrimarkMarlith
{

/** The framework's host parameter: a normalised value stored atomically, a default, the
    host flags and a value kind that selects how the value maps to a physical value and
    to text. The product's parameters use the plain kind. */
class MarlithParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    enum Kind
    {
        plain = 0,
        percent = 1,
        gain = 2,
        logGain = 3,
        frequency = 4,
        logarithmic = 5,
        pan = 6,
        toggle = 7,
        toggleAlt = 8,
        twoStateChoice = 9,
        choice = 10,
        stepped = 11
    };

    MarlithParameterBase (int index, const juce::String& name, float defaultValue,
                          int unusedA, int unusedB, std::pair<float, float> range,
                          const juce::StringArray& choices,
                          bool meta, bool automatable, bool discrete);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    /** Text of a normalised value in the parameter's kind. */
    juce::String textFromValue (float normalisedValue) const;

    /** Normalised value of a text in the parameter's kind; for the plain kind the text's
        number, clamped to 0..1, or the current value when the text holds no number. */
    float valueFromText (const juce::String& text) const;

    const float defaultValue;
    std::atomic<float> value;
    int kind = plain;
    int choiceIndex = 0;
    const bool metaFlag, automatableFlag, discreteFlag;
    LinearRamp ramp;
    float minValue, maxValue;
    juce::StringArray choices;
    int stepCount = -1;
    const juce::String parameterName;

private:
    float exponentialMap (float x) const;
    float inverseExponentialMap (float v) const;
    float gainMap (float x) const;
    float inverseGainMap (float g) const;
    int quantiseChoice (float x) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithParameterBase)
};

/** Reads the leading number of a text ("-6.0dB" gives -6); false when there is none. */
bool parseLeadingNumber (const juce::String& text, double& result);

/** Decibel text of a gain: one decimal, "-inf " for -100 and below, then "dB". */
juce::String decibelText (double gain);

/** Gain of a decibel text ("-inf" and -100 or below give 0); false when there is no number. */
bool gainFromDecibelText (const juce::String& text, double& gain);

} // namespace VeldrimarkMarlith

/*
 * Turns one parameter's value and gesture callbacks into short strings, so a test can compare
 * their whole order as a single line of text.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qx41test
{
    /** What a parameter's host hears, in order: "begin", "value 1.0", "end". */
    struct ParameterLog : juce::AudioProcessorParameter::Listener
    {
        /* The log is registered for exactly its own lifetime, so the parameter must outlive it. */
        explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
        ~ParameterLog() override                                                   { parameter.removeListener (this); }

        void parameterValueChanged (int, float value) override       { events.add ("value " + juce::String (value, 1)); }
        void parameterGestureChanged (int, bool starting) override   { events.add (starting ? "begin" : "end"); }

        juce::String text() const   { return events.joinIntoString ("|"); }

        juce::AudioProcessorParameter& parameter;
        juce::StringArray events;
    };
}

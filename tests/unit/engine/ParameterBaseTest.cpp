// The framework's host parameter: stored value, host attributes, and the value kinds that
// map a normalised value to a physical value and to text.
#include "MarlithParameterBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Base = VeldrimarkMarlith::MarlithParameterBase;

namespace
{
    /** The smallest derived parameter: text typed by the host goes through the base. */
    class KindParameter : public Base
    {
    public:
        // The base constructor leaves the kind at plain, so it is set in the body, after the base
        // has been built. The range and the choices do go through the base. The three flags at the
        // end are meta, automatable and discrete, in that order.
        KindParameter (int kindIn, float lo = 0.0f, float hi = 1.0f, juce::StringArray choiceList = {}, float def = 0.0f)
            : Base (7, "Test Knob", def, 3, 4, { lo, hi }, choiceList, false, true, false)
        {
            kind = kindIn;
        }

        // Passes the text straight to the base's valueFromText, so the text tests below measure
        // the base's own parsing and nothing added here.
        float getValueForText (const juce::String& text) const override { return valueFromText (text); }
    };

    // Hands the name, default and flags through unchanged and leaves the kind alone, so the
    // constructor test can see what the base sets by itself.
    class FlaggedParameter : public Base
    {
    public:
        FlaggedParameter (int index, const juce::String& name, float def, bool meta, bool automatable, bool discrete)
            : Base (index, name, def, 0, 0, { 0.0f, 1.0f }, {}, meta, automatable, discrete)
        {
        }

        float getValueForText (const juce::String& text) const override { return valueFromText (text); }
    };

    // Three choices span two intervals, so they sit at the normalised values 0, 0.5 and 1.
    const juce::StringArray abc { "A", "B", "C" };
}

TEST (ParameterBase, ConstructorSetsIdNameDefaultAndFlags)
{
    struct Case { int index; const char* name; float def; bool meta, automatable, discrete; };

    for (auto c : { Case { 12, "Snare Pan", 0.25f, false, true, false }, Case { 0, "Kick Volume", 1.0f, true, false, true } })
    {
        FlaggedParameter p (c.index, c.name, c.def, c.meta, c.automatable, c.discrete);

        EXPECT_EQ (p.getParameterID(), juce::String (c.index));
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_EQ (p.getName (100), c.name);
        EXPECT_EQ (p.parameterName, c.name);
        EXPECT_EQ (p.getDefaultValue(), c.def);
        EXPECT_EQ (p.getValue(), c.def);
        EXPECT_EQ (p.kind, Base::plain);
        // Minus one stands for a step count that has not been set; the table in StepCountsByKind
        // uses it for the kinds that don't read the field.
        EXPECT_EQ (p.stepCount, -1);
        EXPECT_EQ (p.isMetaParameter(), c.meta);
        EXPECT_EQ (p.isAutomatable(), c.automatable);
        EXPECT_EQ (p.isDiscrete(), c.discrete);
        // The default value isn't sent through the ramp during construction: its target is still
        // the 0.01 of a new LinearRamp, whatever the default is.
        EXPECT_EQ (p.ramp.getTarget(), 0.01f);
    }
}

TEST (ParameterBase, SetValueStoresTinyValuesAsZeroAndRefusesNonFiniteValues)
{
    struct Case { float in, stored; };

    // The limit of 0.000001 itself still becomes 0, while 0.0000011 is stored as it is. Negative
    // values become 0 too, but 1.5 stays 1.5: the base sets no upper bound. The product's own
    // parameters do clamp at 1, which ParameterMappingTest.cpp checks.
    for (auto c : { Case { 0.0000005f, 0.0f }, Case { 0.000001f, 0.0f }, Case { 0.0000011f, 0.0000011f },
                    Case { -0.3f, 0.0f }, Case { 0.5f, 0.5f }, Case { 1.5f, 1.5f } })
    {
        KindParameter p (Base::plain);
        p.setValue (c.in);
        EXPECT_EQ (p.getValue(), c.stored) << c.in;
    }

    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity() })
    {
        KindParameter p (Base::gain, 0.0f, 2.0f);
        p.setValue (0.25f);
        // Read before the bad value is written, so the check below compares with whatever the gain
        // map made of 0.25. A refused value has to leave both the stored value and the ramp target
        // as they were.
        const auto target = p.ramp.getTarget();
        p.setValue (bad);
        EXPECT_EQ (p.getValue(), 0.25f) << bad;
        EXPECT_EQ (p.ramp.getTarget(), target) << bad;
    }
}

TEST (ParameterBase, StepCountsByKind)
{
    struct Case { int kind; juce::StringArray choices; int stepCount; int expected; };
    const auto continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    // Hosts take the largest int as continuous; the table below relies on this being JUCE's
    // default.
    ASSERT_EQ (continuous, 2147483647);

    // A choice list counts as stepped from two entries on; with one or none the parameter reports
    // itself as continuous. The two switches and the two-state choice have 2 steps, and the
    // stepped kind takes stepCount when it is positive, so 8 gives 8 but 0 falls back to
    // continuous.
    const Case cases[] {
        { Base::plain, {}, -1, continuous },
        { Base::percent, {}, -1, continuous },
        { Base::pan, {}, -1, continuous },
        { Base::toggle, {}, -1, 2 },
        { Base::toggleAlt, {}, -1, 2 },
        { Base::twoStateChoice, { "Off", "On" }, -1, 2 },
        { Base::choice, abc, -1, 3 },
        { Base::choice, { "Only" }, -1, continuous },
        { Base::choice, {}, -1, continuous },
        { Base::stepped, {}, 8, 8 },
        { Base::stepped, {}, 0, continuous },
    };

    for (const auto& c : cases)
    {
        KindParameter p (c.kind, 0.0f, 1.0f, c.choices);
        // The constructor has no argument for the step count, so it is written to the field before
        // getNumSteps reads it.
        p.stepCount = c.stepCount;
        EXPECT_EQ (p.getNumSteps(), c.expected) << "kind " << c.kind << ", " << c.choices.size() << " choices";
    }
}

TEST (ParameterBase, TextOfAValueByKind)
{
    // x is the normalised value; lo and hi are the ends of the physical range it is mapped to.
    struct Case { int kind; float lo, hi; juce::StringArray choices; float x; const char* text; };

    // The choice index is x times the last index, cut down with a small tolerance: 0.49 gives 0.98
    // and reads A, while 0.4999999 gives 0.9999998 and already reads B. Two-state choices and
    // toggles switch strictly above 0.5. Frequency is geometric, 20 * 1000^0.5 = 632. Gain from 0
    // to 2 is (2x)² in the lower half, so 0.25 becomes 0.25 or -12 dB; from 0 to 1 it is x².
    // Percentages are cut, not rounded, so 0.999 reads 99%.
    const Case cases[] {
        { Base::choice, 0, 1, abc, 0.0f, "A" },
        { Base::choice, 0, 1, abc, 0.49f, "A" },
        { Base::choice, 0, 1, abc, 0.4999999f, "B" },
        { Base::choice, 0, 1, abc, 0.5f, "B" },
        { Base::choice, 0, 1, abc, 0.999f, "B" },
        { Base::choice, 0, 1, abc, 1.0f, "C" },
        { Base::choice, 0, 1, {}, 0.7f, "" },
        { Base::twoStateChoice, 0, 1, { "Off", "On" }, 0.5f, "Off" },
        { Base::twoStateChoice, 0, 1, { "Off", "On" }, 0.51f, "On" },
        { Base::pan, 0, 1, {}, 0.25f, "50L" },
        { Base::pan, 0, 1, {}, 0.75f, "50R" },
        { Base::pan, 0, 1, {}, 0.5f, "Center" },
        { Base::pan, 0, 1, {}, 0.0f, "100L" },
        { Base::pan, 0, 1, {}, 1.0f, "100R" },
        { Base::frequency, 20, 20000, {}, 0.0f, "20Hz" },
        { Base::frequency, 20, 20000, {}, 0.5f, "632Hz" },
        { Base::frequency, 20, 20000, {}, 1.0f, "20.0kHz" },
        { Base::gain, 0, 2, {}, 0.5f, "0.0dB" },
        { Base::gain, 0, 2, {}, 0.0f, "-inf dB" },
        { Base::gain, 0, 2, {}, 0.25f, "-12.0dB" },
        { Base::gain, 0, 2, {}, 1.0f, "6.0dB" },
        { Base::gain, 0, 1, {}, 0.5f, "-12.0dB" },
        { Base::gain, 1, 10, {}, 0.0f, "0.0dB" },
        { Base::gain, 1, 10, {}, 1.0f, "20.0dB" },
        { Base::logGain, 0.5f, 2, {}, 0.5f, "0.0dB" },
        { Base::logGain, 0.5f, 2, {}, 0.0f, "-6.0dB" },
        { Base::percent, 0, 1, {}, 0.5f, "50%" },
        { Base::percent, 0, 1, {}, 0.999f, "99%" },
        { Base::toggle, 0, 1, {}, 0.5f, "off" },
        { Base::toggle, 0, 1, {}, 0.51f, "on" },
        { Base::toggleAlt, 0, 1, {}, 1.0f, "on" },
        { Base::plain, 0, 1, {}, 0.25f, "0.25" },
        { Base::stepped, 0, 1, {}, 0.75f, "0.75" },
    };

    for (const auto& c : cases)
    {
        KindParameter p (c.kind, c.lo, c.hi, c.choices);
        EXPECT_EQ (p.textFromValue (c.x), juce::String (c.text)) << "kind " << c.kind << " at " << c.x;
    }
}

TEST (ParameterBase, ChoiceTextOfMinusOneIsTheCurrentChoice)
{
    KindParameter p (Base::choice, 0, 1, abc);

    // With three choices 0.2 gives 0.4 and stays at A, and 0.4999995 is close enough to the middle
    // to count as B.
    for (auto [value, text] : { std::pair { 1.0f, "C" }, { 0.5f, "B" }, { 0.2f, "A" }, { 0.4999995f, "B" } })
    {
        p.setValue (value);
        // setValue keeps choiceIndex in step with the value; the text for -1 depends on it, so
        // both are checked together.
        EXPECT_EQ (p.choiceIndex, abc.indexOf (text)) << value;
        EXPECT_EQ (p.textFromValue (-1.0f), juce::String (text)) << value;
    }
}

TEST (ParameterBase, LogarithmicTextIsTheRampTarget)
{
    // From 1 to 100 the map is 100^x, so 0.5 sets a target of 10. The argument of textFromValue
    // plays no part for this kind: 0.9 would otherwise read about 63.10, and 0.0 would read 1.00.
    KindParameter p (Base::logarithmic, 1.0f, 100.0f);
    p.setValue (0.5f);
    EXPECT_EQ (p.textFromValue (0.9f), "10.00");
    p.setValue (1.0f);
    EXPECT_EQ (p.textFromValue (0.0f), "100.00");
}

TEST (ParameterBase, ValueOfATextByKind)
{
    struct Case { int kind; float lo, hi; juce::StringArray choices; const char* text; float expected; };

    // Choices match by exact case, so b is as unknown as D and both give 0. A list with a single
    // entry also gives 0, as there is no interval to divide by. Frequency is ln(f / 20) / ln(1000)
    // and isn't clamped here: 40000 gives 1.1003. Percent, gain and plain texts are held to 0 to
    // 1. For gain, 6.0dB is a factor of 1.99526, which the linear upper half turns into 0.5 +
    // 0.99526 / 2 = 0.99763.
    const Case cases[] {
        { Base::choice, 0, 1, abc, "C", 1.0f },
        { Base::choice, 0, 1, abc, "B", 0.5f },
        { Base::choice, 0, 1, abc, "A", 0.0f },
        { Base::choice, 0, 1, abc, "D", 0.0f },
        { Base::choice, 0, 1, abc, "b", 0.0f },
        { Base::choice, 0, 1, { "Only" }, "Only", 0.0f },
        { Base::twoStateChoice, 0, 1, { "Off", "On" }, "On", 1.0f },
        { Base::twoStateChoice, 0, 1, { "Off", "On" }, "Maybe", 0.0f },
        { Base::pan, 0, 1, {}, "50L", 0.25f },
        { Base::pan, 0, 1, {}, "50R", 0.75f },
        { Base::pan, 0, 1, {}, "Center", 0.5f },
        { Base::pan, 0, 1, {}, "100L", 0.0f },
        { Base::frequency, 20, 20000, {}, "632.4555", 0.5f },
        { Base::frequency, 20, 20000, {}, "20000", 1.0f },
        { Base::frequency, 20, 20000, {}, "40000", 1.1003433f },
        { Base::percent, 0, 1, {}, "50%", 0.5f },
        { Base::percent, 0, 1, {}, "150%", 1.0f },
        { Base::percent, 0, 1, {}, "-5", 0.0f },
        { Base::gain, 0, 2, {}, "0.0dB", 0.5f },
        { Base::gain, 0, 2, {}, "-inf dB", 0.0f },
        { Base::gain, 0, 2, {}, "6.0dB", 0.99763f },
        { Base::gain, 0, 2, {}, "-12.0dB", 0.25059f },
        { Base::gain, 0, 2, {}, "-150dB", 0.0f },
        { Base::gain, 0, 2, {}, "+40dB", 1.0f },
        { Base::logGain, 0.5f, 2, {}, "0dB", 0.5f },
        { Base::logGain, 0.5f, 2, {}, "+20dB", 1.0f },
        { Base::logGain, 0.5f, 2, {}, "-40dB", 0.0f },
        { Base::toggle, 0, 1, {}, "on", 1.0f },
        { Base::toggle, 0, 1, {}, "ON", 1.0f },
        { Base::toggle, 0, 1, {}, "off", 0.0f },
        { Base::toggle, 0, 1, {}, "yes", 0.0f },
        { Base::plain, 0, 1, {}, "0.3", 0.3f },
        { Base::plain, 0, 1, {}, "7", 1.0f },
        { Base::plain, 0, 1, {}, "-1", 0.0f },
        { Base::stepped, 0, 1, {}, "0.6", 0.6f },
    };

    for (const auto& c : cases)
    {
        KindParameter p (c.kind, c.lo, c.hi, c.choices);
        EXPECT_NEAR (p.getValueForText (c.text), c.expected, 1.0e-4f) << "kind " << c.kind << ", text " << c.text;
    }
}

TEST (ParameterBase, TextWithoutANumberKeepsTheCurrentValue)
{
    for (int kind : { Base::plain, Base::stepped, Base::percent, Base::gain, Base::logGain, Base::frequency })
    {
        // Both ranges start above zero because the logarithmic maps divide by the lower end. The
        // frequency kind gets its usual span, the others share 0.5 to 2.
        KindParameter p (kind, kind == Base::frequency ? 20.0f : 0.5f, kind == Base::frequency ? 20000.0f : 2.0f);
        p.setValue (0.4f);
        // 0.4 differs from 0 and from both ends of the range, so a parser that fell back to zero
        // or to a limit would show.
        EXPECT_FLOAT_EQ (p.getValueForText ("loud"), 0.4f) << "kind " << kind;
        EXPECT_FLOAT_EQ (p.getValueForText (""), 0.4f) << "kind " << kind;
    }
}

TEST (ParameterBase, TextsOfEveryMappedKindReadBackAsTheirValue)
{
    // The tolerance follows from how coarse the text is. A whole percent is 0.01 of the range, and
    // one pan unit is 1 / 200 = 0.005.
    struct Case { int kind; float lo, hi; float tolerance; std::vector<float> values; };
    // The frequency row has its own list: 0.55 is about 893 Hz and still reads in Hz, while 0.62
    // would be about 1449 Hz and read in kHz.
    const std::vector<float> across { 0.1f, 0.33f, 0.5f, 0.62f, 0.87f, 1.0f };

    // Frequencies read back as Hz: the kHz texts of the upper range are display only.
    for (const auto& c : { Case { Base::percent, 0, 1, 0.01f, across }, Case { Base::pan, 0, 1, 0.005f, across },
                           Case { Base::frequency, 20, 20000, 0.005f, { 0.1f, 0.33f, 0.5f, 0.55f } },
                           Case { Base::gain, 0, 2, 0.005f, across }, Case { Base::gain, 0, 1, 0.005f, across },
                           Case { Base::logGain, 0.25f, 4, 0.005f, across } })
    {
        KindParameter p (c.kind, c.lo, c.hi);

        for (auto x : c.values)
            EXPECT_NEAR (p.getValueForText (p.textFromValue (x)), x, c.tolerance)
                << "kind " << c.kind << " at " << x << " reads " << p.textFromValue (x);
    }
}

TEST (ParameterBase, SetValueDrivesTheRampByKind)
{
    // x is the value set and target the physical value the ramp has to head for.
    struct Case { int kind; float lo, hi; float x; float target; };

    // Pan goes to the ramp unchanged here, 0.8 for 0.8, unlike the product's pan, which is
    // doubled. Gain shows both halves of its map: 0.25 gives 0.25 from the square, 0.75 gives 1.5
    // from the straight part. Toggles drive the ramp to 0 or 1 and need more than 0.5 to switch
    // on.
    const Case cases[] {
        { Base::percent, 0, 1, 0.3f, 0.3f },
        { Base::pan, 0, 1, 0.8f, 0.8f },
        { Base::gain, 0, 2, 0.5f, 1.0f },
        { Base::gain, 0, 2, 0.75f, 1.5f },
        { Base::gain, 0, 2, 0.25f, 0.25f },
        { Base::logGain, 0.5f, 2, 1.0f, 2.0f },
        { Base::logGain, 0.0f, 2, 0.5f, 1.0f },   // the map is not a number: the ramp goes to 1
        { Base::frequency, 20, 20000, 0.5f, 632.4555f },
        { Base::logarithmic, 1, 100, 0.5f, 10.0f },
        { Base::toggle, 0, 1, 0.7f, 1.0f },
        { Base::toggleAlt, 0, 1, 0.5f, 0.0f },
        { Base::plain, 0, 1, 0.7f, 0.01f },      // the plain kind leaves the ramp alone
        { Base::stepped, 0, 1, 0.7f, 0.01f },
    };

    for (const auto& c : cases)
    {
        KindParameter p (c.kind, c.lo, c.hi);
        p.setValue (c.x);
        // The tolerance scales with the target, about 0.063 for 632 Hz. For a target of 0 it is 0
        // as well, so that case has to match exactly.
        EXPECT_NEAR (p.ramp.getTarget(), c.target, c.target * 1.0e-4f) << "kind " << c.kind << " at " << c.x;
    }
}

// The host parameters as each format reports them: list, IDs, defaults, texts and parsing.
#include "ModuleTestSupport.h"

#include <cmath>

namespace qx41::moduletest
{
    namespace
    {
        // One row of the expected parameter list. A row's position counts too: it is the index
        // and, written in decimal, the ID that the host must report for that parameter.
        struct ExpectedParameter
        {
            juce::String name;
            float defaultValue;
            juce::String defaultText;
        };

        // Builds the list in the order the plug-in must report it: five parameters per drum, then
        // seven for the whole kit. With the five drums named below this gives 5 * 5 + 7 = 32 rows.
        // The tests compare by position, so moving a row here means expecting another index and
        // ID.
        std::vector<ExpectedParameter> expectedParameters()
        {
            std::vector<ExpectedParameter> list;

            // The same default of 0.5 reads as a different time per drum, so the texts are looked
            // up by name. The at() call below throws for a drum without an entry, so a new or
            // renamed drum needs one here.
            const std::map<juce::String, juce::String> decayTexts {
                { "Kick", "100ms" }, { "Snare", "100ms" }, { "Hi Hat 1", "500ms" }, { "Hi Hat 2", "500ms" }, { "Cymbal", "2.00sec" }
            };

            for (const auto& drum : drums())
            {
                const juce::String d (drum.name);
                list.push_back ({ d + " Volume", 1.0f, "0.0dB" });
                list.push_back ({ d + " Pan", 0.5f, "Center" });
                list.push_back ({ d + " Pitch", 0.5f, "0.0st" });
                list.push_back ({ d + " Decay", 0.5f, decayTexts.at (d) });
                // The text tells whether the drum plays, not whether it is muted: the default of 0
                // reads "on", and the sequencer tests set 1 to silence a drum.
                list.push_back ({ d + " Mute", 0.0f, "on" });
            }

            list.push_back ({ "Filter Cutoff", 1.0f, "20.0kHz" });
            list.push_back ({ "Filter Resonance", 0.0f, "0%" });
            list.push_back ({ "Drive", 0.0f, "0%" });
            list.push_back ({ "Reverb", 0.0f, "0%" });
            list.push_back ({ "Compressor", 0.0f, "0%" });
            // Unity gain sits at 0.71 rather than at the top of the range, where 1.0 reads
            // "6.0dB".
            list.push_back ({ "Master Gain", 0.71f, "0.0dB" });
            list.push_back ({ "Bypass", 0.0f, "off" });
            return list;
        }
    }

    //==============================================================================
    using ModuleParameters = FormatTest;

    TEST_P (ModuleParameters, AreTheThirtyTwoProductParametersInOrderWithIndexIds)
    {
        const auto params = productParameters (*host);
        const auto expected = expectedParameters();
        // Stops the test on a length mismatch, because the loop uses one index for both lists and
        // would otherwise read past the end of the shorter one.
        ASSERT_EQ (params.size(), expected.size());

        for (size_t i = 0; i < params.size(); ++i)
        {
            SCOPED_TRACE ("parameter " + std::to_string (i));
            EXPECT_EQ (params[i].index, (int) i) << "product parameters come first, in index order";
            EXPECT_EQ (params[i].id, juce::String ((int) i));
            EXPECT_EQ (params[i].name, expected[i].name);
            EXPECT_TRUE (params[i].automatable) << params[i].name;
        }
    }

    TEST_P (ModuleParameters, StartAtTheirDefaultsWithTheDefaultTexts)
    {
        const auto params = productParameters (*host);
        const auto expected = expectedParameters();
        ASSERT_EQ (params.size(), expected.size());

        for (size_t i = 0; i < params.size(); ++i)
        {
            SCOPED_TRACE (expected[i].name);

            // For VST2, which cannot report defaults, the host gives the value on creation.
            EXPECT_NEAR (params[i].defaultValue, expected[i].defaultValue, 1.0e-6);
            EXPECT_NEAR (params[i].currentValue, expected[i].defaultValue, 1.0e-6);
            // The default text and the current text are separate answers from the host. Both must
            // match while the parameter still has its default value.
            EXPECT_EQ (params[i].defaultText, expected[i].defaultText);
            EXPECT_EQ (params[i].currentText, expected[i].defaultText);
        }
    }

    // Asks for the text of values that the parameters do not currently have, mainly the ends of
    // their ranges, then checks that asking left every parameter at its default.
    TEST_P (ModuleParameters, DescribeOtherValues)
    {
        struct Row { juce::String parameter; float value; juce::String text; };
        std::vector<Row> rows {
            { "Master Gain", 1.0f, "6.0dB" },
            { "Master Gain", 0.0f, "-inf dB" },
            { "Kick Decay", 0.0f, "5ms" },
        };

        for (const auto& drum : drums())
        {
            rows.push_back ({ juce::String (drum.name) + " Pan", 0.0f, "100L" });
            rows.push_back ({ juce::String (drum.name) + " Pan", 1.0f, "100R" });
        }

        for (const auto& row : rows)
        {
            const auto index = parameterIndex (*host, row.parameter);
            ASSERT_GE (index, 0);
            EXPECT_EQ (host->getParameterText (index, row.value), row.text) << row.parameter << " at " << row.value;
        }

        // Describing a value does not change the parameter.
        for (const auto& p : productParameters (*host))
            EXPECT_EQ (host->getParameterValue (p.index), p.defaultValue) << p.name;
    }

    // Each row sets a start value, parses a text, turns the result back into text and checks that
    // the parameter still has its start value.
    TEST_P (ModuleParameters, ParseTextsIntoValues)
    {
        struct Row
        {
            juce::String parameter;
            float startValue;               // set before parsing
            juce::String text;
            // Left empty where the text is rounded and so does not name one exact value. Those
            // rows are checked only by turning the parsed value back into the same text.
            std::optional<float> value;     // expected value, if known exactly
        };

        // The start values differ from what the texts mean, so a parser that merely returned the
        // current value would fail. A pan text counts percent from the centre over half the range:
        // "37R" is 0.5 + 0.37 / 2 = 0.685.
        const std::vector<Row> rows {
            { "Master Gain", 0.71f, "-6.0dB", {} },
            { "Master Gain", 0.2f, "0.0dB", 0.71f },
            { "Drive", 0.2f, "50%", 0.5f },
            { "Kick Pan", 0.5f, "37R", 0.685f },
            { "Kick Pan", 0.1f, "Center", 0.5f },
            { "Filter Cutoff", 1.0f, "1.2kHz", {} },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE ((row.parameter + " from \"" + row.text + "\"").toStdString());
            const auto index = parameterIndex (*host, row.parameter);
            ASSERT_GE (index, 0);
            ASSERT_TRUE (host->setParameterValue (index, row.startValue));

            const auto parsed = host->getParameterValueForText (index, row.text);
            ASSERT_TRUE (parsed.has_value()) << "the text is not parsed";

            if (row.value)
            {
                EXPECT_NEAR (*parsed, *row.value, 1.0e-4);
            }

            // The text of the parsed value is the text that was parsed.
            EXPECT_EQ (host->getParameterText (index, *parsed), row.text);

            // Parsing does not change the parameter.
            EXPECT_NEAR (host->getParameterValue (index), row.startValue, 1.0e-6);
        }

        const auto masterGain = parameterIndex (*host, "Master Gain");
        // A direction check for a row without an exact value: -6 dB must lie below unity gain at
        // 0.71. A failed parse becomes 1.0 here, which fails the comparison instead of passing
        // unnoticed.
        EXPECT_LT (host->getParameterValueForText (masterGain, "-6.0dB").value_or (1.0f), 0.71f);
    }

    TEST_P (ModuleParameters, ParseTheirDefaultTextsIntoTheirDefaults)
    {
        for (const auto& p : productParameters (*host))
        {
            const auto parsed = host->getParameterValueForText (p.index, p.defaultText);
            ASSERT_TRUE (parsed.has_value()) << p.name << ": \"" << p.defaultText << "\" is not parsed";
            // The tolerance is wider than for values read directly, since a text carries only a
            // few digits of the value it was made from.
            EXPECT_NEAR (*parsed, p.defaultValue, 1.0e-3) << p.name << " from \"" << p.defaultText << "\"";
        }
    }

    TEST_P (ModuleParameters, KeepTheirValueForTextsThatAreNoValue)
    {
        // Differs from every default in the expected list (0, 0.5, 0.71 and 1), so a parameter
        // that fell back to its default on unreadable text would be noticed.
        constexpr float startValue = 0.3f;

        for (const auto& p : productParameters (*host))
        {
            ASSERT_TRUE (host->setParameterValue (p.index, startValue));

            for (const juce::String garbage : { "qwerty", "#!?", "" })
            {
                const auto parsed = host->getParameterValueForText (p.index, garbage);

                // Two answers are accepted for such a text: no value at all, or the value the
                // parameter already has. Any other number would move the parameter if a host
                // applied it.
                if (parsed.has_value())
                {
                    EXPECT_NEAR (*parsed, startValue, 1.0e-6) << p.name << " from \"" << garbage << "\"";
                }

                EXPECT_NEAR (host->getParameterValue (p.index), startValue, 1.0e-6) << p.name << " after \"" << garbage << "\"";
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleParameters, testing::ValuesIn (allFormats()), FormatNamer());
}

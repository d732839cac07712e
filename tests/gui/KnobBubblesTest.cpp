// The knob's value bubble and edit bubble: where they stand, how they fade in and out, a bubble
// hidden while out of sight, and a typed value reaching the host as one gesture.
#include "MarlithKnob.h"
#include "MarlithLookAndFeel.h"
#include "PointerInput.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using marlith::MarlithKnob;
using namespace qx41test;

namespace
{
    /** Every glyph is 17/32 of the font height wide: four of them at 14 px measure 29.75 px,
        which the bubble rounds up to a 30-pixel text. */
    struct FixedWidthTypeface : juce::CustomTypeface
    {
        FixedWidthTypeface()
        {
            setCharacteristics ("Fixed", 1.0f, false, false, '0');

            // The glyphs have empty outlines, so text set in this typeface takes up width but
            // leaves no pixels. A bubble drawn with it shows up in a snapshot by its box alone.
            for (auto c : juce::String ("0123456789.-nah"))
                addGlyph (c, {}, 17.0f / 32.0f);
        }
    };

    struct FixedFontLookAndFeel : marlith::MarlithLookAndFeel
    {
        // Replaces the popup font for any slider, so the bubble sizes expected below do not depend
        // on the fonts installed on the test machine.
        juce::Font getSliderPopupFont (juce::Slider&) override   { return juce::Font (typeface).withHeight (14.0f); }

        juce::Typeface::Ptr typeface { new FixedWidthTypeface() };
    };

    // What the component stores for the knob's 0.95.
    const float shownAlpha = 242.0f / 255.0f;

    /** A knob in popup mode 2 with typed values on, inside a shown window that is also the
        bubbles' parent. */
    struct BubbleFixture : ::testing::Test
    {
        BubbleFixture()
        {
            // Set on the parent alone: the knob and the bubbles become its children and inherit
            // the look-and-feel from it.
            parent.setLookAndFeel (&lookAndFeel);
            parent.addAndMakeVisible (knob);
            knob.setBounds (100, 40, 60, 60);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);   // a press does not move it
            knob.setKnobRange (0.0, 1.0, 0.001);
            knob.setParameter (&parameter);
            // Brings the slider to the parameter's 0.3 without a notification, so a test does not
            // start with a change already under way.
            knob.setKnobValue (parameter.getValue(), juce::dontSendNotification);
            knob.popupMode = 2;
            knob.editValueEnabled = true;
            knob.bubbleParent = &parent;
            // The test's mouse events press no real button, so the knob learns through this hook
            // that the left one is held.
            knob.readModifiers = leftButton;
        }

        ~BubbleFixture() override
        {
            // Drops the link while everything is still alive. The members are then destroyed in
            // reverse order, the knob and the parent before the look-and-feel they draw with.
            parent.setLookAndFeel (nullptr);
        }

        void press()
        {
            // The current point and the press origin are the same, so the press carries no drag
            // distance. At x = 30 it also lies inside the narrowest knob used here, 40 pixels
            // wide.
            knob.mouseDown (mouseEventOn (knob, { 30.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, 1, { 30.0f, 30.0f }));
        }

        // Both accessors dereference the knob's pointer, so a press or showEditBubble() must have
        // created the bubble first.
        MarlithKnob::MarlithBubbleKnob& valueBubble()             { return *knob.valueBubble; }
        MarlithKnob::MarlithBubbleEditValueKnob& editBubble()     { return *knob.editBubble; }

        /** The two bubbles seen alike. */
        struct Bubble
        {
            const char* name;
            juce::Component& component;
            juce::Timer& timer;
            juce::ComponentAnimator& animator;
            // The two bubbles start their fade-out differently, one from its timer callback and
            // one through fadeOut(), and these functions hide that difference from the loops.
            std::function<void()> fadeIn, fadeOut;
        };

        std::vector<Bubble> bubbles()
        {
            // The entries hold references into the knob's bubbles, and the lambdas capture the
            // same references. A list is therefore good while the knob keeps these bubbles; the
            // tests ask for a new list for each loop.
            auto& value = valueBubble();
            auto& edit = editBubble();
            return { { "value", value, value, value.animator, [&value] { value.fadeIn(); }, [&value] { value.timerCallback(); } },
                     { "edit", edit, edit, edit.animator, [&edit] { edit.fadeIn(); }, [&edit] { edit.fadeOut(); } } };
        }

        /** Shows both bubbles the way the user does: a press, and shift-click for the edit bubble. */
        void showBoth()
        {
            press();
            knob.showEditBubble();
        }

        bool fadesEnded()
        {
            // Called without a component, isAnimating() reports any running animation, a fading
            // proxy included. The same check thus serves for fades in and fades out.
            return ! valueBubble().animator.isAnimating() && ! editBubble().animator.isAnimating();
        }

        void showBothFully()
        {
            showBoth();
            // An ASSERT needs a function returning void and leaves just that function: on a
            // timeout the failure is recorded, and the calling test carries on after this helper.
            ASSERT_TRUE (pumpUntil ([this] { return fadesEnded(); }));
        }

        // Declaration order matters here: the look-and-feel and the parameter come before the
        // parent and the knob, so they outlive the components that point to them.
        FixedFontLookAndFeel lookAndFeel;
        TestParameter parameter { 0.3f };
        ShownParent parent;
        MarlithKnob knob { {} };
    };
}

TEST_F (BubbleFixture, ValueBubbleStandsBelowTheKnobSizedToItsText)
{
    // The left edge centres a nominal 50 pixels under the knob, although the bubble is 51 wide:
    // 100 + (60 - 50) / 2 = 105. The top is 5 pixels below the knob: 40 + 60 + 5 = 105.
    struct Case
    {
        juce::Rectangle<int> knobBounds;
        float offsetX, offsetY;
        juce::Rectangle<int> expected;
    };

    // In the last row the offsets 2.9 and -1.9 become 2 and -1, giving 105 + 2 = 107 and 105 - 1 =
    // 104. Rounding to the nearest pixel would give 108 and 103.
    const Case cases[] {
        { { 100, 40, 60, 60 }, 0.0f, 0.0f, { 105, 105, 51, 25 } },
        { { 100, 40, 40, 60 }, 0.0f, 0.0f, { 95, 105, 51, 25 } },    // narrower than the bubble
        { { 100, 40, 45, 60 }, 0.0f, 0.0f, { 98, 105, 51, 25 } },    // (45 - 50) / 2 truncates toward zero
        { { 100, 40, 60, 60 }, 2.9f, -1.9f, { 107, 104, 51, 25 } },  // offsets truncated
    };

    for (const auto& c : cases)
    {
        knob.setBounds (c.knobBounds);
        knob.bubbleOffsetX = c.offsetX;
        knob.bubbleOffsetY = c.offsetY;
        // The same knob serves all the rows, so a press has to place an existing bubble anew from
        // the knob's current bounds and offsets.
        press();

        ASSERT_NE (knob.valueBubble, nullptr);
        // The expected width of 51 rests on this text: its four characters make the 30-pixel text,
        // and another number of decimals would change the bounds too.
        EXPECT_EQ (valueBubble().text, "0.30");
        EXPECT_EQ (valueBubble().getBounds(), c.expected) << c.knobBounds.toString();
        EXPECT_EQ (valueBubble().getParentComponent(), &parent);
    }
}

TEST_F (BubbleFixture, EditBubbleIsAtLeastFiftyWideOrItsSetWidthCentredUnderTheKnob)
{
    struct Case
    {
        int knobWidth, editBubbleWidth;
        // shiftLeft is how far the bubble's left edge lies to the left of the knob's, which stays
        // at x = 100.
        int expectedWidth, shiftLeft;
    };

    // In the first row the automatic width is raised from the knob's 40 to 50, so the bubble
    // starts at 100 - (50 - 40) / 2 = 95. A set width of 80 is used as it is and gives 100 - (80 -
    // 40) / 2 = 80.
    const Case cases[] {
        { 40, -1, 50, 5 },
        { 40, 80, 80, 20 },
        { 60, 0, 60, 0 },     // 0 also means automatic
        { 45, 80, 80, 17 },   // (80 - 45) / 2 truncates
    };

    for (const auto& c : cases)
    {
        knob.setBounds (100, 40, c.knobWidth, 60);
        knob.editBubbleWidth = c.editBubbleWidth;
        knob.showEditBubble();

        ASSERT_NE (knob.editBubble, nullptr);
        EXPECT_EQ (editBubble().getBounds(), juce::Rectangle<int> (100 - c.shiftLeft, 105, c.expectedWidth, 28));
        // The editor is as large as the bubble but sits 2 pixels higher, so its top 2 rows are
        // clipped and the bottom 2 rows of the bubble stay free of it.
        EXPECT_EQ (editBubble().editor.getBounds(), juce::Rectangle<int> (0, -2, c.expectedWidth, 28));
        EXPECT_EQ (editBubble().editor.getText(), "0.300");
        // All five characters of "0.300" are selected, so the first key typed replaces the old
        // value.
        EXPECT_EQ (editBubble().editor.getHighlightedRegion(), juce::Range<int> (0, 5));
    }
}

TEST_F (BubbleFixture, BubblesFadeInToTheirAlphaAndOutThroughAProxy)
{
    showBoth();

    for (auto& b : bubbles())
    {
        EXPECT_TRUE (b.component.isVisible()) << b.name;
        EXPECT_TRUE (b.animator.isAnimating (&b.component)) << b.name;
        // The message loop has not run since showBoth(), so the animators' timers have had no
        // chance to finish the fade.
        EXPECT_LT (b.component.getAlpha(), shownAlpha) << b.name;   // the fade has only begun
    }

    ASSERT_TRUE (pumpUntil ([this] { return fadesEnded(); }));

    for (auto& b : bubbles())
        EXPECT_FLOAT_EQ (b.component.getAlpha(), shownAlpha) << b.name;

    // The value bubble paints its box and text; while the knob hides it, nothing.
    EXPECT_TRUE (hasVisiblePixels (snapshot (valueBubble())));
    knob.bubbleHidden = true;
    EXPECT_TRUE (isBlank (snapshot (valueBubble())));
    // Put back before the fade-out, because a proxy is a picture taken of the bubble when its fade
    // begins.
    knob.bubbleHidden = false;

    // Their timers: the knob's release for the value bubble, Escape for the edit bubble.
    const auto childrenWhenShown = parent.getNumChildComponents();
    knob.mouseUp (mouseEventOn (knob, { 30.0f, 30.0f }));
    pressKey (editBubble().editor, juce::KeyPress::escapeKey);

    // The real bubbles turn invisible as soon as their proxies take over. This wait therefore ends
    // near the start of the later fade, while the proxy counted below still exists.
    ASSERT_TRUE (pumpUntil ([this] { return ! valueBubble().isVisible() && ! editBubble().isVisible(); }));

    for (auto& b : bubbles())
        EXPECT_EQ (b.component.getAlpha(), 0.0f) << b.name;

    EXPECT_GT (parent.getNumChildComponents(), childrenWhenShown);   // the fading proxies
    ASSERT_TRUE (pumpUntil ([this] { return fadesEnded(); }));
    // The hidden bubbles remain children of the parent, so a count back at its earlier value means
    // that the proxies, and nothing else, have gone.
    EXPECT_EQ (parent.getNumChildComponents(), childrenWhenShown);
    // Checked again after the animations, since the end of a fade must not bring the real bubble
    // back.
    EXPECT_FALSE (valueBubble().isVisible());
    EXPECT_FALSE (editBubble().isVisible());
}

TEST_F (BubbleFixture, BubblesShowAgainAtOnceWhileTheirProxiesFade)
{
    showBothFully();
    const auto childrenWhenShown = parent.getNumChildComponents();

    for (auto& b : bubbles())
        b.fadeOut();

    // No messages are handled between the fade-out and showing again, so the proxies are certain
    // to be still fading when showBoth() runs.
    ASSERT_GT (parent.getNumChildComponents(), childrenWhenShown);
    showBoth();

    // Checked before the message loop runs: showing a bubble has to remove its proxy within the
    // call, or the old picture would fade on top of the new bubble.
    EXPECT_EQ (parent.getNumChildComponents(), childrenWhenShown);   // the proxies are gone
    ASSERT_TRUE (pumpUntil ([this] { return fadesEnded(); }));

    for (auto& b : bubbles())
    {
        EXPECT_TRUE (b.component.isVisible()) << b.name;
        EXPECT_FLOAT_EQ (b.component.getAlpha(), shownAlpha) << b.name;
    }
}

TEST_F (BubbleFixture, FadeInOnAFullyShownBubbleOnlyStopsItsTimer)
{
    showBothFully();

    for (auto& b : bubbles())
    {
        // Started by hand so that fadeIn() has a running timer to stop. Its 500 ms cannot run out
        // in between, as the loop body handles no messages.
        b.timer.startTimer (500);
        const auto bounds = b.component.getBounds();
        b.fadeIn();

        EXPECT_FALSE (b.timer.isTimerRunning()) << b.name;
        // The earlier fades had ended, so an animation found here could only be one that fadeIn()
        // started needlessly.
        EXPECT_FALSE (b.animator.isAnimating()) << b.name;
        EXPECT_TRUE (b.component.isVisible()) << b.name;
        EXPECT_FLOAT_EQ (b.component.getAlpha(), shownAlpha) << b.name;
        EXPECT_EQ (b.component.getBounds(), bounds) << b.name;
    }
}

TEST_F (BubbleFixture, ABubbleHiddenOutOfSightShowsAgain)
{
    showBothFully();
    const auto childrenWhenShown = parent.getNumChildComponents();

    // The window goes out of sight (as when it is minimised) and the bubbles time out: they
    // hide without a fade.
    parent.setVisible (false);

    for (auto& b : bubbles())
    {
        b.fadeOut();
        // Hiding happens within the call, so these checks need no wait.
        EXPECT_FALSE (b.component.isVisible()) << b.name;
        EXPECT_FALSE (b.animator.isAnimating()) << b.name;
        EXPECT_EQ (b.component.getAlpha(), 0.0f) << b.name;
    }

    EXPECT_EQ (parent.getNumChildComponents(), childrenWhenShown);   // no proxy

    parent.setVisible (true);
    // The bubbles were left at alpha 0, so making them visible is not enough: the fade has to run
    // again and raise the alpha, which the checks below confirm.
    showBoth();
    ASSERT_TRUE (pumpUntil ([this] { return fadesEnded(); }));

    for (auto& b : bubbles())
    {
        EXPECT_TRUE (b.component.isVisible()) << b.name;
        EXPECT_FLOAT_EQ (b.component.getAlpha(), shownAlpha) << b.name;
    }
}

//==============================================================================
namespace
{
    /** A processor whose one parameter is a cutoff of 0..200 that reads and writes "<n> Hz". */
    struct CutoffProcessor : juce::AudioProcessor
    {
        CutoffProcessor()
        {
            // The processor takes ownership of the parameter, and the member keeps a plain pointer
            // for the test. Only the value-to-text function is given; text is read by the default,
            // which takes the leading number: "150 Hz" reads as 150 and "loud" as 0.
            addParameter (cutoff = new juce::AudioParameterFloat (
                              juce::ParameterID { "cutoff", 1 }, "Cutoff", juce::NormalisableRange<float> (0.0f, 200.0f), 50.0f,
                              juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                  [] (float hertz, int) { return juce::String (juce::roundToInt (hertz)) + " Hz"; })));
        }

        const juce::String getName() const override                         { return "Cutoff"; }
        void prepareToPlay (double, int) override                           {}
        void releaseResources() override                                    {}
        using juce::AudioProcessor::processBlock;
        // The using declaration above keeps the base class's double-precision overload visible,
        // which this override would otherwise hide.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                        { return 0.0; }
        bool acceptsMidi() const override                                   { return false; }
        bool producesMidi() const override                                  { return false; }
        juce::AudioProcessorEditor* createEditor() override                 { return nullptr; }
        bool hasEditor() const override                                     { return false; }
        int getNumPrograms() override                                       { return 1; }
        int getCurrentProgram() override                                    { return 0; }
        void setCurrentProgram (int) override                               {}
        const juce::String getProgramName (int) override                    { return {}; }
        void changeProgramName (int, const juce::String&) override          {}
        void getStateInformation (juce::MemoryBlock&) override              {}
        void setStateInformation (const void*, int) override                {}

        juce::AudioParameterFloat* cutoff = nullptr;
    };

    /** What a host hears of its parameters, in order. */
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
            // The value arrives normalised, so 100 Hz of 0..200 is logged as "change 0.500". Three
            // decimals keep float noise out of the comparison.
            events.add ("change " + juce::String (value, 3));
        }

        // Left out of the log, so that it holds nothing but values and gesture limits.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override   { events.add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override     { events.add ("end"); }

        juce::StringArray events;
    };
}

TEST (KnobEditBubble, ReturnSetsTheParameterFromItsOwnParsingAsOneGesture)
{
    struct Case
    {
        const char* typed;
        // Whether the knob is given the parameter. The row without one shows that typing then
        // sends nothing to the host.
        bool bound;
        const char* hostHears;
        const char* shownAfter;
    };

    const Case cases[] {
        { "100",    true,  "begin|change 0.500|end", "100 Hz" },   // 100 of 0..200, not 100 normalised
        { "150 Hz", true,  "begin|change 0.750|end", "150 Hz" },
        { "999",    true,  "begin|change 1.000|end", "200 Hz" },   // the parameter's range clamps
        { "loud",   true,  "begin|change 0.000|end", "0 Hz" },     // unparsable: what the parameter makes of it
        { "0.7",    false, "",                       "0.7" },      // no parameter: nothing at all
    };

    for (const auto& c : cases)
    {
        // New objects for each row keep the log and the parameter's value from carrying over. The
        // processor comes before the knob, so the parameter outlives the knob bound to it.
        marlith::MarlithLookAndFeel lookAndFeel;
        CutoffProcessor processor;
        HostLog host;
        processor.addListener (&host);

        ShownParent parent;
        parent.setLookAndFeel (&lookAndFeel);
        MarlithKnob knob { {} };
        parent.addAndMakeVisible (knob);
        knob.setBounds (100, 40, 60, 60);
        knob.editValueEnabled = true;
        knob.bubbleParent = &parent;

        if (c.bound)
            knob.setParameter (processor.cutoff);

        // Opened directly, without a mouse press, so that a drag gesture of the knob cannot add
        // events to the log.
        knob.showEditBubble();
        auto& editor = knob.editBubble->editor;
        typeText (editor, c.typed);
        pressKey (editor, juce::KeyPress::returnKey);   // the editor tells its listener asynchronously

        if (c.bound)
        {
            // Begin, change and end make three events. Without a parameter there is nothing to
            // wait for, so that row skips the wait.
            EXPECT_TRUE (pumpUntil ([&] { return host.events.size() >= 3; })) << c.typed;
        }

        // The result is not used: if the text does not arrive in time, the comparison below fails
        // and shows what the editor holds instead.
        pumpUntil ([&] { return editor.getText() == juce::String (c.shownAfter); }, 10000);
        deliverPostedMessages();   // and nothing more comes
        EXPECT_EQ (host.events.joinIntoString ("|"), c.hostHears) << c.typed;
        EXPECT_EQ (editor.getText(), c.shownAfter) << c.typed;
        EXPECT_TRUE (knob.editBubble->isVisible()) << c.typed;   // the bubble stays open

        // The selection must cover the unit as well: for "100 Hz" that is 0 to 6.
        const auto allSelected = editor.getHighlightedRegion() == juce::Range<int> (0, editor.getTotalNumChars());
        EXPECT_EQ (allSelected, c.bound) << c.typed;   // no parameter: the typed text stays as typed

        // The log is declared after the processor and so destroyed before it; the processor must
        // not be left with a pointer to it.
        processor.removeListener (&host);
        parent.setLookAndFeel (nullptr);
    }
}

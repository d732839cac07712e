/*
 * Fills a grid of toggle buttons, one row per drum, from the mouse, from random values or from
 * built-in rhythms; the buttons' toggle states are the step data. Mouse presses and drags land on
 * the component itself, which looks up the step under the pointer and triggers a click on it. The
 * click flips the button and comes back through buttonClicked as a change message. Randomising a
 * row or loading a rhythm sets the buttons silently and sends one change message at the end, while
 * a new step count alone sends none.
 */
#include "SequencerWindow.h"

#include "EditorLayout.h"
#include "EmbeddedImages.h"

namespace
{
    // The built-in rhythms, 16 steps per row in drum order (x = on); both grid halves get them.
    constexpr std::array<std::array<const char*, SequencerWindow::numRows>, SequencerWindow::numRhythms> rhythms { {
        { "x.x.x.x.x.x.x.x.", "......xx......xx", "x..x....x..x....", "................", "x..x..x...x.x..." },   // Rumba
        { "x...x.x.x...x.x.", "x...x.x.x...x.x.", ".x.x.x.x.x.x.x.x", "................", "x..x..x...x.x..." },   // Beguine
        { "x.x.x.x.x.x.x.x.", "....x.......x...", "x.x....x.x.x....", "................", "x...x.x.x...x.x." },   // Samba
        { "x...x...x...x...", "......xx......xx", "..x.......x.....", "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x." },   // Mambo
        { "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x.", "..xx......xx....", "x.x.xxx.x.x.xxx.", "x..x..x...x.x..." },   // Chacha
        { "x...x.x.x...x.x.", "......xx......xx", "..x.......x.....", "x.x.xx.xx.x.xx.x", "x...x.x.x...x.x." },   // Guaracha
        { "x..xx..xx..xx..x", "......xx......xx", "..x.......x.....", "x.x.x.xxx.x.x.xx", "x...x.x.x...x.x." },   // Afro Cuban
        { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "x..x....x..x....", "................", "................" },   // Melenge
        { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "..xx......xx....", "................", "................" },   // Samba Cansion
    } };
}

SequencerWindow::SequencerWindow()
    : offA (loadEmbeddedImage ("qx41_step_a_off_png")), onA (loadEmbeddedImage ("qx41_step_a_on_png")),
      offB (loadEmbeddedImage ("qx41_step_b_off_png")), onB (loadEmbeddedImage ("qx41_step_b_on_png"))
{
    for (int step = 0; step < numSteps; ++step)
    {
        // Steps come in groups of four, in two looks, so beats are easy to count.
        const auto lookA = step % 8 < 4;
        const auto& off = lookA ? offA : offB;
        const auto& on = lookA ? onA : onB;

        // Buttons are created top row first (Cymbal), as they stack on screen.
        for (int row = numRows - 1; row >= 0; --row)
        {
            // The row's array owns the button. Steps run upwards from 0, so the index equals the
            // row's current size and set appends.
            auto* button = rows[(size_t) row].set (step, new juce::ImageButton());
            const auto bounds = layout::gridStep (row, step);
            button->setBounds (bounds.x, bounds.y, bounds.w, bounds.h);
            button->setClickingTogglesState (true);
            button->addListener (this);
            // Presses pass through to the grid, so one drag can cross many steps; a button that
            // took the press would also receive the rest of the drag. triggerClick still works on
            // it.
            button->setInterceptsMouseClicks (false, false);
            setOffOnImages (*button, off, on);
            addAndMakeVisible (button);
        }
    }

    random.setSeedRandomly();
}

SequencerWindow::~SequencerWindow() = default;

void SequencerWindow::setStepCount (int count)
{
    // The count is stored unchecked. With 24, steps 0 to 23 show and 24 to 31 are hidden.
    stepCount = count;

    for (auto& row : rows)
        for (int step = 0; step < row.size(); ++step)
            row[step]->setVisible (step < count);
}

void SequencerWindow::setStep (int row, int step, bool on, juce::NotificationType notification)
{
    // With a notification asked for, buttonClicked runs only if the state really changes; setting
    // a step to the value it already has sends nothing.
    if (auto* button = getStepButton (row, step))
        button->setToggleState (on, notification);
}

void SequencerWindow::randomiseRow (int row)
{
    if (row < 0 || row >= numRows)
        return;

    for (auto* button : rows[(size_t) row])
        button->setToggleState (random.nextBool(), juce::dontSendNotification);

    sendChangeMessage();
}

bool SequencerWindow::rhythmStep (int rhythm, int row, int step)
{
    // No index is checked here, so callers must keep all three in range. Rhythm 2, row 1 is
    // "....x.......x...", so steps 4 and 12 are on.
    return rhythms[(size_t) rhythm][(size_t) row][step] == 'x';
}

void SequencerWindow::loadPatternIntoGrid (int rhythm)
{
    if (rhythm < 0 || rhythm >= numRhythms)
        return;

    for (int step = 0; step < rhythmSteps; ++step)
    {
        for (int row = 0; row < numRows; ++row)
        {
            const auto on = rhythmStep (rhythm, row, step);
            setStep (row, step, on, juce::dontSendNotification);
            setStep (row, step + rhythmSteps, on, juce::dontSendNotification);
        }
    }

    // A smaller count may have hidden the second half, so all steps are shown before listeners
    // hear of the change.
    setStepCount (numSteps);
    sendChangeMessage();
}

juce::ImageButton* SequencerWindow::findStepButton (juce::Point<int> position) const
{
    for (const auto& row : rows)
        for (auto* button : row)
            if (button->getBounds().contains (position))
                return button;

    return nullptr;
}

juce::ImageButton* SequencerWindow::getStepButton (int row, int step) const
{
    if (row < 0 || row >= numRows)
        return nullptr;

    // OwnedArray returns nullptr for an index outside it, so the row alone needs a check.
    return rows[(size_t) row][step];
}

void SequencerWindow::buttonClicked (juce::Button*)
{
    // Change messages are asynchronous and merge while one is pending, so a listener must read the
    // whole grid instead of counting messages.
    sendChangeMessage();
}

void SequencerWindow::mouseDown (const juce::MouseEvent& event)
{
    lastTouched = findStepButton (event.getPosition());

    // triggerClick posts the click, so the step flips after this handler has returned.
    if (lastTouched != nullptr)
        lastTouched->triggerClick();
}

void SequencerWindow::mouseDrag (const juce::MouseEvent& event)
{
    // Every step the drag enters flips once; leaving it (also into a gap) and coming back flips it again.
    auto* under = findStepButton (event.getPosition());

    if (under != nullptr && under != lastTouched)
        under->triggerClick();

    lastTouched = under;
}

void SequencerWindow::mouseUp (const juce::MouseEvent&)
{
    lastTouched = nullptr;
}

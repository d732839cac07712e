/*
 * Paints a count on a small rounded badge, which setAmount sizes and refreshes.
 */
#include "MarlithTopNotificationAmount.h"

namespace marlith
{

MarlithTopNotificationAmount::MarlithTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

void MarlithTopNotificationAmount::setAmount (int n)
{
    setSize (11, 16);
    amount = n;
    repaint();
}

void MarlithTopNotificationAmount::paint (juce::Graphics& g)
{
    if (amount <= 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // Gives 0, not the minimum, for a size that is too small: 2 with minimum 3 becomes 0. At 11 x
    // 16 the background is 9 x 14 and the text area 7 x 12.
    const auto atLeast = [] (int size, int minimum) { return size < minimum ? 0 : size; };

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) atLeast (w - 2, 3), (float) atLeast (h - 2, 3), (float) cornerSize);

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawFittedText (juce::String (amount), 2, 2, atLeast (w - 4, 5), atLeast (h - 4, 5),
                      juce::Justification::centred, 1);
}

} // namespace marlith

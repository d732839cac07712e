/*
 * Paints a rounded panel from its public colours and corner size and lets mouse clicks through.
 */
#include "MarlithTopBox.h"

namespace marlith
{

MarlithTopBox::MarlithTopBox()
{
    setInterceptsMouseClicks (false, false);
}

void MarlithTopBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto corner = (float) cornerSize;

    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner);
    // Drawn one pixel taller than the outline that follows, which covers it except along the
    // bottom edge.
    g.setColour (edgeColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner, 1.0f);
}

} // namespace marlith

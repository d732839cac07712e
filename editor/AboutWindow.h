#pragma once

#include "MarlithBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about box: a translucent light panel centred over the main window with the maker's
    logo, the product name and version, the credits and a notice line. It covers the whole
    main window, hidden until `showWindow`; a click anywhere but the logo strip or the bubble
    closes it. Repeated clicks on the logo strip bring up a bubble whose text changes at fixed
    counts. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    /** Centres the box, lays it out again and fades the window in, with the click count at 0
        and no bubble. */
    void showWindow();
    /** Hides a shown window at once while a proxy image of it fades out over 300 ms. */
    void hideWindow();
    /** Places and fills the children; puts the bubble's first text back. */
    void layoutComponents();

    /** Counts clicks on the logo strip, hides the bubble when it is clicked, and closes the
        window on any other click. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::Drawable> logo;   // remade from the embedded SVG at every layout
    juce::Label nameLabel, versionLabel, codeHeading, codeCredit, designHeading, designCredit,
                qaHeading, qaCredit, noticeLabel;
    marlith::MarlithBubble bubble { 0.99f };
    juce::ComponentAnimator animator;       // fades the window itself
    int boxWidth = 240, boxHeight = 300;
    int boxX = 1, boxY = 1;                 // the box's corner in the window's coordinates
    int logoClicks = 0;                     // clicks on the logo strip since the last showWindow

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};

#include "QX41ProcessorEditor.h"

#include "MarlithLookAndFeel.h"
#include "QX41AudioProcessor.h"
#include "QX41PluginWindow.h"

namespace
{
    /** JUCE resolves every font's typeface through the default look-and-feel, whatever look-and-
        feel draws it: one of ours, for the whole module, makes every text of the window Open Sans.
        It lives as long as the module; the default look-and-feel is the module's own setting. */
    void useOpenSansEverywhere()
    {
        static marlith::MarlithLookAndFeel fonts;

        if (&juce::LookAndFeel::getDefaultLookAndFeel() != &fonts)
            juce::LookAndFeel::setDefaultLookAndFeel (&fonts);
    }
}

QX41ProcessorEditor::QX41ProcessorEditor (QX41AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner)
{
    useOpenSansEverywhere();
    setLookAndFeel (processor.lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize ((int) (designWidth * processor.windowScale), (int) (designHeight * processor.windowScale));
    setOpaque (true);

    window = std::make_unique<QX41PluginWindow> (processor, *this);
    addAndMakeVisible (*window);

    // The first layout also starts the save timer: every opening writes the settings once.
    resized();
}

QX41ProcessorEditor::~QX41ProcessorEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
    window.reset();
}

void QX41ProcessorEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2c2c2d));
}

void QX41ProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);
}

void QX41ProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    const auto scale = juce::jlimit (0.5, 2.0, getWidth() / (double) designWidth);
    processor.windowScale = scale;

    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setBounds (0, 0, window->getWidth(), window->getHeight());

    // Every change starts the delay again: a drag of the corner saves once, after its last change.
    startTimer (saveDelayMilliseconds);
}

void QX41ProcessorEditor::timerCallback()
{
    processor.saveGlobalSettings (QX41AudioProcessor::windowSizeKey);
    stopTimer();
}

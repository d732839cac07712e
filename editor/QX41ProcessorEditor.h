#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class QX41AudioProcessor;
class QX41PluginWindow;

/** The plug-in's editor: a resizable frame of fixed aspect that shows the main window, laid
    out at 912 x 672, scaled to the editor's size, and saves the scale (that key alone) once the
    size has stayed put for the save delay. */
class QX41ProcessorEditor : public juce::AudioProcessorEditor,
                            private juce::Timer
{
public:
    static constexpr int designWidth = 912;
    static constexpr int designHeight = 672;
    static constexpr int saveDelayMilliseconds = 1500;

    explicit QX41ProcessorEditor (QX41AudioProcessor&);
    ~QX41ProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    QX41PluginWindow* getWindow() const noexcept   { return window.get(); }

    /** The delayed save's timer, so that tests can watch it and run its callback without waiting. */
    juce::Timer& getSaveTimer() noexcept   { return *this; }

    /** The editor's and the main window's fill. */
    static void paintBackground (juce::Graphics&);

private:
    void timerCallback() override;

    std::unique_ptr<QX41PluginWindow> window;
    QX41AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX41ProcessorEditor)
};

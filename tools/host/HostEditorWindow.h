#pragma once

#include "HeadlessHost.h"

namespace qx41::host
{

/** The host's plug-in window: a desktop window that holds the plug-in's editor and follows
    its size, as a host's plug-in window does. */
class HeadlessHost::EditorWindow final : public juce::Component,
                                         private juce::ComponentListener
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editorToShow);
    ~EditorWindow() override;

    juce::AudioProcessorEditor& editor;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
};

} // namespace qx41::host

// The headless host's plug-in window: opening, resizing and reading back a plug-in's editor.

#include "HostEditorWindow.h"
#include "XDisplay.h"

namespace qx41::host
{

HeadlessHost::EditorWindow::EditorWindow (juce::AudioProcessorEditor& editorToShow)
    : editor (editorToShow)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    setSize (editor.getWidth(), editor.getHeight());
    editor.addComponentListener (this);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

HeadlessHost::EditorWindow::~EditorWindow()
{
    editor.removeComponentListener (this);
}

void HeadlessHost::EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The plug-in resized its editor (or adjusted a size the host gave it): the window follows.
    if (wasResized)
        setSize (editor.getWidth(), editor.getHeight());
}

//==============================================================================
juce::Result HeadlessHost::openEditor()
{
    if (instance == nullptr)
        return juce::Result::fail ("no instance");

    if (editorWindow != nullptr)
        return juce::Result::ok();

    if (! prepareBareDisplay())
        return juce::Result::fail ("no display to open the editor on");

    if (! instance->hasEditor())
        return juce::Result::fail ("the plug-in has no editor");

    auto* editor = instance->createEditorIfNeeded();

    if (editor == nullptr)
        return juce::Result::fail ("the plug-in did not create its editor");

    editorWindow = std::make_unique<EditorWindow> (*editor);
    pumpMessages (50);
    return juce::Result::ok();
}

void HeadlessHost::closeEditor()
{
    if (editorWindow == nullptr)
        return;

    // JUCE's X11 embedding answers some events of the plug-in's window with a message that
    // refers to the embedding component; let those arrive while it still exists: the server
    // has sent every event of what was asked so far, and everything posted while they were
    // handled has been delivered (messages arrive in the order they were posted).
    syncWithDisplay();

    for (int round = 0; round < 2; ++round)
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        pumpUntil ([delivered] { return *delivered; });
    }

    // As a host closes a plug-in window: the editor goes first, then the window.
    std::unique_ptr<juce::AudioProcessorEditor> editor (&editorWindow->editor);
    editorWindow->removeChildComponent (editor.get());

    if (instance != nullptr)
        instance->editorBeingDeleted (editor.get());

    editor.reset();
    editorWindow.reset();
    pumpMessages (10);
}

juce::AudioProcessorEditor* HeadlessHost::getEditor() const noexcept
{
    return editorWindow != nullptr ? &editorWindow->editor : nullptr;
}

juce::Rectangle<int> HeadlessHost::resizeEditor (int width, int height)
{
    if (editorWindow == nullptr)
        return {};

    auto& editor = editorWindow->editor;
    editor.setSize (width, height);

    // A VST2 plug-in hears of the new size from its window's configure event, which it handles
    // in one of the host's later idle calls; it may then adjust the size, and the host window
    // follows. Done when both agree. Its first layout after opening can still put its window
    // back to the size it opened at: a request it has not taken after a while is made again,
    // as the user would drag the frame again.
    const auto agreed = [&]
    {
        const auto own = getPluginEditorBounds();
        return ! own.has_value() || *own == editor.getLocalBounds();
    };

    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! pumpUntil (agreed, 500) && juce::Time::getMillisecondCounter() < end)
    {
        if (const auto own = getPluginEditorBounds())
            editor.setSize (own->getWidth(), own->getHeight());

        editor.setSize (width, height);
    }

    return editor.getLocalBounds();
}

juce::Image HeadlessHost::snapshotEditor()
{
    if (editorWindow == nullptr)
        return {};

    // Let the plug-in paint its window (its own message handling runs on timers).
    editorWindow->editor.repaint();
    pumpMessages (400);

    if (auto* peer = editorWindow->getPeer())
        return captureWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());

    return {};
}

juce::Image HeadlessHost::snapshotEditorOpenGLWindow()
{
    if (editorWindow == nullptr)
        return {};

    if (auto* peer = editorWindow->getPeer())
        if (const auto glWindow = findWindowWithOwnVisual ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle()))
            return captureWindow (glWindow);

    return {};
}

} // namespace qx41::host

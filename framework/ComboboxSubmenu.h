#pragma once

#include "MarlithSettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace marlith
{

/** The preset box of the top bar: a label with the current preset's name that opens a menu of
    the preset folder (one sub-menu per folder, one item per ".vkp" file). Choosing an item makes
    it current and sends a change message; the owner then loads getCurrentPresetPath(). The
    browser only lists and names files, it never opens them. Message thread only. */
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster,
                        private juce::Timer
{
public:
    /** Menu id of "Open presets folder". */
    static constexpr int openFolderItemId = 99999;

    /** Folders deeper than this below a root are not listed. */
    static constexpr int maxFolderDepth = 32;

    /** Delay of a deferred rebuild; a new request restarts it. */
    static constexpr int deferredRebuildMs = 1000;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    /** Deferred: no current item, and one full build deferredRebuildMs after the last request.
        Otherwise the folder tree is scanned and the menu rebuilt at once. */
    void rebuildMenu (bool deferred);

    /** Shows a preset by full path (either separator) or the name "Init". With showAsIs the text
        is shown unchanged and the current item is left alone. Otherwise the current item becomes
        the listed file the label names, or none (0) when no listed file matches. */
    void setCurrentPreset (const juce::String& pathOrName, bool showAsIs, bool rebuildFirst);

    /** Full path of the current item, or "" when there is none. */
    juce::String getCurrentPresetPath() const;

    /** Makes the item current (after a rebuild) and sends a change message;
        openFolderItemId only reveals the root folder. */
    void selectItem (int itemId);

    /** The next item, wrapping past the last; the first one when there is no current item. */
    void selectNext();

    /** The previous item, wrapping before the first; the last one when there is no current item. */
    void selectPrevious();

    /** Folder names (exact, case-sensitive) left out of the menu; rebuilds at once. */
    void setExcludedFolders (const juce::StringArray& folderNames);

    /** Name shown for a path: the text after the last separator, without its last extension
        unless the name starts with that dot (".vkp" stays ".vkp", "a.b.vkp" shows "a.b"). */
    static juce::String getDisplayName (const juce::String& path);

    // What the last build produced and what is current; item id n belongs to getItemPaths()[n - 1].
    int getCurrentId() const noexcept { return currentId; }     // 0 none, -1 while a deferred rebuild is pending
    int getNextId() const noexcept { return nextId; }           // 1 + the number of items
    const juce::StringArray& getItemPaths() const noexcept { return itemPaths; }
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    juce::String getPresetLabelText() const { return presetLabel.getText(); }

    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** When set, a click calls it instead of opening the menu. */
    std::function<void()> onClick;

    /** Shows a folder in the system's file manager; tests replace it. */
    std::function<void (const juce::File&)> revealFolder;

    // Options read at the next build. The product sets none of them.
    juce::String presetsFolder;             // root instead of the product data folder when not empty
    juce::StringArray extraRoots;           // listed in this order instead of the root when not empty
    bool hideFoldersWithoutPresets = false; // leave out folders with no direct "*.vkp" entry

private:
    void timerCallback() override;

    void buildMenu();
    juce::String getRootFolder() const;
    juce::StringArray getRootsToList() const;
    void addFolderToMenu (juce::PopupMenu& target, const juce::File& folder, juce::StringArray& foldersOnPath);
    void addPresetFiles (juce::PopupMenu& target, const juce::File& folder);
    int findInitItem() const;
    int findListedItem (const juce::String& path) const;
    void tickCurrentItem();

    bool menuBuilt = false;
    juce::Label presetLabel;
    juce::PopupMenu menu;
    juce::StringArray itemPaths;
    juce::StringArray excludedFolders;
    juce::StringArray builtRoots;   // the roots of the last build, for finding the root "Init"
    int nextId = 1;
    int currentId = 0;
    juce::uint32 lastDeferredRequestMs = 0;
    MarlithSettingsStore settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};

} // namespace marlith

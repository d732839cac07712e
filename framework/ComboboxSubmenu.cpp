#include "ComboboxSubmenu.h"

#include "ProductTexts.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace marlith
{

namespace
{
    constexpr const char* presetPattern = "*.vkp";
    constexpr const char* presetExtension = ".vkp";

    /** Natural order of the names, not case-sensitive. Names that differ only in case (possible
        here, not on Windows) fall back to a plain comparison so the order does not depend on the
        listing. A stable sort: compareNatural is not guaranteed to be a strict weak order, and
        std::sort may run past the range with one that is not. */
    std::vector<juce::File> sortedByName (const juce::Array<juce::File>& files)
    {
        std::vector<std::pair<juce::String, juce::File>> named;
        named.reserve ((size_t) files.size());

        for (auto& file : files)
            named.emplace_back (file.getFileName(), file);

        std::stable_sort (named.begin(), named.end(), [] (const auto& a, const auto& b)
        {
            const auto order = a.first.compareNatural (b.first);
            return order != 0 ? order < 0 : a.first < b.first;
        });

        std::vector<juce::File> sorted;
        sorted.reserve (named.size());

        for (auto& entry : named)
            sorted.push_back (std::move (entry.second));

        return sorted;
    }

    /** The folder's path with every link on the way resolved, so that a folder reached through
        a link is recognised as the folder it points to. */
    juce::String canonicalPath (const juce::File& folder)
    {
        if (auto* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
        {
            const auto path = juce::String::fromUTF8 (resolved);
            std::free (resolved);
            return path;
        }

        return folder.getFullPathName();
    }

    void tickItems (const juce::PopupMenu& menu, int currentId)
    {
        // One level per iterator: the recursive iterator stops at the first empty sub-menu.
        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
        {
            auto& item = iterator.getItem();

            if (item.subMenu != nullptr)
                tickItems (*item.subMenu, currentId);
            else if (! item.isSeparator && item.itemID != ComboboxSubmenu::openFolderItemId)
                item.isTicked = item.itemID == currentId;
        }
    }
}

ComboboxSubmenu::ComboboxSubmenu()
    : revealFolder ([] (const juce::File& folder) { folder.revealToUser(); })
{
    presetLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    presetLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (presetLabel);

    menu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    presetLabel.setLookAndFeel (nullptr);
    menu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (! deferred)
    {
        buildMenu();
        return;
    }

    currentId = -1;
    lastDeferredRequestMs = juce::Time::getMillisecondCounter();
    startTimer (deferredRebuildMs);
}

void ComboboxSubmenu::timerCallback()
{
    // A restarted JUCE timer can fire up to a tick of its thread (100 ms) early.
    const auto remainingMs = deferredRebuildMs - (int) (juce::Time::getMillisecondCounter() - lastDeferredRequestMs);

    if (remainingMs > 0)
    {
        startTimer (remainingMs);
        return;
    }

    buildMenu();
}

void ComboboxSubmenu::buildMenu()
{
    // A build answers any pending deferred request.
    stopTimer();

    menu.clear();
    itemPaths.clearQuick();
    nextId = 1;
    builtRoots = getRootsToList();

    for (auto& root : builtRoots)
    {
        const juce::File folder (root);
        juce::StringArray foldersOnPath { canonicalPath (folder) };
        addFolderToMenu (menu, folder, foldersOnPath);
        addPresetFiles (menu, folder);
    }

    menu.addSeparator();
    menu.addItem (openFolderItemId, "Open presets folder", true, false);
    menuBuilt = true;
}

juce::String ComboboxSubmenu::getRootFolder() const
{
    return presetsFolder.isNotEmpty() ? presetsFolder : settings.getProductDataFolder();
}

juce::StringArray ComboboxSubmenu::getRootsToList() const
{
    return extraRoots.isEmpty() ? juce::StringArray { getRootFolder() } : extraRoots;
}

void ComboboxSubmenu::addFolderToMenu (juce::PopupMenu& target, const juce::File& folder, juce::StringArray& foldersOnPath)
{
    for (auto entry : sortedByName (folder.findChildFiles (juce::File::findDirectories, false, "*")))
    {
        if (entry.isSymbolicLink())
        {
            const auto linked = entry.getNativeLinkedTarget();

            if (juce::File::isAbsolutePath (linked))
                entry = juce::File (linked);
        }

        if (! entry.isDirectory())
            continue;

        const auto name = entry.getFileName();

        if (! excludedFolders.isEmpty() && excludedFolders.contains (name))
            continue;

        if (hideFoldersWithoutPresets && entry.getNumberOfChildFiles (juce::File::findFilesAndDirectories, presetPattern) == 0)
            continue;

        // A link back to a folder that is being listed would recurse until the stack runs out;
        // a very deep tree is cut off for the same reason. foldersOnPath holds this folder's
        // ancestors and itself, so its size is the depth of the entry.
        const auto canonical = canonicalPath (entry);

        if (foldersOnPath.contains (canonical) || foldersOnPath.size() > maxFolderDepth)
            continue;

        foldersOnPath.add (canonical);

        juce::PopupMenu subMenu;
        addFolderToMenu (subMenu, entry, foldersOnPath);
        addPresetFiles (subMenu, entry);

        foldersOnPath.remove (foldersOnPath.size() - 1);
        target.addSubMenu (name, std::move (subMenu), true);
    }
}

void ComboboxSubmenu::addPresetFiles (juce::PopupMenu& target, const juce::File& folder)
{
    for (auto& file : sortedByName (folder.findChildFiles (juce::File::findFiles, false, presetPattern)))
    {
        // The listing reports a dangling link as a file; it is no preset.
        if (! file.existsAsFile())
            continue;

        const auto path = file.getFullPathName();
        const auto id = nextId++;
        target.addItem (id, getDisplayName (path), true, id == currentId);
        itemPaths.add (path);
    }
}

void ComboboxSubmenu::setCurrentPreset (const juce::String& pathOrName, bool showAsIs, bool rebuildFirst)
{
    if (rebuildFirst)
        buildMenu();

    if (showAsIs)
    {
        presetLabel.setText (pathOrName, juce::dontSendNotification);
        return;
    }

    // The current item is looked up in the list, so there has to be one.
    if (! menuBuilt)
        buildMenu();

    // The label and the current item always agree: the item is the listed file the label
    // names, or none. Otherwise Delete would name and remove a preset other than the one shown.
    if (pathOrName == ProductTexts::initialPresetText.restore())
    {
        presetLabel.setText (pathOrName, juce::dontSendNotification);
        currentId = findInitItem();
        return;
    }

    const auto path = pathOrName.replaceCharacter ('/', juce::File::getSeparatorChar());
    presetLabel.setText (getDisplayName (path), juce::dontSendNotification);
    currentId = findListedItem (path);
}

int ComboboxSubmenu::findInitItem() const
{
    const auto initName = ProductTexts::initialPresetText.restore();

    // The root's Init file is the one the processor starts with.
    for (auto& root : builtRoots)
        if (const auto index = itemPaths.indexOf (juce::File (root).getChildFile (initName + presetExtension).getFullPathName()); index >= 0)
            return index + 1;

    for (int i = 0; i < itemPaths.size(); ++i)
        if (getDisplayName (itemPaths[i]) == initName)
            return i + 1;

    return 0;
}

int ComboboxSubmenu::findListedItem (const juce::String& path) const
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return 0;

    return itemPaths.indexOf (path) + 1;
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    return currentId > 0 && currentId < nextId ? itemPaths[currentId - 1] : juce::String();
}

void ComboboxSubmenu::selectItem (int itemId)
{
    if (itemId == openFolderItemId)
    {
        if (revealFolder != nullptr)
            revealFolder (juce::File (getRootFolder()));

        return;
    }

    currentId = itemId;
    setCurrentPreset (getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectNext()
{
    // While a deferred rebuild is pending the ids belong to an old listing (a deleted file among
    // them): step through what is on disk now.
    if (isTimerRunning())
        buildMenu();

    auto id = currentId + 1;

    if (currentId < 1 || id >= nextId)
        id = 1;

    selectItem (id);
}

void ComboboxSubmenu::selectPrevious()
{
    if (isTimerRunning())
        buildMenu();

    auto id = currentId - 1;

    if (currentId < 1 || id < 1)
        id = nextId - 1;

    selectItem (id);
}

void ComboboxSubmenu::setExcludedFolders (const juce::StringArray& folderNames)
{
    excludedFolders = folderNames;
    buildMenu();
}

juce::String ComboboxSubmenu::getDisplayName (const juce::String& path)
{
    const auto lastSeparator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    const auto lastDot = path.lastIndexOfChar ('.');

    return lastDot > lastSeparator + 1 ? path.substring (lastSeparator + 1, lastDot)
                                       : path.substring (lastSeparator + 1);
}

void ComboboxSubmenu::tickCurrentItem()
{
    // Ticks are set when the menu is built, and the current item often changes right after
    // (a preset chosen or saved): bring them up to date before the menu is seen.
    tickItems (menu, currentId);
}

void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
    {
        onClick();
        return;
    }

    // The owner may have set the look-and-feel on a parent before adding the browser, which
    // sends no lookAndFeelChanged.
    menu.setLookAndFeel (&getLookAndFeel());
    tickCurrentItem();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (2)
                             .withStandardItemHeight (24);

    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<ComboboxSubmenu> (this)] (int result)
    {
        if (safeThis != nullptr && result != 0)
            safeThis->selectItem (result);
    });
}

void ComboboxSubmenu::resized()
{
    presetLabel.setBounds (getLocalBounds());
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menu.setLookAndFeel (&getLookAndFeel());
}

} // namespace marlith

// The sequencer's two menus (step rate, and patterns: save, load, random, row copy and paste)
// and the saving of a named pattern.

#include "QX41PluginWindow.h"

#include "QX41AudioProcessor.h"

namespace
{
    // One row of the tempo menu: item id, label, and the pair of values the processor stores. A
    // plain rate and its triplet share an index ("1/8" and "1/8T" are both 3), so index and flag
    // identify a row only together.
    struct StepRate
    {
        int id;
        const char* text;
        int rateIndex;
        bool triplet;
    };

    constexpr std::array<StepRate, 11> stepRates { {
        { 100, "BAR", 0, false },  { 101, "1/2", 1, false },  { 102, "1/2T", 1, true },
        { 103, "1/4", 2, false },  { 104, "1/4T", 2, true },  { 105, "1/8", 3, false },
        { 106, "1/8T", 3, true },  { 107, "1/16", 4, false }, { 108, "1/16T", 4, true },
        { 109, "1/32", 5, false }, { 110, "1/32T", 5, true },
    } };

    // Pattern files take the ids 1 to 50. The load branch is tested first, so raising this to 101
    // or beyond would let it swallow the ids of the fixed items.
    constexpr int maxPatternItems = 50;
    constexpr int savePatternId = 101, randomPatternId = 102;
    // Each range is a base plus a row or rhythm index, so paste row 4 is 214. The first bases lie
    // 100 apart, and a range must stay shorter than the gap to the next.
    constexpr int copyFromFirstId = 110, pasteToFirstId = 210, builtInRhythmFirstId = 310;

    constexpr std::array<const char*, 5> rowNames { "Kick", "Snare", "Hi Hat 1", "Hi Hat 2", "Cymbal" };
    constexpr std::array<const char*, SequencerWindow::numRhythms> rhythmNames {
        "Rumba", "Beguine", "Samba", "Mambo", "Chacha", "Guaracha", "Afro Cuban", "Melenge", "Samba Cansion"
    };

    juce::String tempoLabelText (const StepRate& rate)   { return juce::String ("Tempo: ") + rate.text; }
}

// Builds the menu anew because a tick is set when its item is added. The ids start at 100, so a
// tickedId of 0 leaves every row unticked.
void QX41PluginWindow::fillTempoMenu (int tickedId)
{
    tempoMenu.clear();

    for (const auto& rate : stepRates)
        tempoMenu.addItem (rate.id, rate.text, true, rate.id == tickedId);
}

void QX41PluginWindow::tempoMenuItemChosen (int id)
{
    // JUCE reports 0 when a menu closes without a choice; going on would rebuild the menu with no
    // tick.
    if (id == 0)
        return;

    for (const auto& rate : stepRates)
    {
        if (rate.id == id)
        {
            processor.rateIndex = rate.rateIndex;
            processor.triplet = rate.triplet;
            tempoLabel.setText (tempoLabelText (rate), juce::dontSendNotification);
        }
    }

    fillTempoMenu (id);
}

// Goes the other way from tempoMenuItemChosen: it finds the row for the processor's current pair
// and shows it. Index 3 with the triplet flag gives "Tempo: 1/8T" and ticks 106. A pair without a
// row, such as index 0 as a triplet, leaves the old label text and ticks nothing.
void QX41PluginWindow::updateTempoLabel()
{
    // Read once, so that the label, the tick and the shown copies all come from the same values.
    const auto rateIndex = processor.rateIndex.load();
    const auto triplet = processor.triplet.load();
    auto tickedId = 0;

    shownRateIndex = rateIndex;
    shownTriplet = triplet;

    for (const auto& rate : stepRates)
    {
        if (rate.rateIndex == rateIndex && rate.triplet == triplet)
        {
            tempoLabel.setText (tempoLabelText (rate), juce::dontSendNotification);
            tickedId = rate.id;
        }
    }

    fillTempoMenu (tickedId);
}

//==============================================================================
juce::File QX41PluginWindow::getPatternsFolder()
{
    return juce::File (settings.getProductDataFolder()).getChildFile ("Patterns");
}

// Rescans the folder and rebuilds patternNames along with the menu. A load id is a position in
// that list, so the two must change together.
void QX41PluginWindow::showPatternsMenu()
{
    patternNames.clear();
    juce::PopupMenu loadMenu;

    // The false keeps the scan out of subfolders. A folder that does not exist yet gives no
    // entries, and the load menu stays empty.
    for (const auto& entry : juce::RangedDirectoryIterator (getPatternsFolder(), false, "*.ptr", juce::File::findFiles))
    {
        if (patternNames.size() >= maxPatternItems)
            break;

        // The name goes in first, so the new size is the item's id: the third file gets id 3 and
        // sits at index 2.
        patternNames.add (entry.getFile().getFileNameWithoutExtension());
        loadMenu.addItem (patternNames.size(), patternNames[patternNames.size() - 1]);
    }

    // These have to be filled before they are added below, because addSubMenu takes its menu by
    // value.
    juce::PopupMenu copyMenu, pasteMenu;

    for (int row = 0; row < (int) rowNames.size(); ++row)
    {
        copyMenu.addItem (copyFromFirstId + row, rowNames[(size_t) row]);
        pasteMenu.addItem (pasteToFirstId + row, rowNames[(size_t) row]);
    }

    patternsMenu.clear();
    patternsMenu.addItem (savePatternId, "Save Pattern");
    patternsMenu.addSubMenu ("Load Pattern", loadMenu);
    patternsMenu.addSeparator();
    patternsMenu.addItem (randomPatternId, "Random Pattern");
    patternsMenu.addSeparator();
    patternsMenu.addSubMenu ("Copy From", copyMenu);
    patternsMenu.addSubMenu ("Paste To", pasteMenu);

    // The built-in rhythms answer their ids (310 to 318) but have no place in this menu.
    builtInRhythms.clear();

    for (int i = 0; i < (int) rhythmNames.size(); ++i)
        builtInRhythms.addItem (builtInRhythmFirstId + i, rhythmNames[(size_t) i]);
}

void QX41PluginWindow::patternsMenuItemChosen (int id)
{
    if (id == 0)
        return;

    // The list is often shorter than 50. With three files, id 4 fails the last test, matches no
    // later range and does nothing.
    if (id >= 1 && id <= maxPatternItems && id <= patternNames.size())
    {
        // The file is read into the processor, and the step count, grid and tempo label are then
        // refreshed from there.
        processor.readPatternFile (getPatternsFolder().getChildFile (patternNames[id - 1] + ".ptr").getFullPathName());
        applyStepCount (processor.stepCount);

        for (int step = 0; step < SequencerWindow::numSteps; ++step)
            for (int row = 0; row < SequencerWindow::numRows; ++row)
                sequencerWindow.setStep (row, step, processor.arpeggiator.getStep (row, step), juce::sendNotification);

        updateTempoLabel();
    }
    else if (id == savePatternId)
    {
        patternNameWindow.setPatternName ({});
        patternNameWindow.showWindow();
    }
    else if (id == randomPatternId)
    {
        for (int row = 0; row < SequencerWindow::numRows; ++row)
            sequencerWindow.randomiseRow (row);
    }
    else if (id >= copyFromFirstId && id < copyFromFirstId + SequencerWindow::numRows)
    {
        // Id 112 is row 2, "Hi Hat 1". The clipboard holds 32 values, so numSteps must not exceed
        // that. It starts with every step off, so pasting before any copy empties the row.
        for (int step = 0; step < SequencerWindow::numSteps; ++step)
            stepClipboard[(size_t) step] = sequencerWindow.getStepButton (id - copyFromFirstId, step)->getToggleState();
    }
    else if (id >= pasteToFirstId && id < pasteToFirstId + SequencerWindow::numRows)
    {
        for (int step = 0; step < SequencerWindow::numSteps; ++step)
            sequencerWindow.setStep (id - pasteToFirstId, step, stepClipboard[(size_t) step], juce::sendNotification);
    }
    else if (id >= builtInRhythmFirstId && id < builtInRhythmFirstId + SequencerWindow::numRhythms)
    {
        sequencerWindow.loadPatternIntoGrid (id - builtInRhythmFirstId);
        // Must come before applyStepCount, which reads this value back into shownStepCount.
        processor.stepCount = SequencerWindow::numSteps;
        applyStepCount (SequencerWindow::numSteps);
    }
}

// Hands the count to the arpeggiator, the strip and the grid, but does not write
// processor.stepCount; that is already set when the callers get here. shownStepCount takes the
// processor's own value, since that is what the poll compares.
void QX41PluginWindow::applyStepCount (int count)
{
    processor.arpeggiator.stepCount = count;
    shownStepCount = processor.stepCount.load (std::memory_order_relaxed);
    stepsWindow.setStepCount (count);
    sequencerWindow.setStepCount (count);
}

//==============================================================================
void QX41PluginWindow::savePatternWithDialogName()
{
    const auto name = patternNameWindow.getPatternName();

    // The dialog checked the name already; a name is never allowed to leave the folder.
    if (const auto problem = SetPatternNameWindow::checkPatternName (name); problem.isNotEmpty())
    {
        dialogs->tell ("Save Pattern", problem);
        return;
    }

    const auto file = getPatternsFolder().getChildFile (name + ".ptr");

    if (file.existsAsFile())
    {
        // The answer comes through a callback, which must cope with a window deleted in the
        // meantime: the SafePointer is then null. The path is captured by value because file is a
        // local.
        juce::Component::SafePointer<QX41PluginWindow> safeThis (this);
        dialogs->askOkCancel ("Overwrite", "Are you sure you want to overwrite " + name + "?",
                              [safeThis, path = file.getFullPathName()] (bool ok)
                              {
                                  if (auto* window = safeThis.getComponent(); window != nullptr && ok)
                                      window->writePattern (path);
                              });
    }
    else
    {
        writePattern (file.getFullPathName());
    }

    showPatternsMenu();
    // Closes the dialog whatever the overwrite answer is, so after a Cancel the user has to choose
    // Save Pattern again. A rejected name returns earlier and leaves the dialog open.
    patternNameWindow.setVisible (false);
}

void QX41PluginWindow::writePattern (const juce::String& path)
{
    // Creates the folder for the first save; if it already exists, this changes nothing.
    getPatternsFolder().createDirectory();

    if (const auto error = processor.writePatternFile (path); error.isNotEmpty())
        dialogs->tell ("Save Pattern", "The pattern could not be saved: " + error);

    // Needed although the caller rebuilds the menu too: after an overwrite question this may run
    // later than that rebuild.
    showPatternsMenu();
}

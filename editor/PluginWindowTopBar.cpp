// The top bar of the main window, and the background under the whole window.

#include "QX41PluginWindow.h"

#include "EditorLayout.h"
#include "QX41AudioProcessor.h"
#include "SharedData.h"

void QX41PluginWindow::createTopBar()
{
    knobList.clearQuick();
    knobList.minimiseStorageOverheads();
    buttonList.clearQuick();
    buttonList.minimiseStorageOverheads();

    addAndMakeVisible (backgroundImage);
    backgroundImage.setImage (processor.sharedImages->getImage (layout::backgroundSlot));
    backgroundImage.setBounds (0, 0, getWidth(), getHeight());
    backgroundImage.setInterceptsMouseClicks (false, false);
}

void QX41PluginWindow::showOptionsMenu()
{
    optionsMenu.clear();
}

void QX41PluginWindow::showPatternsMenu()
{
    patternsMenu.clear();
}

void QX41PluginWindow::updateTempoLabel()
{
}

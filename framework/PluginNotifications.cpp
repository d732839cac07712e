#include "PluginNotifications.h"

namespace marlith
{

PluginNotifications::PluginNotifications (const juce::String& productNameWithoutBlanks)
    : juce::Thread ("VeldrimarkPN"),
      productName (productNameWithoutBlanks)
{
}

PluginNotifications::~PluginNotifications()
{
    stopThread (-1);
}

void PluginNotifications::reloadNotifications()
{
    notifications.clear();
}

} // namespace marlith

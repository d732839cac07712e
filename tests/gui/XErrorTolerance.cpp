// JUCE windows in a test process under a bare Xvfb: the display is prepared before any test
// runs (window-manager atoms created, X errors reported instead of ending the process).
#include "XDisplay.h"

namespace
{
    const bool displayPrepared = qx41::host::prepareBareDisplay();
}

#include "MarlithLookAndFeel.h"

namespace marlith
{

MarlithLookAndFeel::MarlithLookAndFeel()
{
    setUsingNativeAlertWindows (true);
}

} // namespace marlith

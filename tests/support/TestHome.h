#pragma once

#include "TemporaryFiles.h"

namespace qx41test
{
    /** Points HOME and the XDG folders at a new temporary folder (once per process). */
    inline juce::File useTemporaryHome()
    {
        static const juce::File home = pointHomeAtNewFolder ("qx41-test-home-");
        return home;
    }

    /** The documents folder that the product uses under the temporary home. */
    inline juce::File documentsFolder()
    {
        return useTemporaryHome().getChildFile ("Documents");
    }
}

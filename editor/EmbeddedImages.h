#pragma once

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A PNG compiled into the module, decoded; an invalid image when there is none by that name. */
inline juce::Image loadEmbeddedImage (const juce::String& resourceName)
{
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

/** An image button of two states: normal and over image = off, down image = on, all opaque, and
    the button takes the size of its images. */
inline void setOffOnImages (juce::ImageButton& button, const juce::Image& off, const juce::Image& on)
{
    button.setImages (true, true, true,
                      off, 1.0f, juce::Colours::transparentBlack,
                      off, 1.0f, juce::Colours::transparentBlack,
                      on, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing of stored XML (host chunks, presets, patterns, settings, clipboard text) that a
    damaged or hostile file cannot hang or crash.

    JUCE's XML parser loops forever on a processing instruction inside an element and reads
    past the end of the text on an unfinished character reference or invalid UTF-8. None of
    our files holds such constructs, so texts that do are refused before parsing. */
namespace SafeXml
{
    /** Text from raw bytes, with the UTF-8 checked (invalid bytes are converted, not kept). */
    juce::String textFromBytes (const void* data, size_t numBytes);

    /** True when the text holds nothing the parser cannot take safely. */
    bool isSafeToParse (const juce::String& text);

    /** The document element, or nothing when the text is unsafe or does not parse. Like the
        JUCE parser, this hands back what it could read of a cut-off document. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** parse() of a file's whole content. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
}

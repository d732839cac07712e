#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing of stored XML (host chunks, presets, patterns, settings, clipboard text) that a
    damaged or hostile file cannot hang or crash.

    JUCE's XML parser loops forever on a processing instruction inside an element, reads past
    the end of the text on an unfinished character reference or invalid UTF-8, overflows the
    stack on deeply nested elements and slows down quadratically on many names or on long
    attribute values full of character references. None of our files holds such constructs
    (they are one element with a few hundred attributes), so texts that do are refused before
    parsing, and long reference-laden values are decoded here. */
namespace SafeXml
{
    /** Text from raw bytes, with the UTF-8 checked (invalid bytes are converted, not kept). */
    juce::String textFromBytes (const void* data, size_t numBytes);

    /** True when the text holds nothing the parser cannot take safely: no processing
        instruction but a leading XML declaration, no DOCTYPE, only complete character
        references, elements at most 64 deep, at most 4096 tag and attribute names, and no
        repeated attribute name with a long reference-laden value. One pass over the text. */
    bool isSafeToParse (const juce::String& text);

    /** The document element, or nothing when the text is unsafe or does not parse. Like the
        JUCE parser, this hands back what it could read of a cut-off document. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** As parse(), also giving the parser's error text (empty when it reported none). */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& parseError);

    /** parse() of a file's whole content. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
}

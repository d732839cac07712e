#include "SafeXml.h"

namespace SafeXml
{

namespace
{
    bool isDigit (juce::juce_wchar c) noexcept      { return c >= '0' && c <= '9'; }
    bool isHexDigit (juce::juce_wchar c) noexcept   { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    /** True for the entity forms that the parser reads to a closing ';'. */
    bool isCompleteEntity (const juce::String& text, int ampersand)
    {
        for (auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (text.substring (ampersand, ampersand + (int) strlen (named)) == named)
                return true;

        if (text[ampersand + 1] != '#')
            return false;

        const auto hex = text[ampersand + 2] == 'x' || text[ampersand + 2] == 'X';
        auto i = ampersand + (hex ? 3 : 2);
        const auto first = i;
        const auto maxDigits = hex ? 8 : 12;

        while (i - first < maxDigits && (hex ? isHexDigit (text[i]) : isDigit (text[i])))
            ++i;

        return i > first && text[i] == ';';
    }
}

juce::String textFromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    return juce::String::createStringFromData (data, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max()));
}

bool isSafeToParse (const juce::String& text)
{
    auto body = text.trimStart();

    // The one processing instruction we accept is the leading XML declaration.
    if (body.startsWith ("<?xml"))
    {
        const auto end = body.indexOf ("?>");

        if (end < 0)
            return false;

        body = body.substring (end + 2);
    }

    if (body.contains ("<?") || body.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    for (auto i = body.indexOfChar ('&'); i >= 0; i = body.indexOfChar (i + 1, '&'))
        if (! isCompleteEntity (body, i))
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (text.isEmpty() || ! isSafeToParse (text))
        return nullptr;

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return nullptr;

    return parse (textFromBytes (bytes.getData(), bytes.getSize()));
}

} // namespace SafeXml

/*
 * Parses XML with juce::XmlDocument only after the text has passed two checks: a byte scan for
 * constructs that are refused, and an XmlDocumentWalk that applies limits and lists the values
 * called slow. Those values are cut out before parsing, decoded here and set on the finished
 * elements by position. If the parsed tree does not match the walk, the uncut text is parsed
 * instead. Files and plain texts take the same path, and null answers both a refusal and a
 * failure.
 */
#include "SafeXml.h"

#include "XmlDocumentWalk.h"

#include <string_view>
#include <vector>

namespace SafeXml
{

namespace
{
    bool isDigit (char c) noexcept      { return c >= '0' && c <= '9'; }
    bool isHexDigit (char c) noexcept   { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool startsWith (std::string_view text, std::string_view prefix) noexcept
    {
        // substr stops at the end of the text, so a text shorter than the prefix compares unequal
        // without reading past it.
        return text.substr (0, prefix.size()) == prefix;
    }

    bool startsWithIgnoreCase (std::string_view text, std::string_view prefix) noexcept
    {
        if (text.size() < prefix.size())
            return false;

        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

        for (size_t i = 0; i < prefix.size(); ++i)
            if (lower (text[i]) != lower (prefix[i]))
                return false;

        return true;
    }

    /** True for the entity forms that the parser reads to a closing ';'; `text` starts at the '&'. */
    bool isCompleteEntity (std::string_view text) noexcept
    {
        for (auto named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWith (text, named))
                return true;

        if (! startsWith (text, "&#"))
            return false;

        // A numeric reference needs at least one digit and at most 8 hex or 12 decimal ones, which
        // fits the 64-bit code in decodeValue. "&#x41;" has two digits and its ';' at index 5, so
        // it passes; "&#;" and "&#x123456789;" fail.
        const auto hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
        const auto first = hex ? (size_t) 3 : (size_t) 2;
        const auto maxDigits = hex ? (size_t) 8 : (size_t) 12;
        auto i = first;

        while (i < text.size() && i - first < maxDigits && (hex ? isHexDigit (text[i]) : isDigit (text[i])))
            ++i;

        return i > first && i < text.size() && text[i] == ';';
    }

    /** The constructs the parser cannot take, found in one pass over the UTF-8 bytes: every
        one is ASCII, and no byte of a multi-byte character is. (Indexing the string instead
        walks it from its start each time.) */
    bool holdsOnlySafeConstructs (const juce::String& text)
    {
        const auto all = XmlDocumentWalk::bytesOf (text);
        // The subtraction below needs both pointers to lie in one buffer, so bytesOf must view the
        // string's own bytes.
        const auto* const start = text.getCharPointer().findEndOfWhitespace().getAddress();
        auto body = all.substr ((size_t) (start - all.data()));

        // The one processing instruction we accept is the leading XML declaration.
        if (startsWith (body, "<?xml"))
        {
            const auto end = body.find ("?>");

            if (end == std::string_view::npos)
                return false;

            body.remove_prefix (end + 2);
        }

        // The scan takes no notice of context: a bare '&' or a "<?" inside a comment or a CDATA
        // section refuses the text as well.
        for (size_t i = 0; i < body.size(); ++i)
        {
            if (body[i] == '<')
            {
                const auto rest = body.substr (i);

                if (startsWith (rest, "<?") || startsWithIgnoreCase (rest, "<!DOCTYPE"))
                    return false;
            }
            else if (body[i] == '&' && ! isCompleteEntity (body.substr (i)))
            {
                return false;
            }
        }

        return true;
    }

    /** A value's characters with its references decoded, as the parser decodes them. */
    juce::String decodeValue (std::string_view value)
    {
        juce::MemoryOutputStream decoded (value.size());

        for (size_t i = 0; i < value.size();)
        {
            if (value[i] != '&')
            {
                // Text up to the next '&', or to the end when find returns npos, is copied in one
                // write.
                const auto run = std::min (value.find ('&', i), value.size()) - i;
                decoded.write (value.data() + i, run);
                i += run;
                continue;
            }

            const auto reference = value.substr (i, value.find (';', i) + 1 - i);
            i += reference.size();

            if (reference.size() < 4 || reference.back() != ';')   // never, after holdsOnlySafeConstructs
                decoded.write (reference.data(), reference.size());
            else if (reference == "&amp;")       decoded << '&';
            else if (reference == "&lt;")   decoded << '<';
            else if (reference == "&gt;")   decoded << '>';
            else if (reference == "&quot;") decoded << '"';
            else if (reference == "&apos;") decoded << '\'';
            else
            {
                const auto hex = reference[2] == 'x' || reference[2] == 'X';
                juce::int64 code = 0;

                // The offsets drop the "&#" or "&#x" and the ';': "&#x41;" leaves "41", so 4 * 16
                // + 1 = 65, and "&#65;" leaves "65", so 6 * 10 + 5 = 65, both 'A'.
                for (auto c : reference.substr (hex ? 3 : 2, reference.size() - (hex ? 4 : 3)))
                    code = hex ? (code << 4) | juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c)
                               : code * 10 + (c - '0');

                // The parser appends the code as a one-character string: 0 adds nothing.
                if (const auto character = (juce::juce_wchar) code; character != 0)
                    decoded.appendUTF8Char (character);
            }
        }

        return decoded.toUTF8();
    }

    // Lists the elements in document order, parent before children, without text nodes.
    // slow.element is an index into this list, so the order must match the walk's: a root with
    // children a and c, where a holds b, gives root, a, b, c.
    void collectElements (juce::XmlElement& element, std::vector<juce::XmlElement*>& elements)
    {
        elements.push_back (&element);

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                collectElements (*child, elements);
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String& parseError)
    {
        juce::XmlDocument document (text);
        auto element = document.getDocumentElement();
        // getDocumentElement does the parsing, so the error is read after it.
        parseError = document.getLastParseError();
        return element;
    }
}

juce::String textFromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // The size parameter is an int; the clamp keeps a larger count from turning negative.
    return juce::String::createStringFromData (data, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max()));
}

bool isSafeToParse (const juce::String& text)
{
    // The walk is built only when the scan has passed.
    return holdsOnlySafeConstructs (text) && XmlDocumentWalk (text).isWithinLimits();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& parseError)
{
    // A refusal before parsing returns null with this text empty, which tells it from an error the
    // parser reports.
    parseError.clear();

    if (text.isEmpty() || ! holdsOnlySafeConstructs (text))
        return nullptr;

    const XmlDocumentWalk walk (text);

    if (! walk.isWithinLimits())
        return nullptr;

    if (walk.getSlowValues().empty())
        return parseText (text, parseError);

    // The parser reads the slow values as empty ones; they are decoded here and set on the
    // elements afterwards.
    const auto bytes = XmlDocumentWalk::bytesOf (text);
    juce::MemoryOutputStream spliced (bytes.size());
    size_t copied = 0;

    // Copies the stretches between the slow values, which must come in ascending order without
    // overlap, or the unsigned length wraps. For 100 bytes with one value from 20 up to 90, bytes
    // 0 to 19 and 90 to 99 are kept.
    for (const auto& slow : walk.getSlowValues())
    {
        spliced.write (bytes.data() + copied, slow.begin - copied);
        copied = slow.end;
    }

    spliced.write (bytes.data() + copied, bytes.size() - copied);

    auto root = parseText (spliced.toUTF8(), parseError);

    if (root == nullptr)
        return nullptr;

    std::vector<juce::XmlElement*> elements;
    collectElements (*root, elements);

    for (const auto& slow : walk.getSlowValues())
    {
        auto* element = slow.element < (int) elements.size() ? elements[(size_t) slow.element] : nullptr;
        const juce::Identifier name (slow.name);

        // Should the walk ever part ways with the parser, the parser reads the text as it is.
        if (element == nullptr || ! element->hasAttribute (slow.name) || element->getStringAttribute (name).isNotEmpty())
            return parseText (text, parseError);

        element->setAttribute (name, decodeValue (bytes.substr (slow.begin, slow.end - slow.begin)));
    }

    return root;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    juce::String parseError;
    return parse (text, parseError);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A missing or unreadable file gives null here; an empty one becomes an empty text, which
    // parse refuses.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return nullptr;

    return parse (textFromBytes (bytes.getData(), bytes.getSize()));
}

} // namespace SafeXml

/*
 * Runs a cursor over the text and makes the parser's decisions, counting names and levels and
 * noting costly attribute values where the parser would build elements. The constructor does the
 * whole walk: it passes the declaration, then reads the document element, and readNextElement()
 * and readChildElements() call each other for nested ones. Three flags steer it: outOfData when
 * the text runs out, failed where the parser would give up, refused when a limit is broken. Only
 * refused changes the answer of isWithinLimits().
 */
#include "XmlDocumentWalk.h"

#include <algorithm>
#include <cstring>

namespace
{
    /** Tag and attribute names as JUCE's parser reads them. */
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        // Codes 128 to 159 take this branch too and match none of its ranges, so they end a name.
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';

        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    juce::CharPointer_UTF8 findEndOfToken (juce::CharPointer_UTF8 p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }
}

// The view and the cursor point into the same character data, which lets readQuotedValue() turn a
// cursor address into a byte offset. The recorded ranges are therefore offsets into this very
// text.
XmlDocumentWalk::XmlDocumentWalk (const juce::String& text)
    : bytes (bytesOf (text)), input (text.getCharPointer())
{
    skipNextWhiteSpace();

    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

        // An unfinished declaration ends the walk with no flag but the limits intact:
        // isWithinLimits() stays true and no slow value is listed.
        if (headerEnd.isEmpty())
            return;

        input = headerEnd + 2;
        skipNextWhiteSpace();
    }

    readNextElement (0);
}

void XmlDocumentWalk::skipNextWhiteSpace()
{
    for (;;)
    {
        input.incrementToEndOfWhitespace();

        if (input.isEmpty())
        {
            outOfData = true;
            return;
        }

        if (*input != '<')
            return;

        // The tests run left to right, so a text that ends early stops them at its null terminator
        // before a later index is read.
        if (input[1] == '!' && input[2] == '-' && input[3] == '-')
        {
            input += 4;

            if (! skipPast ("-->"))
                return;
        }
        else if (input[1] == '?')
        {
            input += 2;

            if (! skipPast ("?>"))
                return;
        }
        else
        {
            return;
        }
    }
}

bool XmlDocumentWalk::skipPast (const char* terminator)
{
    // indexOf() counts characters and += steps by characters, so multi-byte text before the
    // terminator does not upset the jump.
    const auto found = input.indexOf (juce::CharPointer_ASCII (terminator));

    if (found < 0)
    {
        outOfData = true;
        return false;
    }

    input += found + (int) strlen (terminator);
    return true;
}

juce::juce_wchar XmlDocumentWalk::readNextChar() noexcept
{
    const auto c = input.getAndAdvance();

    if (c == 0)
    {
        outOfData = true;
        // getAndAdvance() has stepped over the terminator. Going back keeps the cursor on it, so
        // that later reads find the end again and not the memory behind it.
        --input;
    }

    return c;
}

// False when no element was read.
bool XmlDocumentWalk::readNextElement (int depth)
{
    skipNextWhiteSpace();

    if (outOfData || *input != '<')
        return false;

    ++input;
    auto endOfToken = findEndOfToken (input);

    if (endOfToken == input)
    {
        skipNextWhiteSpace();
        endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            failed = true;
            return false;
        }
    }

    // Callers pass their own level, so the document element becomes level 1; level 64 is still
    // walked and level 65 refused.
    if (++depth > maxDepth || ++names > maxNames)
    {
        refused = true;
        return false;
    }

    // Numbered before its children are read, which gives the order of the start tags: a parent is
    // 0, its first child 1.
    const auto element = elements++;
    input = endOfToken;
    // One list serves all elements. A child may clear it, because children are read only after
    // this element's attributes are done.
    attributeNames.clear();

    for (;;)
    {
        skipNextWhiteSpace();
        const auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            break;
        }

        if (c == '>')
        {
            ++input;
            readChildElements (depth);
            break;
        }

        if (! isIdentifierChar (c))
        {
            // Running out of text inside a tag is no failure here, but an enclosing
            // readChildElements() then sees outOfData and fails.
            failed = ! outOfData;
            break;
        }

        const auto nameStart = input;
        input = findEndOfToken (input);
        const juce::String name (nameStart, input);
        skipNextWhiteSpace();

        if (readNextChar() != '=')
        {
            failed = true;
            break;
        }

        skipNextWhiteSpace();

        // Without a quote the parser ends the element here, without an error.
        if (*input != '"' && *input != '\'')
            break;

        if (++names > maxNames)
        {
            refused = true;
            break;
        }

        readQuotedValue (element, name);

        if (stopped())
            break;

        // Added after the value is read, so readQuotedValue() compares the name with earlier
        // attributes and not with itself.
        attributeNames.add (name);
    }

    // True even when the walk stopped inside the element, which is why readChildElements() tests
    // stopped() as well.
    return true;
}

void XmlDocumentWalk::readQuotedValue (int element, const juce::String& name)
{
    const auto quote = (char) readNextChar();
    const auto begin = (size_t) (input.getAddress() - bytes.data());

    // Every '&' begins a complete reference, none of which holds a quote, so the
    // value ends at the next quote byte.
    const auto end = bytes.find (quote, begin);

    if (end == std::string_view::npos)
    {
        failed = true;
        return;
    }

    const auto value = bytes.substr (begin, end - begin);

    // For example, 2048 references of four bytes each make 8192 bytes, and 2048 x 8192 = 16777216
    // just counts as slow.
    if ((double) std::count (value.begin(), value.end(), '&') * (double) value.size() >= slowValueCost)
    {
        // parse() sets the decoded value by name, which finds the first of the name.
        if (attributeNames.contains (name))
        {
            refused = true;
            return;
        }

        slowValues.push_back ({ element, name, begin, end });
    }

    input = juce::CharPointer_UTF8 (bytes.data() + end + 1);
}

void XmlDocumentWalk::readChildElements (int depth)
{
    for (;;)
    {
        const auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
        {
            failed = true;
            return;
        }

        if (*input == '<')
        {
            const auto c1 = input[1];

            if (c1 == '/')
            {
                // The name is not compared, so any closing tag ends the element. Without a '>' the
                // cursor stays put and each enclosing level returns at the same spot.
                const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                if (closeTag >= 0)
                    input += closeTag + 1;

                return;
            }

            if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;

                if (! skipPast ("]]>"))
                {
                    failed = true;
                    return;
                }
            }
            else if (! readNextElement (depth) || stopped())
            {
                return;
            }
        }
        else
        {
            input = preWhitespaceInput;

            if (! skipText())
                return;
        }
    }
}

// Character data up to the next tag, with the comments inside it.
bool XmlDocumentWalk::skipText()
{
    for (;;)
    {
        const auto c = *input;

        if (c == 0)
        {
            failed = outOfData = true;
            return false;
        }

        if (c == '<')
        {
            if (! (input[1] == '!' && input[2] == '-' && input[3] == '-'))
                return true;

            input += 4;

            if (! skipPast ("-->"))
            {
                failed = true;
                return false;
            }
        }
        else
        {
            ++input;
        }
    }
}

#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

/** Walks an XML text step for step as juce::XmlDocument reads it, without building anything:
    to bound the depth and the number of names before the parser sees the text, and to find
    the attribute values that the parser would read slowly.

    The text must hold only complete character references and no processing instruction but
    a leading declaration (SafeXml checks that first). Where the parser would stop with an
    error the walk stops too; the parser then gives no result, so nothing found matters. */
class XmlDocumentWalk
{
public:
    // JUCE's parser recurses once per element level: a few ten thousand levels overflow a
    // thread's stack. Our documents are one element deep.
    static constexpr int maxDepth = 64;

    // Every tag and attribute name goes into JUCE's process-wide string pool, a sorted array
    // that each new name is inserted into: many names make the parse quadratic. Our largest
    // element has about two hundred.
    static constexpr int maxNames = 4096;

    // The parser appends each character reference of an attribute value to the value string,
    // which grows by the appended bytes only: a value costs about references x bytes.
    static constexpr double slowValueCost = 16777216.0;

    /** An attribute value above the slow cost: its element (counted in document order, as
        the parser meets the start tags), its name and the byte range of its characters. */
    struct SlowValue
    {
        int element;
        juce::String name;
        size_t begin, end;
    };

    explicit XmlDocumentWalk (const juce::String& text);

    /** False when the document is too deep, holds too many names, or repeats the name of an
        attribute whose value is slow. */
    bool isWithinLimits() const noexcept     { return ! refused; }

    /** The slow values in document order. */
    const std::vector<SlowValue>& getSlowValues() const noexcept   { return slowValues; }

    static std::string_view bytesOf (const juce::String& text) noexcept
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

private:
    void skipNextWhiteSpace();
    bool skipPast (const char* terminator);
    juce::juce_wchar readNextChar() noexcept;
    bool readNextElement (int depth);
    void readQuotedValue (int element, const juce::String& name);
    void readChildElements (int depth);
    bool skipText();
    bool stopped() const noexcept   { return failed || refused; }

    const std::string_view bytes;
    juce::CharPointer_UTF8 input;
    std::vector<SlowValue> slowValues;
    juce::StringArray attributeNames;   // of the element being read
    int elements = 0, names = 0;
    bool outOfData = false, failed = false, refused = false;
};

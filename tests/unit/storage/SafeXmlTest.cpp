// Texts that the XML parser cannot take safely are refused before it sees them: each of
// these used to hang it, make it read past the end of the text or overflow the stack. Long
// attribute values full of references, which the parser reads slowly, are decoded alongside
// it and must come out exactly as the parser gives them.
#include "SafeXml.h"

#include <gtest/gtest.h>

TEST (SafeXml, RefusesWhatWouldHangOrOverrunTheParser)
{
    const juce::String refused[] {
        "<a><?x?>b</a>",                                   // processing instruction inside an element
        "<?xml version=\"1.0\"?><a><?pi?></a>",
        "<a>&#x",                                          // character reference cut off at the end
        "<a>&#12",
        "<a b=\"&am\"/>",
        "<!DOCTYPE a><a/>",
        "<?xml version=\"1.0\"",                           // declaration never closed
    };

    for (const auto& text : refused)
    {
        EXPECT_FALSE (SafeXml::isSafeToParse (text)) << text;
        EXPECT_EQ (SafeXml::parse (text), nullptr) << text;
    }

    const juce::String accepted[] {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QX-41_SETTINGS KickVolume=\"1.0\"/>\r\n",
        "<a b=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x41;\"/>",
        "<a><!-- a comment --></a>",
    };

    for (const auto& text : accepted)
        EXPECT_NE (SafeXml::parse (text), nullptr) << text;
}

TEST (SafeXml, InvalidUtf8IsConvertedNotKept)
{
    juce::MemoryBlock bytes;
    bytes.append ("<?xml", 5);

    for (int i = 0; i < 200; ++i)
        bytes.append ("\xff", 1);

    bytes.append ("?><a b=\"\xe9\"/>", 12);

    // Not UTF-8, so every byte is read as Windows-1252: 0xff is y-diaeresis, 0xe9 e-acute.
    const auto text = SafeXml::textFromBytes (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    EXPECT_EQ (text, "<?xml" + juce::String::repeatedString (juce::String::charToString (0xff), 200)
                         + "?><a b=\"" + juce::String::charToString (0xe9) + "\"/>");

    const auto element = SafeXml::parse (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "a");
    EXPECT_EQ (element->getStringAttribute ("b"), juce::String::charToString (0xe9));
}

namespace
{
    /** An attribute value of about `bytes` bytes of references of every form, long enough
        that the parser would be slow on it. */
    juce::String referenceLadenValue (int bytes)
    {
        const juce::String unit ("&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#0;&#x1F600;&#233;x");
        return juce::String::repeatedString (unit, bytes / unit.length() + 1);
    }
}

TEST (SafeXml, LongReferenceLadenValuesReadAsTheParserReadsThem)
{
    // "@" marks where a long value goes: the result must be the JUCE parser's, wherever in the
    // document the value stands and whatever surrounds it.
    const juce::String documents[] {
        "<a v=\"@\"/>",
        "<?xml version=\"1.0\"?>\n<!-- c=\"x\" -->\n<a k=\"1\" v=\"@\" w='@' z=\"2\"/>",
        "<a <!-- x=\"y\" --> v = '@'\n/>",
        "<a k=\"&amp;\"><b v=\"@\">\"text\" &amp; more<c v=\"@\"/></b><![CDATA[<d v=\"q\">]]><e v=\"@\"/></a>",
        "<a v=\"@\"><b x=\"1\"></a>",                      // cut off inside: what was read
        "<a v=\"@\" w=\"@\"",                               // cut off in the tag
        "<a k=b v=\"@\"/>",                                 // an unquoted value ends the element
        "<a><b k=b v=\"@\"/>\"<c v=\"@\"/></a>",
        "<a v=\"<>@</a>\"/>",
        "<a v=\"@\" v=\"1\"/>",                              // the first of a repeated name counts
    };

    const auto value = referenceLadenValue (20000);

    for (const auto& document : documents)
    {
        const auto text = document.replace ("@", value);
        const auto expected = juce::XmlDocument (text).getDocumentElement();
        const auto parsed = SafeXml::parse (text);

        ASSERT_EQ (parsed == nullptr, expected == nullptr) << document;

        if (expected != nullptr)
        {
            EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false)) << document;
        }
    }
}

TEST (SafeXml, RefusesWhatWouldOverflowTheStackOrCrowdThePool)
{
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };

    const auto manyAttributes = [] (int count)
    {
        juce::String text ("<a");

        for (int i = 0; i < count; ++i)
            text << " n" << i << "=\"1\"";

        return text + "/>";
    };

    EXPECT_NE (SafeXml::parse (nested (64)), nullptr);
    EXPECT_EQ (SafeXml::parse (nested (65)), nullptr);
    EXPECT_EQ (SafeXml::parse (nested (100000)), nullptr);   // once a stack overflow in the parser

    EXPECT_NE (SafeXml::parse (manyAttributes (4095)), nullptr);
    EXPECT_EQ (SafeXml::parse (manyAttributes (4096)), nullptr);   // and the tag name

    const auto value = referenceLadenValue (20000);
    EXPECT_EQ (SafeXml::parse ("<a v=\"1\" v=\"" + value + "\"/>"), nullptr) << "a repeated name with a long value";
    EXPECT_FALSE (SafeXml::isSafeToParse (nested (65)));
    EXPECT_TRUE (SafeXml::isSafeToParse ("<a v=\"" + value + "\"/>"));
}

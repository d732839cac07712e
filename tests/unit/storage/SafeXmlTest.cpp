// Texts that the XML parser cannot take safely are refused before it sees them: each of
// these used to hang it or make it read past the end of the text.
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

    bytes.append ("?><a/>", 6);

    const auto text = SafeXml::textFromBytes (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    juce::ignoreUnused (SafeXml::parse (text));   // must neither hang nor read out of bounds
}

/*
 * Builds three XML texts of a requested size whose values consist almost wholly of character
 * references, and uses them as timing input or as seed files. They share one filler; the state and
 * the preset also carry the settings attributes of a newly made processor. The printed figures
 * start with the scan and the parse alone, then cover the whole way through the processor and the
 * settings store, for which temporary files are written and deleted again. The seed writer puts
 * the same texts on disk at the size its caller chooses.
 */
#include "StoredTextBenchmarks.h"

#include "MarlithSettingsStore.h"
#include "QX41AudioProcessor.h"
#include "SafeXml.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace qx41bench
{

namespace
{
    constexpr size_t oneMegabyte = 1 << 20;

    /** Every character as a character reference, cycling through the named, decimal and hex
        forms, so that the parser decodes each one. */
    std::string encodeAll (const std::string& text)
    {
        std::string encoded;
        int form = 0;

        for (auto c : text)
        {
            // The cast keeps the code between 0 and 255 where plain char is signed. Text is taken
            // byte by byte, so callers pass ASCII.
            const auto code = (unsigned char) c;

            // Here continue goes on with the for loop, so a named character skips the numeric form
            // and does not advance the alternation. For example, K&k becomes &#75;&amp;&#x6B;.
            switch (c)
            {
                case '&':  encoded += "&amp;";  continue;
                case '<':  encoded += "&lt;";   continue;
                case '>':  encoded += "&gt;";   continue;
                case '"':  encoded += "&quot;"; continue;
                case '\'': encoded += "&apos;"; continue;
                default:   break;
            }

            char reference[16];
            std::snprintf (reference, sizeof (reference), (form++ % 2) == 0 ? "&#%u;" : "&#x%X;", code);
            encoded += reference;
        }

        return encoded;
    }

    /** References up to about `bytes` bytes, made from a preset path with every special character in it. */
    std::string filler (size_t bytes)
    {
        const auto unit = encodeAll ("/Presets/QX-41/Kick & Snare <\"Live\"> 'B' ") + "&amp;&lt;&gt;&quot;&apos;";
        std::string text;
        // Whole units are appended, so no reference is cut in half and the result overshoots by
        // less than one unit. The reserve covers that overshoot; a request for 0 bytes gives an
        // empty text.
        text.reserve (bytes + unit.size());

        while (text.size() < bytes)
            text += unit;

        return text;
    }

    /** The settings element's opening tag with each attribute value written as references. */
    std::string encodedAttributes (const juce::XmlElement& element)
    {
        // The tag is left open, so that a caller can add attributes before closing it. Names are
        // copied as they are; only values are encoded.
        std::string text = "<" + element.getTagName().toStdString();

        for (int i = 0; i < element.getNumAttributes(); ++i)
            text += " " + element.getAttributeName (i).toStdString() + "=\""
                  + encodeAll (element.getAttributeValue (i).toStdString()) + "\"";

        return text;
    }

    std::unique_ptr<juce::XmlElement> settingsElement()
    {
        auto processor = std::make_unique<QX41AudioProcessor>();   // several MB: never on the stack
        return processor->createSettingsXml();
    }

    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

    using Clock = std::chrono::steady_clock;

    /** The best of a few runs, in milliseconds. */
    template <typename Function>
    double bestMilliseconds (Function&& function)
    {
        auto best = 1.0e30;

        for (int run = 0; run < 5; ++run)
        {
            const auto start = Clock::now();
            function();
            best = std::min (best, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }

        return best;
    }

    /** The text's bytes as they are, without the line-ending conversion of replaceWithText. */
    bool writeText (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String textOf (const juce::MemoryBlock& chunk)
    {
        // The first 8 bytes are the wrapper's two integers, magic number and length. A chunk
        // shorter than that would make the unsigned subtraction wrap around.
        return SafeXml::textFromBytes (juce::addBytesToPointer (chunk.getData(), 8), chunk.getSize() - 8);
    }
}

juce::MemoryBlock entityHeavyState (size_t bytes)
{
    const auto element = settingsElement();
    auto text = encodedAttributes (*element);
    text += " ParameterLock=\"" + encodeAll ("Kick Volume|Snare Pan") + "\"";
    // The 64 bytes cover what is still to be added: 40 for the declaration, 9 and 4 around the
    // Preset value, 8 for the wrapper's header and 1 for its closing zero, 62 in all. If the
    // request is smaller than the overhead, the filler is empty and the chunk is larger than asked
    // for.
    const auto overhead = text.size() + 64;
    text = declaration + text + " Preset=\"" + filler (bytes > overhead ? bytes - overhead : 0) + "\"/>\n";

    // JUCE's binary XML wrapper: magic number, text length, text.
    juce::MemoryOutputStream chunk;
    chunk.writeInt (0x21324356);
    // The stored length counts the closing zero byte written after the text.
    chunk.writeInt ((int) text.size() + 1);
    chunk.write (text.data(), text.size());
    chunk.writeByte (0);
    return chunk.getMemoryBlock();
}

juce::String entityHeavyPreset (size_t bytes)
{
    const auto element = settingsElement();
    const auto head = declaration + encodedAttributes (*element) + ">";
    const auto tail = "</" + element->getTagName().toStdString() + ">\n";
    const auto overhead = head.size() + tail.size();
    // Here the filler is the element's text content, not an attribute value as in the other two
    // texts.
    return juce::String::fromUTF8 ((head + filler (bytes > overhead ? bytes - overhead : 0) + tail).c_str());
}

juce::String entityHeavySettings (size_t bytes)
{
    std::string text = declaration;
    text += "<QX-41_GLOBAL_SETTINGS";

    for (auto [key, value] : { std::pair { "KickNote", "36" }, { "StartNote", "72" }, { "ArpReset", "1" },
                               { "WindowSize", "1.25" }, { "Brightness", "0.1" } })
        text += std::string (" ") + key + "=\"" + encodeAll (value) + "\"";

    // The declaration is already part of the text, so 16 bytes are enough for the 12 that surround
    // the Notes value.
    const auto overhead = text.size() + 16;
    text += " Notes=\"" + filler (bytes > overhead ? bytes - overhead : 0) + "\"/>\n";
    return juce::String::fromUTF8 (text.c_str());
}

void printStoredTextFigures()
{
    const auto state = entityHeavyState (oneMegabyte);
    const auto preset = entityHeavyPreset (oneMegabyte);
    const auto settings = entityHeavySettings (oneMegabyte);

    std::printf ("stored texts of 1 MB full of character references (best of 5):\n");

    for (auto [what, text] : { std::pair { "state", textOf (state) }, { "preset", preset }, { "settings", settings } })
    {
        const auto scan = bestMilliseconds ([&] { (void) SafeXml::isSafeToParse (text); });
        const auto parse = bestMilliseconds ([&] { (void) SafeXml::parse (text); });
        std::printf ("  %-8s %7d bytes: pre-scan %.2f ms, pre-scan and parse %.2f ms\n",
                     what, text.getNumBytesAsUTF8(), scan, parse);
    }

    auto processorOwned = std::make_unique<QX41AudioProcessor>();
    auto& processor = *processorOwned;

    // The length printed with this figure shows whether the Preset attribute got through the
    // restore.
    const auto restore = bestMilliseconds ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    std::printf ("  setStateInformation: %.2f ms (Preset attribute read back: %d characters)\n",
                 restore, processor.getCurrentPreset().length());

    // The bench runs with HOME in its own temporary folder.
    const auto presetFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("entities.vkp");
    writeText (presetFile, preset);
    const auto presetRead = bestMilliseconds ([&] { (void) processor.readPresetFile (presetFile.getFullPathName()); });
    std::printf ("  readPresetFile: %.2f ms\n", presetRead);
    presetFile.deleteFile();

    MarlithSettingsStore store;
    // This writes over the file at the store's own path, and the file is deleted at the end, so
    // whatever was there before is gone.
    writeText (store.getProductSettingsFile(), settings);
    const auto settingsRead = bestMilliseconds ([&] { (void) store.loadProductSettings(); });
    std::printf ("  loadProductSettings: %.2f ms (KickNote %d)\n", settingsRead, store.getProductInt ("KickNote", -1));
    juce::File (store.getProductSettingsFile()).deleteFile();
}

bool writeStoredTextSeeds (const juce::File& corpusRoot, size_t bytes)
{
    const auto state = entityHeavyState (bytes);

    // Writing stops at the first file that fails; those written before it stay in place.
    return corpusRoot.getChildFile ("fuzz_host_state/entities.bin").replaceWithData (state.getData(), state.getSize())
        && writeText (corpusRoot.getChildFile ("fuzz_preset_xml/entities.vkp"), entityHeavyPreset (bytes))
        && writeText (corpusRoot.getChildFile ("fuzz_settings_xml/entities.vks"), entityHeavySettings (bytes));
}

} // namespace qx41bench

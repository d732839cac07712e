#include "QX41AudioProcessor.h"

#include "ParameterTable.h"
#include "ProductTexts.h"
#include "SafeXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    juce::String settingsTag()   { return juce::String (ProductTexts::productDisplayName) + "_SETTINGS"; }
    juce::String patternTag()    { return juce::String (ProductTexts::productDisplayName).removeCharacters (" ") + "_PATTERN"; }

    constexpr int signatureBytes = 4096;

    juce::String keyOf (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getName (50).removeCharacters (" ");
    }

    juce::String stepKey (int row, int step)
    {
        return juce::String (ParameterTable::drumStems[(size_t) row]) + "Step" + juce::String (step);
    }

    juce::String randomKey (int row)
    {
        return juce::String (ParameterTable::drumStems[(size_t) row]) + "Random";
    }

    /** A stored integer clamped into a range, read wide so that huge values keep their
        sign; missing or not a number gives the fallback. */
    int readClampedInt (const juce::XmlElement& element, const char* key, int low, int high, int fallback)
    {
        const auto text = element.getStringAttribute (key).trim();
        const auto digits = text.startsWithChar ('+') || text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
            return fallback;

        if (digits.length() > 12)
            return text.startsWithChar ('-') ? low : high;

        return (int) juce::jlimit ((juce::int64) low, (juce::int64) high, text.getLargeIntValue());
    }

    /** "SequencerSteps": missing or not a number gives 32, numbers clamp to 1..32. */
    int readStepCount (const juce::XmlElement& element)
    {
        return readClampedInt (element, "SequencerSteps", 1, Arpeggiator::maxSteps, Arpeggiator::maxSteps);
    }

    /** "CurrentRate": missing or not a number gives 2, numbers clamp to 0..5. */
    int readRateIndex (const juce::XmlElement& element)
    {
        return readClampedInt (element, "CurrentRate", 0, 5, 2);
    }

    /** Parses a whole document; a text with any parse error (a cut-off file or chunk, say)
        gives nothing rather than the part that could be read. */
    std::unique_ptr<juce::XmlElement> parseStrictly (const juce::String& text)
    {
        juce::String parseError;
        auto element = SafeXml::parse (text, parseError);

        if (element == nullptr || parseError.isNotEmpty())
            return nullptr;

        // The parser hands back what it read of an element that the text cuts off; a whole
        // document ends by closing its root element.
        const auto tail = text.trimEnd();

        if (! (tail.endsWith ("/>") || tail.endsWith ("</" + element->getTagName() + ">")))
            return nullptr;

        // Nor does it report an attribute whose value lost its quotes: it just stops reading
        // attributes. Our elements are flat, so every "=" outside a value is one attribute.
        int assignments = 0;
        juce::juce_wchar quote = 0;
        auto start = text.indexOf ("<" + element->getTagName());

        // A character pointer, not text[i]: indexing a UTF-8 string walks it from the start.
        for (auto p = text.getCharPointer() + juce::jmax (0, start); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '=')
            {
                ++assignments;
            }
        }

        if (assignments != element->getNumAttributes())
            return nullptr;

        return element;
    }

    std::unique_ptr<juce::XmlElement> parseFileStrictly (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            return nullptr;

        return parseStrictly (SafeXml::textFromBytes (bytes.getData(), bytes.getSize()));
    }

    /** The XML of a host chunk in JUCE's binary wrapper (magic number, UTF-8 length, text);
        a chunk shorter than its length field is cut off and gives nothing. */
    std::unique_ptr<juce::XmlElement> xmlFromChunk (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return nullptr;

        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0 || length > (juce::int64) sizeInBytes - 8)
            return nullptr;

        return parseStrictly (SafeXml::textFromBytes (static_cast<const char*> (data) + 8, (size_t) length));
    }

    /** Writes an element through a temporary file beside the target, which then replaces it:
        the target is left untouched and no empty file stays behind when writing fails. */
    juce::String writeElementToFile (const juce::XmlElement& element, const juce::String& path, const juce::String& what)
    {
        const juce::File target (path);

        if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || target.isDirectory())
            return "Cannot write the " + what + " file: " + path;

        if (! target.getParentDirectory().createDirectory())
            return "Cannot create the folder for the " + what + " file: " + target.getParentDirectory().getFullPathName();

        if (! element.writeTo (target, {}))
            return "Cannot write the " + what + " file: " + path;

        return {};
    }

    /** Hex dump of the start of a file as the signature check reads it: each byte taken as a
        signed 8-bit value, widened to 32 bits and written in lower-case hex. */
    juce::String signatureDumpOf (const juce::MemoryBlock& bytes)
    {
        juce::String dump;
        dump.preallocateBytes (bytes.getSize() * 8);

        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            const auto widened = (juce::int32) (juce::int8) bytes[i];
            dump << juce::String::toHexString ((int) widened);
        }

        return dump;
    }
}

bool QX41AudioProcessor::isPresetFileInDataFolder (const juce::String& path) const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    const juce::File folder (settingsStore.getProductDataFolder());

    return file.hasFileExtension (".vkp") && file.isAChildOf (folder);
}

juce::String QX41AudioProcessor::getCurrentPreset() const
{
    const juce::SpinLock::ScopedLockType sl (currentPresetLock);
    return currentPreset;
}

void QX41AudioProcessor::setCurrentPreset (const juce::String& path)
{
    juce::String replacement (path);
    const juce::SpinLock::ScopedLockType sl (currentPresetLock);
    currentPreset.swapWith (replacement);
}

std::unique_ptr<juce::XmlElement> QX41AudioProcessor::createSettingsXml()
{
    const juce::ScopedLock sl (getCallbackLock());

    auto element = std::make_unique<juce::XmlElement> (settingsTag());

    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<MarlithParameter*> (parameter))
            element->setAttribute (juce::Identifier (keyOf (*p)), (double) p->getValue());

    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int row = 0; row < numDrums; ++row)
            element->setAttribute (juce::Identifier (stepKey (row, step)), arpeggiator.getStep (row, step) ? 1 : 0);

    for (int row = 0; row < numDrums; ++row)
        element->setAttribute (juce::Identifier (randomKey (row)), arpeggiator.randomRow[(size_t) row].load() ? 1 : 0);

    element->setAttribute ("SequencerPower", sequencerPower.load() ? 1 : 0);
    element->setAttribute ("SequencerSteps", arpeggiator.getStepCount());
    element->setAttribute ("StepperTriplet", triplet.load() ? 1 : 0);
    element->setAttribute ("CurrentRate", rateIndex.load());
    element->setAttribute ("Filter", filterOn.load() ? 1 : 0);

    return element;
}

bool QX41AudioProcessor::applySettingsXml (const juce::XmlElement* element, bool presetMode)
{
    if (element == nullptr || element->getTagName() != settingsTag())
        return false;

    const juce::ScopedLock sl (getCallbackLock());

    for (auto* parameter : getParameters())
    {
        auto* p = dynamic_cast<MarlithParameter*> (parameter);

        if (p == nullptr)
            continue;

        const auto key = keyOf (*p);

        if (presetMode && (key == "Bypass" || lockedParameters.contains (p->getName (50))))
            continue;

        const auto fallback = p->getDefaultValue();
        auto stored = element->getDoubleAttribute (juce::Identifier (key), fallback);
        auto v = std::isnan (stored) ? fallback : (float) stored;

        if (! std::isfinite (v))
            v = fallback;

        v = juce::jlimit (0.0f, 1.0f, v);

        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
    }

    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int row = 0; row < numDrums; ++row)
            arpeggiator.setStep (row, step, element->getBoolAttribute (juce::Identifier (stepKey (row, step)), false));

    for (int row = 0; row < numDrums; ++row)
        arpeggiator.randomRow[(size_t) row] = element->getBoolAttribute (juce::Identifier (randomKey (row)), false);

    sequencerPower = element->getBoolAttribute ("SequencerPower", false);

    const auto steps = readStepCount (*element);
    stepCount = steps;
    arpeggiator.stepCount = steps;

    triplet = element->getBoolAttribute ("StepperTriplet", false);
    rateIndex = readRateIndex (*element);
    filterOn = element->getBoolAttribute ("Filter", true);

    arpeggiator.gridChanged = true;
    sendChangeMessage();
    return true;
}

void QX41AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto element = createSettingsXml();
    element->setAttribute ("Preset", getCurrentPreset());
    element->setAttribute ("ParameterLock", parameterLockText);
    copyXmlToBinary (*element, destData);
}

void QX41AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreStateInformation (data, sizeInBytes);
}

bool QX41AudioProcessor::restoreStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    auto element = xmlFromChunk (data, sizeInBytes);

    // Anything that is not our own element (another product's chunk, garbage) is ignored
    // as a whole, so a project never ends up with half a state.
    if (! applySettingsXml (element.get(), false))
        return false;

    setCurrentPreset (element->getStringAttribute ("Preset"));

    const auto lockText = element->getStringAttribute ("ParameterLock");
    lockedParameters.clear();
    lockedParameters.addTokens (lockText, "|", "");
    lockedParameters.removeEmptyStrings();
    parameterLockText = lockText;
    return true;
}

juce::String QX41AudioProcessor::createClipboardText()
{
    return createSettingsXml()->toString();
}

bool QX41AudioProcessor::applyClipboardText (const juce::String& text)
{
    auto element = parseStrictly (text);
    return applySettingsXml (element.get(), false);
}

void QX41AudioProcessor::copyPresetToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createClipboardText());
}

void QX41AudioProcessor::pastePresetFromClipboard()
{
    applyClipboardText (juce::SystemClipboard::getTextFromClipboard());
}

bool QX41AudioProcessor::readPresetFile (const juce::String& path)
{
    setCurrentPreset (path);

    const juce::File file (path);

    if (! juce::File::isAbsolutePath (path) || ! file.existsAsFile() || file.getSize() <= 0)
        return false;

    juce::MemoryBlock head;

    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return false;

        head.setSize (signatureBytes);
        const auto bytesRead = stream.read (head.getData(), signatureBytes);

        if (bytesRead <= 0)
            return false;

        head.setSize ((size_t) bytesRead);
    }

    if (! signatureDumpOf (head).contains (ProductTexts::presetSignature.restore()))
        return false;

    auto element = parseFileStrictly (file);
    return applySettingsXml (element.get(), true);
}

juce::String QX41AudioProcessor::writePresetFile (const juce::String& path)
{
    auto element = createSettingsXml();
    return writeElementToFile (*element, path, "preset");
}

void QX41AudioProcessor::findInitPreset()
{
    const auto path = settingsStore.getProductDataFolder() + "/Init.vkp";

    // A file that is there but cannot be applied counts as no file: the defaults go out, so
    // the sound always matches what the controls show.
    if (juce::File (path).existsAsFile() && readPresetFile (path))
        return;

    for (auto* parameter : getParameters())
    {
        const auto defaultValue = parameter->getDefaultValue();
        parameter->setValue (defaultValue);
        parameter->sendValueChangedMessageToListeners (defaultValue);
    }
}

void QX41AudioProcessor::readPatternFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    auto element = parseFileStrictly (juce::File (path));

    if (element == nullptr)
        return;

    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int row = 0; row < numDrums; ++row)
            arpeggiator.setStep (row, step, element->getBoolAttribute (juce::Identifier (stepKey (row, step)), false));

    stepCount = readStepCount (*element);
    triplet = element->getBoolAttribute ("StepperTriplet", false);
    rateIndex = readRateIndex (*element);
}

juce::String QX41AudioProcessor::writePatternFile (const juce::String& path)
{
    juce::XmlElement element (patternTag());

    for (int step = 0; step < Arpeggiator::maxSteps; ++step)
        for (int row = 0; row < numDrums; ++row)
            element.setAttribute (juce::Identifier (stepKey (row, step)), arpeggiator.getStep (row, step) ? 1 : 0);

    element.setAttribute ("SequencerSteps", arpeggiator.getStepCount());
    element.setAttribute ("StepperTriplet", triplet.load() ? 1 : 0);
    element.setAttribute ("CurrentRate", rateIndex.load());

    return writeElementToFile (element, path, "pattern");
}

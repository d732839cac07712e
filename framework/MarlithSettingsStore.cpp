#include "MarlithSettingsStore.h"

#include "PlatformFolders.h"
#include "ProductTexts.h"
#include "SafeXml.h"

namespace
{
    juce::String withoutBlanks (const juce::String& text)
    {
        return text.removeCharacters (" ");
    }
}

// The names become parts of paths, and the product name also starts an XML root tag, which cannot
// contain blanks; "My Product" becomes "MyProduct".
MarlithSettingsStore::MarlithSettingsStore()
    : productName (withoutBlanks (ProductTexts::productDisplayName)),
      companyName (withoutBlanks (ProductTexts::companyDisplayName))
{
}

MarlithSettingsStore::~MarlithSettingsStore()
{
    globalSettings.reset();
    productSettings.reset();
}

// The returned path is that of the link's target, so folders built on it land in the real
// location. The path comes back even when the folder could not be created.
juce::String MarlithSettingsStore::ensureFolder (const juce::File& folder)
{
    auto target = folder;

    if (target.exists() && platform::isReparsePoint (target))
        target = target.getLinkedTarget();

    if (target.getFullPathName().isEmpty() || ! target.exists())
        target.createDirectory();

    return target.getFullPathName();
}

// Copies the tag and attributes only; child elements and text are left out, so settings have to
// stay flat to survive a load and save.
std::unique_ptr<juce::XmlElement> MarlithSettingsStore::sortedAttributeCopy (const juce::XmlElement& element)
{
    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());

    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    // The sort is case-sensitive, so "Zoom" comes before "alpha". Keys added after the load go to
    // the end until the next load.
    names.sort (false);

    for (auto& name : names)
        copy->setAttribute (juce::Identifier (name), element.getStringAttribute (name));

    return copy;
}

juce::String MarlithSettingsStore::getRootFolder() const
{
    return ensureFolder (juce::File (platform::getCommonDocumentsFolder() + "/" + companyName));
}

juce::String MarlithSettingsStore::getSettingsFolder() const
{
    return ensureFolder (juce::File (getRootFolder() + "/Settings"));
}

juce::String MarlithSettingsStore::getTempFolder() const
{
    return ensureFolder (juce::File (getRootFolder() + "/Temp"));
}

// Each level comes from its parent's getter, so this one call makes the root, Temp and News
// folders as needed and touches the disk every time.
juce::String MarlithSettingsStore::getNewsFolder() const
{
    return ensureFolder (juce::File (getTempFolder() + "/News"));
}

juce::String MarlithSettingsStore::getProductDataFolder() const
{
    // No slash is added around the middle segment, so it has to bring its own separators.
    return ensureFolder (juce::File (getRootFolder() + ProductTexts::productDataSegment.restore() + productName));
}

juce::String MarlithSettingsStore::getGlobalSettingsFile() const
{
    return juce::File (getSettingsFolder() + "/Veldrimark.vks").getFullPathName();
}

juce::String MarlithSettingsStore::getProductSettingsFile() const
{
    return juce::File (getSettingsFolder() + "/" + productName + ".vks").getFullPathName();
}

juce::String MarlithSettingsStore::getNewsCacheFile() const
{
    return juce::File (getNewsFolder() + "/" + productName + ".vkn").getFullPathName();
}

juce::String MarlithSettingsStore::getGlobalRootTag() const    { return "VELDRIMARK_GLOBAL_SETTINGS"; }
juce::String MarlithSettingsStore::getProductRootTag() const   { return productName + "_GLOBAL_SETTINGS"; }

// Never returns null, which the getters and setters rely on when they use the element right after
// loading. A new, empty or unreadable file gives an element without attributes, so reads return
// the callers' defaults. An existing file keeps its own root tag; rootTag is used only for a new
// element.
std::unique_ptr<juce::XmlElement> MarlithSettingsStore::loadSettingsFile (const juce::String& path, const juce::String& rootTag)
{
    juce::File file (path);

    if (! file.existsAsFile())
        file.create();

    auto parsed = SafeXml::parseFile (file);

    if (parsed == nullptr)
        parsed = std::make_unique<juce::XmlElement> (rootTag);

    return sortedAttributeCopy (*parsed);
}

bool MarlithSettingsStore::writeSettingsFile (const juce::XmlElement& tree, const juce::String& path)
{
    // writeTo goes through a temporary file, so a failed write leaves the old file intact.
    return tree.writeTo (juce::File (path), {});
}

// Replaces the element in memory: unsaved changes are dropped and pointers from earlier calls
// become invalid. The store keeps ownership of the returned element.
juce::XmlElement* MarlithSettingsStore::loadGlobalSettings()
{
    globalSettings = loadSettingsFile (getGlobalSettingsFile(), getGlobalRootTag());
    return globalSettings.get();
}

juce::String MarlithSettingsStore::getGlobalString (const juce::String& key, const juce::String& defaultValue)
{
    if (globalSettings == nullptr)
        loadGlobalSettings();

    return globalSettings->getStringAttribute (juce::Identifier (key), defaultValue);
}

bool MarlithSettingsStore::getGlobalBool (const juce::String& key, bool defaultValue)
{
    if (globalSettings == nullptr)
        loadGlobalSettings();

    // JUCE takes a text starting with 1, t or y as true, so a 1 written by setGlobalInt reads back
    // as true.
    return globalSettings->getBoolAttribute (juce::Identifier (key), defaultValue);
}

void MarlithSettingsStore::setGlobalValue (const juce::String& key, const juce::String& value)
{
    if (globalSettings == nullptr)
        loadGlobalSettings();

    globalSettings->setAttribute (juce::Identifier (key), value);
}

void MarlithSettingsStore::setGlobalInt (const juce::String& key, int value)
{
    if (globalSettings == nullptr)
        loadGlobalSettings();

    globalSettings->setAttribute (juce::Identifier (key), value);
}

// Without an earlier load this reads the file first, so saving an untouched store keeps the
// attributes on disk.
void MarlithSettingsStore::saveGlobalSettings()
{
    if (globalSettings == nullptr)
        loadGlobalSettings();

    if (globalSettings != nullptr)
        writeSettingsFile (*globalSettings, getGlobalSettingsFile());
}

juce::XmlElement* MarlithSettingsStore::loadProductSettings()
{
    productSettings = loadSettingsFile (getProductSettingsFile(), getProductRootTag());
    return productSettings.get();
}

// The default applies only to a missing key; a stored text without a number reads as 0.
int MarlithSettingsStore::getProductInt (const juce::String& key, int defaultValue)
{
    if (productSettings == nullptr)
        loadProductSettings();

    return productSettings->getIntAttribute (juce::Identifier (key), defaultValue);
}

double MarlithSettingsStore::getProductDouble (const juce::String& key, double defaultValue)
{
    if (productSettings == nullptr)
        loadProductSettings();

    auto value = productSettings->getDoubleAttribute (juce::Identifier (key), defaultValue);

    // A stored number that is not finite (a damaged file) reads as the default.
    return std::isfinite (value) ? value : defaultValue;
}

bool MarlithSettingsStore::getProductBool (const juce::String& key, bool defaultValue)
{
    if (productSettings == nullptr)
        loadProductSettings();

    return productSettings->getBoolAttribute (juce::Identifier (key), defaultValue);
}

void MarlithSettingsStore::setProductInt (const juce::String& key, int value)
{
    if (productSettings == nullptr)
        loadProductSettings();

    productSettings->setAttribute (juce::Identifier (key), value);
}

void MarlithSettingsStore::setProductDouble (const juce::String& key, double value)
{
    if (productSettings == nullptr)
        loadProductSettings();

    productSettings->setAttribute (juce::Identifier (key), value);
}

// Returns true only when the file was written, so a caller can tell that the values are on disk.
bool MarlithSettingsStore::saveProductSettings()
{
    if (productSettings == nullptr)
        loadProductSettings();

    return productSettings != nullptr && writeSettingsFile (*productSettings, getProductSettingsFile());
}

void MarlithSettingsStore::changeGlobalSettings (const std::function<void()>& setKeys)
{
    loadGlobalSettings();
    setKeys();
    saveGlobalSettings();
}

bool MarlithSettingsStore::changeProductSettings (const std::function<void()>& setKeys)
{
    loadProductSettings();
    setKeys();
    return saveProductSettings();
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** Knows where the product keeps its data and holds the company-wide and per-product
    settings files in memory. Every owner makes its own instance; instances share only
    what is on disk. Not thread-safe: one thread at a time. */
class MarlithSettingsStore
{
public:
    MarlithSettingsStore();
    ~MarlithSettingsStore();

    // Folders: each getter creates the folders on its path.
    juce::String getRootFolder() const;
    juce::String getSettingsFolder() const;
    juce::String getTempFolder() const;
    juce::String getNewsFolder() const;
    juce::String getProductDataFolder() const;

    // Files: the folder is created, the file is not.
    juce::String getGlobalSettingsFile() const;
    juce::String getProductSettingsFile() const;
    juce::String getNewsCacheFile() const;

    juce::XmlElement* loadGlobalSettings();
    juce::String getGlobalString (const juce::String& key, const juce::String& defaultValue);
    bool getGlobalBool (const juce::String& key, bool defaultValue);
    void setGlobalValue (const juce::String& key, const juce::String& value);
    void setGlobalInt (const juce::String& key, int value);
    void saveGlobalSettings();

    juce::XmlElement* loadProductSettings();
    int getProductInt (const juce::String& key, int defaultValue);
    double getProductDouble (const juce::String& key, double defaultValue);
    bool getProductBool (const juce::String& key, bool defaultValue);
    void setProductInt (const juce::String& key, int value);
    void setProductDouble (const juce::String& key, double value);
    bool saveProductSettings();

    /** The way an owner changes settings: loads the file afresh, so that the tree holds what
        other instances have saved meanwhile, lets setKeys set the keys that the owner's action
        changed, and saves. Every other key keeps what is on disk: a save never writes back
        values this instance merely read earlier. The product version returns the save result. */
    void changeGlobalSettings (const std::function<void()>& setKeys);
    bool changeProductSettings (const std::function<void()>& setKeys);

    /** Follows a symbolic link, creates the folder when missing and returns its full path. */
    static juce::String ensureFolder (const juce::File& folder);

    /** A new element with the same tag and the attributes in ascending name order. */
    static std::unique_ptr<juce::XmlElement> sortedAttributeCopy (const juce::XmlElement& element);

    const juce::String productName;
    const juce::String companyName;

private:
    static std::unique_ptr<juce::XmlElement> loadSettingsFile (const juce::String& path, const juce::String& rootTag);
    static bool writeSettingsFile (const juce::XmlElement& tree, const juce::String& path);

    juce::String getGlobalRootTag() const;
    juce::String getProductRootTag() const;

    std::unique_ptr<juce::XmlElement> productSettings;
    std::unique_ptr<juce::XmlElement> globalSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarlithSettingsStore)
};

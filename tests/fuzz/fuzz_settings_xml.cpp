// The settings files under Documents/Veldrimark/Settings: the product's QX-41.vks as the
// settings store reads, queries and rewrites it, and as the processor applies it.
#include "FuzzSupport.h"

#include <vector>

namespace
{
    // Takes each input through two users of the same settings file. First a store loads it, reads
    // the listed keys and saves, and a second store must read equal values from the saved file.
    // Then the input is written again, and the shared processor applies, saves and reapplies it.
    // Both halves compare values after loading, not bytes, so damaged input may be adjusted once
    // but must then stay stable.
    const char* const intKeys[] { "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote",
                                  "StartNote", "StopNote", "Dynamic" };
    const char* const boolKeys[] { "StartWithKey", "DetectNoteOff", "ArpReset", "Velocity", "OneShot" };
    const char* const doubleKeys[] { "WindowSize", "Brightness", "Contrast" };

    struct Reading
    {
        std::vector<int> ints;
        std::vector<bool> bools;
        std::vector<double> doubles;

        bool operator== (const Reading& other) const
        {
            // Doubles are compared exactly. A NaN would differ even from itself, but the finite
            // check in readKeys stops the run before one gets here.
            return ints == other.ints && bools == other.bools && doubles == other.doubles;
        }
    };

    // Two readings can be compared only when both were taken with the same defaults, as a missing
    // key could otherwise read differently.
    Reading readKeys (MarlithSettingsStore& store, int defaultInt, bool defaultBool, double defaultDouble)
    {
        Reading r;

        for (auto* key : intKeys)
            r.ints.push_back (store.getProductInt (key, defaultInt));

        for (auto* key : boolKeys)
            r.bools.push_back (store.getProductBool (key, defaultBool));

        for (auto* key : doubleKeys)
        {
            const auto value = store.getProductDouble (key, defaultDouble);
            qx41fuzz::require (std::isfinite (value), "getProductDouble is finite");
            r.doubles.push_back (value);
        }

        return r;
    }

    /** What applyGlobalSettings leaves in the processor. */
    std::vector<double> appliedValues (const QX41AudioProcessor& p)
    {
        // Flags and notes are cast to double so that one exact vector comparison covers the whole
        // state.
        std::vector<double> v { p.windowScale, p.brightness, p.contrast,
                                (double) p.sequencerStartNote, (double) p.sequencerStopNote,
                                (double) p.startWithKey, (double) p.detectNoteOff, (double) p.arpReset,
                                (double) p.velocityEnabled, (double) p.dynamicMode, (double) p.oneShot };

        for (auto& note : p.noteMap)
            v.push_back ((double) note.load());

        return v;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qx41fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qx41fuzz::requireSameParseAsJuce (data, size);

    // A new store for each input keeps values held in memory for an earlier one out of this
    // reading.
    MarlithSettingsStore store;
    const auto productFile = store.getProductSettingsFile();

    if (! qx41fuzz::writeFile (productFile, data, size))
        return 0;

    // The store: load, query, save, and the saved file must read back the same.
    store.loadProductSettings();
    const auto before = readKeys (store, 7, true, 0.25);
    qx41fuzz::require (store.saveProductSettings(), "saveProductSettings succeeds");

    {
        // The second store shares no memory with the first, so equal values must have come through
        // the file.
        MarlithSettingsStore reader;
        reader.loadProductSettings();
        qx41fuzz::require (readKeys (reader, 7, true, 0.25) == before, "saved settings read back the same");
    }

    // The processor reads the input as it is on disk, as a new instance would.
    if (! qx41fuzz::writeFile (productFile, data, size))
        return 0;

    auto& p = qx41fuzz::processor();
    p.applyGlobalSettings();

    qx41fuzz::require (p.windowScale >= 0.5 && p.windowScale <= 2.0, "windowScale in 0.5..2");
    qx41fuzz::require (p.brightness >= -0.5f && p.brightness <= 0.5f, "brightness in -0.5..0.5");
    qx41fuzz::require (p.contrast >= -0.5f && p.contrast <= 0.5f, "contrast in -0.5..0.5");

    // What the processor saves it applies again unchanged.
    const auto applied = appliedValues (p);
    // The baseline was taken after the first apply. If the file asks for a windowScale of 5, the
    // range check above already demands a value within 0.5..2, and that adjusted value is what
    // must survive saving.
    qx41fuzz::require (p.saveGlobalSettings(), "saveGlobalSettings succeeds");
    p.applyGlobalSettings();
    qx41fuzz::require (appliedValues (p) == applied, "saved global settings apply again unchanged");

    return 0;
}

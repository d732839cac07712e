// The product's own options from the settings files: read at construction, written back by
// saveGlobalSettings, and the play-mode setters that reach every voice.
#include "EngineFixtures.h"
#include "SharedData.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qx41test;
using VeldrimarkMarlith::ClapSound;
using VeldrimarkMarlith::ClapVoice;

namespace
{
    // The attributes are pasted in verbatim between the root tag and its closing slash, so a
    // caller passes finished name="value" pairs, quotes included. The result is the text of a
    // whole file, not a fragment.
    juce::String productFile (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QX-41_GLOBAL_SETTINGS " + attributes + "/>\r\n";
    }

    // Same layout as productFile with the other root tag, for the options that live in the second
    // settings file.
    juce::String globalFile (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VELDRIMARK_GLOBAL_SETTINGS " + attributes + "/>\r\n";
    }

    /** True when every voice of every drum passes the check. */
    bool everyVoice (QX41AudioProcessor& p, const std::function<bool (ClapVoice&)>& check)
    {
        // Starts out true, so a failing voice is what turns the result. Once one has failed, the
        // && no longer calls check for the voices after it, so check must not be relied on to
        // visit them all.
        bool all = true;

        for (auto& synth : p.synths)
            synth->forEachVoice<ClapVoice> ([&] (ClapVoice& v) { all = all && check (v); });

        return all;
    }

    bool everySoundOfDrumAnswers (QX41AudioProcessor& p, int drum, int note)
    {
        // Asks the sounds themselves, not the note map, because appliesToNote is what decides
        // whether a note-on triggers them.
        auto& synth = *p.synths[(size_t) drum];

        for (int i = 0; i < synth.getNumSounds(); ++i)
            if (! synth.getSound (i)->appliesToNote (note))
                return false;

        // The count guards the loop above: a drum without sounds would run through it without a
        // mismatch and pass. It must hold exactly 15, each answering to the note. Whether a sound
        // answers to other notes too is not tested here.
        return synth.getNumSounds() == 15;
    }

    int activeVoices (QX41AudioProcessor& p, int drum)
    {
        // A snapshot at the moment of the call. A hit that has already rung out no longer counts,
        // so callers look soon after rendering.
        int count = 0;
        p.synths[(size_t) drum]->forEachVoice<ClapVoice> ([&] (ClapVoice& v) { count += v.isVoiceActive() ? 1 : 0; });
        return count;
    }

    /** Processors that re-tone the shared images put them back afterwards. */
    void resetImageTone (QX41AudioProcessor& p)
    {
        // The pointer is tested because the helper also runs after cases that have nothing to do
        // with images. Zero brightness and zero contrast are the untoned state that the defaults
        // test expects to find.
        if (p.sharedImages != nullptr)
            p.sharedImages->setBrightnessAndContrast (0.0f, 0.0f, nullptr);
    }
}

TEST (SettingsApplication, WithoutSettingsFilesANewInstanceHasTheDefaults)
{
    // Has to stand before the processor, whose constructor already reads the settings. Being
    // declared first, it is also destroyed last, after the processor has gone.
    const ScopedSettingsFiles none;
    QX41AudioProcessor p;

    // Indexed by drum number, in the order of the file's keys: kick, snare, first and second
    // hi-hat, cymbal.
    const int notes[] { 60, 62, 64, 65, 67 };

    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
    {
        // A drum's note is held in three places: the processor's map, the arpeggiator's copy and
        // the sounds of the synth. All three are compared, since an update that missed one would
        // make the keyboard and the arpeggiator play different drums.
        EXPECT_EQ (p.noteMap[(size_t) d].load(), notes[d]);
        EXPECT_EQ (p.arpeggiator.notes[(size_t) d].load(), notes[d]);
        EXPECT_TRUE (everySoundOfDrumAnswers (p, d, notes[d])) << d;
    }

    EXPECT_EQ (p.sequencerStartNote.load(), 72);
    EXPECT_EQ (p.sequencerStopNote.load(), 74);
    EXPECT_FALSE (p.startWithKey.load());
    EXPECT_FALSE (p.detectNoteOff.load());
    EXPECT_TRUE (p.arpReset.load());
    EXPECT_TRUE (p.velocityEnabled.load());
    EXPECT_EQ (p.dynamicMode.load(), 0);
    EXPECT_TRUE (p.oneShot.load());
    // The processor's own flags were checked above; this looks at the copies in the voices, which
    // are the ones used while a hit is rendered.
    EXPECT_TRUE (everyVoice (p, [] (ClapVoice& v) { return v.velocityEnabled && v.dynamicMode == 0 && v.oneShot; }));
    EXPECT_EQ (p.windowScale, 1.0);
    EXPECT_EQ (p.brightness, 0.0f);
    EXPECT_EQ (p.contrast, 0.0f);
    EXPECT_FALSE (p.leftHandedMouse);
    EXPECT_FALSE (p.guiAcceleration);
    ASSERT_NE (p.sharedImages, nullptr);
    EXPECT_EQ (p.sharedImages->getBrightness(), 0.0f) << "no re-toning";
    EXPECT_EQ (p.sharedImages->getContrast(), 0.0f);

    EXPECT_TRUE (productSettingsFile().existsAsFile());
    EXPECT_EQ (productSettingsFile().getSize(), 0) << "reading the settings writes nothing";
}

TEST (SettingsApplication, ANewInstanceTakesTheStoredSettings)
{
    using Check = std::function<void (QX41AudioProcessor&)>;
    // The two strings are complete file texts, and an empty one means that this file is not
    // written for the case. The check receives a processor built after the files are in place.
    struct Case { const char* what; juce::String product; juce::String global; Check check; };

    // Numbers outside a range are pulled to its nearer end, such as a window size of 3.0 to 2.0
    // and 0.1 to 0.5. Text that is no finite number takes the default instead: "inf" for the
    // brightness gives 0, not the upper end 0.5. A file that does not parse leaves the defaults
    // standing, while an unfamiliar root tag does not keep the attributes from being read.
    const Case cases[] {
        { "window size above the range", productFile ("WindowSize=\"3.0\""), {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.windowScale, 2.0); } },
        { "window size below the range", productFile ("WindowSize=\"0.1\""), {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.windowScale, 0.5); } },
        { "window size in the range", productFile ("WindowSize=\"1.5\""), {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.windowScale, 1.5); } },
        { "window size not a number", productFile ("WindowSize=\"nan\" Brightness=\"inf\""), {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.windowScale, 1.0); EXPECT_EQ (p.brightness, 0.0f); } },
        { "brightness below the range", productFile ("Brightness=\"-0.8\""), {},
          [] (QX41AudioProcessor& p)
          {
              // -0.8 lies under the lower end of -0.5. The field and the images are both checked,
              // as the clamped value has to reach the images and not the one from the file.
              EXPECT_EQ (p.brightness, -0.5f);
              EXPECT_EQ (p.sharedImages->getBrightness(), -0.5f) << "the images are re-toned at once";
              EXPECT_EQ (p.sharedImages->getContrast(), 0.0f);
          } },
        { "contrast above the range", productFile ("Contrast=\"0.7\" Brightness=\"0.25\""), {},
          [] (QX41AudioProcessor& p)
          {
              // 0.7 is cut to 0.5 while 0.25 passes unchanged, and both must arrive at the images
              // together: setting one may not put the other back to 0.
              EXPECT_EQ (p.contrast, 0.5f);
              EXPECT_EQ (p.brightness, 0.25f);
              EXPECT_EQ (p.sharedImages->getContrast(), 0.5f);
              EXPECT_EQ (p.sharedImages->getBrightness(), 0.25f);
          } },
        { "note map", productFile ("KickNote=\"36\" SnareNote=\"38\" HiHat1Note=\"42\" HiHat2Note=\"46\" CymbalNote=\"49\""), {},
          [] (QX41AudioProcessor& p)
          {
              const int notes[] { 36, 38, 42, 46, 49 };

              for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
              {
                  // As with the defaults, map, arpeggiator and sounds must all have followed the
                  // file.
                  EXPECT_EQ (p.noteMap[(size_t) d].load(), notes[d]) << d;
                  EXPECT_EQ (p.arpeggiator.notes[(size_t) d].load(), notes[d]) << d;
                  EXPECT_TRUE (everySoundOfDrumAnswers (p, d, notes[d])) << d;
              }
          } },
        { "sequencer keys", productFile ("StartNote=\"48\" StopNote=\"50\" StartWithKey=\"1\" DetectNoteOff=\"1\" ArpReset=\"0\""), {},
          [] (QX41AudioProcessor& p)
          {
              EXPECT_EQ (p.sequencerStartNote.load(), 48);
              EXPECT_EQ (p.sequencerStopNote.load(), 50);
              EXPECT_TRUE (p.startWithKey.load());
              EXPECT_TRUE (p.detectNoteOff.load());
              EXPECT_FALSE (p.arpReset.load()) << "kept although the sequencer defaults are set afterwards";
          } },
        { "play modes", productFile ("Velocity=\"0\" Dynamic=\"2\" OneShot=\"0\""), {},
          [] (QX41AudioProcessor& p)
          {
              EXPECT_FALSE (p.velocityEnabled.load());
              EXPECT_EQ (p.dynamicMode.load(), 2);
              EXPECT_FALSE (p.oneShot.load());
              // Each of the three values is the opposite of its default or differs from it, so a
              // voice that was left out of the update would show.
              EXPECT_TRUE (everyVoice (p, [] (ClapVoice& v) { return ! v.velocityEnabled && v.dynamicMode == 2 && ! v.oneShot; }));
          } },
        { "company-wide options", {}, globalFile ("VK-LHMouse=\"1\" VK-AccelerateGUI=\"true\""),
          [] (QX41AudioProcessor& p) { EXPECT_TRUE (p.leftHandedMouse); EXPECT_TRUE (p.guiAcceleration); } },
        { "damaged product file", "KickNote=36 and this is not XML", {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.noteMap[0].load(), 60); EXPECT_TRUE (p.oneShot.load()); } },
        { "file of another tag", "<?xml version=\"1.0\"?><SOMETHING_ELSE KickNote=\"37\"/>", {},
          [] (QX41AudioProcessor& p) { EXPECT_EQ (p.noteMap[0].load(), 37); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made anew in each round and before the processor, so that a case finds only the settings
        // it writes itself.
        const ScopedSettingsFiles files;

        // Writing comes before construction, because a processor that already exists would not
        // notice the file.
        if (c.product.isNotEmpty())
            files.writeProduct (c.product);

        if (c.global.isNotEmpty())
            files.writeGlobal (c.global);

        QX41AudioProcessor p;
        c.check (p);
        // The checks use EXPECT, which carries on after a failure, so this line is reached in that
        // case too and the tone does not leak into later tests.
        resetImageTone (p);
    }
}

TEST (SettingsApplication, MappedNotesPlayTheirDrumsAndTheOldNoteNothing)
{
    const ScopedSettingsFiles files;
    // Two drums share note 36 on purpose. The map goes from drum to note, so a shared note is
    // allowed and has to trigger both.
    files.writeProduct (productFile ("KickNote=\"36\" SnareNote=\"36\""));

    auto p = makePreparedProcessor (44100.0, 512);

    // Notes 60 and 62 are the defaults of the two drums that were moved. If the sounds still
    // answered to them, this render would not be silent.
    EXPECT_TRUE (isDigitalSilence (renderProcessor (*p, notesOn ({ 60, 62 }), 4096))) << "60 and 62 no longer play";

    // Silence alone could also come from a voice that runs without being heard, so the voices are
    // counted as well.
    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
        EXPECT_EQ (activeVoices (*p, d), 0) << d;

    EXPECT_GT (peakOf (renderProcessor (*p, notesOn ({ 36 }), 4096), 0), 0.02f);

    // Counted after 4096 samples, about 93 ms at 44.1 kHz, when the two hits are still sounding.
    // One voice each also shows that the note did not start a drum twice.
    const int expected[] { 1, 1, 0, 0, 0 };   // both drums on note 36 play

    for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
        EXPECT_EQ (activeVoices (*p, d), expected[d]) << d;

    EXPECT_EQ (p->arpeggiator.notes[0].load(), 36);
    EXPECT_EQ (p->arpeggiator.notes[1].load(), 36);
}

TEST (SettingsApplication, SavingWritesEveryProductSettingInItsOrder)
{
    // The value set in memory and the one expected in the file. All of them are exact in binary,
    // so they can be compared without a tolerance after the trip through text.
    struct Case { double windowScale; double stored; };

    for (auto c : { Case { 5.0, 2.0 }, Case { 0.2, 0.5 }, Case { 1.25, 1.25 } })
    {
        const ScopedSettingsFiles files;

        {
            // The block ends this processor's life before the file is examined, so what follows
            // depends on the file alone.
            QX41AudioProcessor p;
            p.windowScale = c.windowScale;
            // Assigned straight to the fields and outside the range of -0.5 to 0.5 that loading
            // enforces. That way the file, which keeps -0.9, and the next instance, which gets
            // -0.5, show where the clamping happens.
            p.brightness = -0.9f;
            p.contrast = 0.75f;
            p.setDrumNote (2, 50);
            p.sequencerStartNote = 40;
            p.sequencerStopNote = 41;
            p.startWithKey = true;
            p.detectNoteOff = true;
            p.arpReset = false;
            // The setters are used where voices or sounds hold copies; the plain fields above have
            // none to update.
            p.setVelocityEnabled (0.0);
            p.setDynamicMode (1);
            p.setOneShot (false);
            ASSERT_TRUE (p.saveGlobalSettings());
        }

        auto saved = juce::XmlDocument::parse (productSettingsFile());
        // ASSERT leaves the test here if the file did not parse, before the pointer is used below.
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getTagName(), "QX-41_GLOBAL_SETTINGS");

        juce::StringArray names;
        for (int i = 0; i < saved->getNumAttributes(); ++i)
            names.add (saved->getAttributeName (i));

        // StringArray compares element by element, so this checks the order as well as the set: a
        // missing, additional or moved key fails.
        EXPECT_EQ (names, (juce::StringArray { "WindowSize", "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote",
                                               "StartNote", "StopNote", "StartWithKey", "DetectNoteOff", "ArpReset",
                                               "Velocity", "Dynamic", "OneShot", "Brightness", "Contrast" }));

        EXPECT_EQ (saved->getDoubleAttribute ("WindowSize"), c.stored) << "written clamped";
        // The field is a float, and -0.9f is not quite the double -0.9, hence the tolerance.
        EXPECT_NEAR (saved->getDoubleAttribute ("Brightness"), -0.9, 1.0e-6) << "written as it is";
        EXPECT_NEAR (saved->getDoubleAttribute ("Contrast"), 0.75, 1.0e-6);

        // Compared as text to pin the stored form: switches as "1" or "0", and whole numbers
        // without a decimal point. Of the notes only HiHat1Note differs from its default, because
        // only drum 2 was changed.
        const std::pair<const char*, const char*> texts[] {
            { "KickNote", "60" }, { "SnareNote", "62" }, { "HiHat1Note", "50" }, { "HiHat2Note", "65" }, { "CymbalNote", "67" },
            { "StartNote", "40" }, { "StopNote", "41" }, { "StartWithKey", "1" }, { "DetectNoteOff", "1" },
            { "ArpReset", "0" }, { "Velocity", "0" }, { "Dynamic", "1" }, { "OneShot", "0" },
        };

        for (auto [key, text] : texts)
            EXPECT_EQ (saved->getStringAttribute (key), text) << key;

        // The next instance starts from what was saved, brightness clamped on the way in.
        QX41AudioProcessor next;
        EXPECT_EQ (next.windowScale, c.stored);
        EXPECT_EQ (next.brightness, -0.5f);
        EXPECT_EQ (next.contrast, 0.5f);
        EXPECT_EQ (next.noteMap[2].load(), 50);
        EXPECT_EQ (next.sequencerStartNote.load(), 40);
        EXPECT_TRUE (next.startWithKey.load());
        EXPECT_FALSE (next.arpReset.load());
        EXPECT_FALSE (next.velocityEnabled.load());
        EXPECT_EQ (next.dynamicMode.load(), 1);
        EXPECT_FALSE (next.oneShot.load());
        // This instance loaded a tone of -0.5 and 0.5 and passed it on to the shared images.
        resetImageTone (next);
    }
}

TEST (SettingsApplication, SavingKeepsKeysItDoesNotOwn)
{
    const ScopedSettingsFiles files;
    files.writeProduct (productFile ("PresetBrowserPath=\"/somewhere\" KickNote=\"30\""));

    QX41AudioProcessor p;
    EXPECT_EQ (p.noteMap[0].load(), 30);
    // Makes the processor's value differ from the 30 in the file, so the end of the test can tell
    // that its own key was written while foreign ones were left.
    p.setDrumNote (0, 31);

    // Another owner of the file saves a key in the meantime; loading first keeps it.
    {
        // The order matters: Theme enters the file after p has read it, so p can keep it only by
        // reading the file again when it saves.
        MarlithSettingsStore other;
        other.setProductInt ("Theme", 3);
        ASSERT_TRUE (other.saveProductSettings());
    }

    ASSERT_TRUE (p.saveGlobalSettings());

    auto saved = juce::XmlDocument::parse (productSettingsFile());
    ASSERT_NE (saved, nullptr);
    // Present from the start, so it has to survive two saves, the other store's and then the
    // processor's.
    EXPECT_EQ (saved->getStringAttribute ("PresetBrowserPath"), "/somewhere");
    EXPECT_EQ (saved->getIntAttribute ("Theme"), 3);
    EXPECT_EQ (saved->getIntAttribute ("KickNote"), 31);
}

TEST (SettingsApplication, ASaveOfSomeKeysLeavesTheOthersAsAnotherInstanceSavedThem)
{
    // Each key's value as this instance holds it and as another instance saved it meanwhile.
    struct Key { const char* name; double mine, theirs; };

    // In each row the two values differ, so the number found in the file tells who wrote it last.
    // The fractions are exact in binary, which allows EXPECT_EQ further down.
    const Key keys[] {
        { "WindowSize", 1.5, 0.75 }, { "KickNote", 36, 40 }, { "SnareNote", 38, 41 }, { "HiHat1Note", 42, 43 },
        { "HiHat2Note", 44, 45 }, { "CymbalNote", 46, 47 }, { "StartNote", 70, 50 }, { "StopNote", 71, 51 },
        { "StartWithKey", 1, 0 }, { "DetectNoteOff", 1, 0 }, { "ArpReset", 0, 1 }, { "Velocity", 0, 1 },
        { "Dynamic", 2, 1 }, { "OneShot", 0, 1 }, { "Brightness", 0.25, -0.5 }, { "Contrast", -0.125, 0.5 },
    };

    const juce::StringArray playOptions { "KickNote", "SnareNote", "HiHat1Note", "HiHat2Note", "CymbalNote", "StartNote", "StopNote",
                                          "StartWithKey", "DetectNoteOff", "ArpReset", "Velocity", "Dynamic", "OneShot" };

    // The number is the set of keys handed to saveGlobalSettings, and the list names those that
    // should then carry this instance's values. Keys outside the list must still show the other
    // instance's.
    struct Case { const char* what; int keys; juce::StringArray written; };

    // The tone set covers brightness and contrast together. An empty set is valid too: the save
    // reports success and changes no value.
    const Case cases[] {
        { "window size", QX41AudioProcessor::windowSizeKey, { "WindowSize" } },
        { "play options", QX41AudioProcessor::playOptionKeys, playOptions },
        { "brightness", QX41AudioProcessor::brightnessKey, { "Brightness" } },
        { "contrast", QX41AudioProcessor::contrastKey, { "Contrast" } },
        { "tone", QX41AudioProcessor::toneKeys, { "Brightness", "Contrast" } },
        { "nothing", 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedSettingsFiles files;

        QX41AudioProcessor p;
        // These assignments must agree with the "mine" column of the table above, which is what
        // the final comparison reads.
        p.windowScale = 1.5;

        const int myNotes[] { 36, 38, 42, 44, 46 };

        for (int d = 0; d < QX41AudioProcessor::numDrums; ++d)
            p.setDrumNote (d, myNotes[d]);

        p.sequencerStartNote = 70;
        p.sequencerStopNote = 71;
        p.startWithKey = true;
        p.detectNoteOff = true;
        p.arpReset = false;
        p.setVelocityEnabled (0.0);
        p.setDynamicMode (2);
        p.setOneShot (false);
        p.brightness = 0.25f;
        p.contrast = -0.125f;

        {
            // Saves after p has been filled and before p saves, the way a second open instance
            // would.
            MarlithSettingsStore other;

            for (const auto& key : keys)
                other.setProductDouble (key.name, key.theirs);

            ASSERT_TRUE (other.saveProductSettings());
        }

        ASSERT_TRUE (p.saveGlobalSettings (c.keys));

        // A new store, so the values come from the file and not from anything held by p or the
        // other store.
        MarlithSettingsStore saved;

        // The fallback of -99 occurs nowhere in the table, so a key that has vanished from the
        // file cannot pass for a stored one.
        for (const auto& key : keys)
            EXPECT_EQ (saved.getProductDouble (key.name, -99.0), c.written.contains (key.name) ? key.mine : key.theirs) << key.name;
    }
}

TEST (SettingsApplication, PlayModeSettersReachEveryVoice)
{
    const ScopedSettingsFiles none;
    QX41AudioProcessor p;

    // Just 0 switches velocity off; 0.5 and even -1.0 switch it on. The zeros in between make sure
    // that those two really change the state instead of finding it already on.
    struct Case { double velocity; bool enabled; };

    for (auto c : { Case { 0.0, false }, Case { 0.5, true }, Case { 0.0, false }, Case { -1.0, true }, Case { 1.0, true } })
    {
        p.setVelocityEnabled (c.velocity);
        EXPECT_EQ (p.velocityEnabled.load(), c.enabled) << c.velocity;
        EXPECT_TRUE (everyVoice (p, [&] (ClapVoice& v) { return v.velocityEnabled == c.enabled; })) << c.velocity;
    }

    // Begins with 2 because 0 is the default and would prove nothing at first. The 5 shows that
    // the setter passes a number on as it is, without limiting it.
    for (int mode : { 2, 1, 0, 5 })
    {
        p.setDynamicMode (mode);
        EXPECT_EQ (p.dynamicMode.load(), mode);
        EXPECT_TRUE (everyVoice (p, [&] (ClapVoice& v) { return v.dynamicMode == mode; })) << mode;
    }

    // False comes first since one-shot is on by default, so each call has something to change.
    for (bool oneShot : { false, true })
    {
        p.setOneShot (oneShot);
        EXPECT_EQ (p.oneShot.load(), oneShot);
        EXPECT_TRUE (everyVoice (p, [&] (ClapVoice& v) { return v.oneShot == oneShot; })) << oneShot;
    }
}

TEST (SettingsApplication, VelocityOffPlaysEveryHitAtFullLevel)
{
    // The play modes as the host hears them: with velocity off a soft and a hard hit sound alike.
    const ScopedSettingsFiles none;

    struct Case { bool velocityOn; bool softerIsQuieter; };

    for (auto c : { Case { true, true }, Case { false, false } })
    {
        float peaks[2] {};

        for (int i = 0; i < 2; ++i)
        {
            // A new processor for each hit, so the tail of the first cannot add to the peak of the
            // second.
            auto p = makePreparedProcessor (44100.0, 512);
            p->setVelocityEnabled (c.velocityOn ? 1.0 : 0.0);
            // The same number in both rounds, so that velocity is the one thing that differs
            // between the two hits and the peaks can be compared for equality.
            seedVoices (*p, 5);
            peaks[i] = peakOf (renderProcessor (*p, notesOn ({ 60 }, i == 0 ? (juce::uint8) 127 : (juce::uint8) 32), 4096), 0);
        }

        if (c.softerIsQuieter)
        {
            // The hard hit is 127 and the soft one 32, about a quarter of it. Half the peak
            // therefore leaves ample room if the level follows the velocity, and still fails if
            // velocity has hardly any effect.
            EXPECT_LT (peaks[1], peaks[0] * 0.5f);
        }
        else
        {
            EXPECT_FLOAT_EQ (peaks[1], peaks[0]);
        }
    }
}

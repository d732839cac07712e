// The product's window in each format, as a host opens, resizes and closes it (under Xvfb).
#include "ModuleTestSupport.h"

#include <functional>
#include <set>

namespace qx41::moduletest
{
    namespace
    {
        constexpr int designWidth = 912, designHeight = 672;

        /** The company-wide settings file of the temporary home, with one switch set. */
        void writeGlobalSetting (const juce::String& key, const juce::String& value)
        {
            const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("Documents/Veldrimark/Settings/Veldrimark.vks");
            file.getParentDirectory().createDirectory();
            juce::XmlElement root ("VELDRIMARK_GLOBAL_SETTINGS");
            root.setAttribute (juce::Identifier (key), value);
            ASSERT_TRUE (root.writeTo (file));
        }

        /** The window shows its own art: a snapshot that is not one flat colour, with the
            window's base colour in its margin. */
        testing::AssertionResult showsTheWindow (const juce::Image& snapshot, double scale)
        {
            if (! snapshot.isValid())
                return testing::AssertionFailure() << "no snapshot";

            const auto margin = snapshot.getPixelAt (juce::roundToInt (3 * scale), juce::roundToInt (300 * scale));

            if (std::abs ((int) margin.getRed() - 0x2c) > 3 || std::abs ((int) margin.getBlue() - 0x2d) > 3)
                return testing::AssertionFailure() << "margin is " << margin.toDisplayString (false);

            std::set<juce::uint32> colours;

            for (int y = 0; y < snapshot.getHeight(); y += 7)
                for (int x = 0; x < snapshot.getWidth(); x += 7)
                    colours.insert (snapshot.getPixelAt (x, y).getARGB());

            if (colours.size() < 200)
                return testing::AssertionFailure() << "only " << colours.size() << " colours";

            return testing::AssertionSuccess();
        }

        /** Snapshots until one shows the window (the plug-in paints on its own timers and, through
            OpenGL, on its render thread), for a generous while. */
        testing::AssertionResult eventuallyShowsTheWindow (const std::function<juce::Image()>& snapshot, double scale)
        {
            auto result = testing::AssertionFailure() << "no snapshot";
            HeadlessHost::pumpUntil ([&] { result = showsTheWindow (snapshot(), scale); return (bool) result; });
            return result;
        }
    }

    class ModuleEditor : public FormatTest {};

    TEST_P (ModuleEditor, OpensResizesAndClosesFiftyTimes)
    {
        const std::array<double, 5> scales { 0.5, 0.75, 1.0, 1.25, 2.0 };

        for (int i = 0; i < 50; ++i)
        {
            ASSERT_TRUE (host->openEditor().wasOk()) << "opening " << i;

            const auto scale = scales[(size_t) i % scales.size()];
            // The height follows the width through the fixed aspect ratio, to the nearest pixel.
            const auto size = host->resizeEditor ((int) (designWidth * scale), (int) (designHeight * scale));
            EXPECT_EQ (size.getWidth(), (int) (designWidth * scale)) << "scale " << scale;
            EXPECT_NEAR (size.getHeight(), designHeight * scale, 1.0) << "scale " << scale;

            if (const auto own = host->getPluginEditorBounds())
            {
                EXPECT_EQ (own->toString(), size.toString()) << "scale " << scale << ": the plug-in's own editor";
            }

            if (i < (int) scales.size())
            {
                EXPECT_TRUE (eventuallyShowsTheWindow ([this] { return host->snapshotEditor(); }, scale)) << "scale " << scale;
            }

            host->closeEditor();
        }

        // The last size is the one the next window opens at.
        ASSERT_TRUE (host->openEditor().wasOk());
        EXPECT_EQ (host->getEditor()->getWidth(), (int) (designWidth * scales[49 % scales.size()]));
        host->closeEditor();
    }

    TEST_P (ModuleEditor, AnInstanceDestroyedWithItsEditorOpenLeavesNoThreadBehind)
    {
        const auto before = countThreads();
        ASSERT_TRUE (host->openEditor().wasOk());
        host->resizeEditor (designWidth * 2, designHeight * 2);
        host->destroyInstance();

        HeadlessHost::pumpUntil ([&] { return countThreads() <= before; });
        EXPECT_LE (countThreads(), before) << joined (threadNames());
    }

    TEST_P (ModuleEditor, PaintsThroughOpenGLWhenAccelerationIsOn)
    {
        writeGlobalSetting ("VK-AccelerateGUI", "1");
        host->destroyInstance();
        ASSERT_TRUE (host->createInstance().wasOk());

        // The editor paints through an OpenGL context: its GLX window covers the editor and
        // shows the window's art, which only the context's rendering puts there.
        ASSERT_TRUE (host->openEditor().wasOk());
        EXPECT_TRUE (eventuallyShowsTheWindow ([this] { return host->snapshotEditorOpenGLWindow(); }, 1.0));
        EXPECT_TRUE (eventuallyShowsTheWindow ([this] { return host->snapshotEditor(); }, 1.0));
        host->closeEditor();

        writeGlobalSetting ("VK-AccelerateGUI", "0");
    }

    INSTANTIATE_TEST_SUITE_P (Formats, ModuleEditor, testing::ValuesIn (allFormats()), FormatNamer());
}

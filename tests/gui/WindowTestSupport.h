#pragma once

// The main window as a host shows it: a processor with its editor open on the desktop (so that
// pointer input reaches whatever component lies under it), its dialogs answered by the test and
// its news feed pointed at a local port that nothing answers.
#include "EditorDialogs.h"
#include "EditorLayout.h"
#include "PluginNotifications.h"
#include "PointerInput.h"
#include "QX41AudioProcessor.h"
#include "QX41PluginWindow.h"
#include "QX41ProcessorEditor.h"
#include "TestHome.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx41test
{
    /** The window's dialogs, answered by the test: questions and notes are recorded, and each
        asynchronous answer waits until the test gives it. */
    struct RecordingDialogs : EditorDialogs
    {
        struct Text
        {
            juce::String title, message;
        };

        struct SaveRequest
        {
            juce::String title;
            juce::File initialFile;
            juce::String filePattern;
        };

        void askOkCancel (const juce::String& title, const juce::String& message, std::function<void (bool)> done) override
        {
            questions.push_back ({ title, message });
            pendingQuestion = std::move (done);
        }

        void tell (const juce::String& title, const juce::String& message) override
        {
            notes.push_back ({ title, message });
        }

        void chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& filePattern,
                               std::function<void (const juce::File&)> done) override
        {
            saveRequests.push_back ({ title, initialFile, filePattern });
            pendingSave = std::move (done);
        }

        void openInBrowser (const juce::URL& address) override
        {
            opened.add (address.toString (true));
        }

        /** Answers the open question (OK or Cancel); false when none is open. */
        bool answer (bool ok)
        {
            if (pendingQuestion == nullptr)
                return false;

            auto done = std::exchange (pendingQuestion, nullptr);
            done (ok);
            return true;
        }

        /** Closes the open save dialog with a file (juce::File() for Cancel). */
        bool choose (const juce::File& file)
        {
            if (pendingSave == nullptr)
                return false;

            auto done = std::exchange (pendingSave, nullptr);
            done (file);
            return true;
        }

        std::vector<Text> questions, notes;
        std::vector<SaveRequest> saveRequests;
        juce::StringArray opened;
        std::function<void (bool)> pendingQuestion;
        std::function<void (const juce::File&)> pendingSave;
    };

    /** An address on this machine where nothing listens: the feed's request fails at once. */
    inline juce::String unansweredLocalAddress()
    {
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        const auto port = socket.getBoundPort();
        socket.close();
        return "http://127.0.0.1:" + juce::String (port) + "/";
    }

    /** A processor with its editor open at 1x inside a window on the desktop. */
    struct OpenWindow
    {
        OpenWindow()
        {
            processor.windowScale = 1.0;
            editor.reset (dynamic_cast<QX41ProcessorEditor*> (processor.createEditorIfNeeded()));
            auto recording = std::make_unique<RecordingDialogs>();
            dialogs = recording.get();
            window().dialogs = std::move (recording);
            desktop = std::make_unique<DesktopWindow> (*editor);
        }

        ~OpenWindow()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            desktop.reset();
            editor.reset();
            pumpMessages (20);
        }

        QX41PluginWindow& window() const   { return *editor->getWindow(); }

        void click (juce::Point<int> position)   { desktop->click (position); }

        /** Press at the first point, move through the others with the button held, release at the last. */
        void drag (const std::vector<juce::Point<int>>& path)
        {
            desktop->pointer (path.front(), true);

            for (const auto& point : path)
                desktop->pointer (point, true);

            desktop->pointer (path.back(), false);
            pumpMessages (5);
        }

        juce::File dataFolder() const   { return juce::File (processor.settingsStore.getProductDataFolder()); }
        juce::File patternsFolder() const   { return dataFolder().getChildFile ("Patterns"); }

        // The feed is pointed away before the processor starts it.
        marlith::PluginNotifications::ScopedServiceAddress localFeed { unansweredLocalAddress() };
        QX41AudioProcessor processor;
        std::unique_ptr<QX41ProcessorEditor> editor;
        RecordingDialogs* dialogs = nullptr;
        std::unique_ptr<DesktopWindow> desktop;
    };

    /** Waits until two of the window's polls have run since the call: each shows a flip of the
        processor's running flag (which ends as it was). After it, whatever the processor held
        before the call has been seen by the poll. True unless the deadline passed. */
    inline bool waitForPolls (QX41PluginWindow& window, QX41AudioProcessor& processor)
    {
        const bool running = processor.sequencerRunning;
        bool shown = true;

        for (const bool state : { ! running, running })
        {
            processor.sequencerRunning = state;
            shown = pumpUntil ([&] { return window.runButton.getToggleState() == state; }, 10000) && shown;
        }

        return shown;
    }

    /** Everything in a folder except the folder itself goes. */
    inline void emptyFolder (const juce::File& folder)
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            child.deleteRecursively();
    }

    /** The menu item reached by following item texts through the sub-menus; nullptr when absent. */
    inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::StringArray& textPath)
    {
        const juce::PopupMenu* level = &menu;

        for (int i = 0; i < textPath.size(); ++i)
        {
            const juce::PopupMenu::Item* found = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
                if (it.getItem().text == textPath[i])
                    found = &it.getItem();

            if (found == nullptr)
                return nullptr;

            if (i == textPath.size() - 1)
                return found;

            if (found->subMenu == nullptr)
                return nullptr;

            level = found->subMenu.get();
        }

        return nullptr;
    }

    /** Rebuilds the options menu, as opening it does, and runs the item at the end of the path;
        false when there is no such item or it has no action. */
    inline bool runOptionsMenuItem (QX41PluginWindow& window, const juce::StringArray& textPath)
    {
        window.showOptionsMenu();
        const auto* item = findMenuItem (window.optionsMenu, textPath);

        if (item == nullptr || item->action == nullptr)
            return false;

        item->action();
        return true;
    }

    /** The ids of the menu's items, sub-menus included, that carry a tick. */
    inline juce::Array<int> tickedIds (const juce::PopupMenu& menu)
    {
        juce::Array<int> ids;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ids.add (it.getItem().itemID);

        return ids;
    }
}

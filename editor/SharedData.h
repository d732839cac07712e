#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** The process-wide cache of the GUI images, shared by every processor of the process.
    This build holds no images yet: it keeps the requested brightness and contrast so that
    the editor can re-tone its images once it has them. */
class SharedData
{
public:
    SharedData() = default;

    /** The one live cache of the process, created when none is alive. */
    static std::shared_ptr<SharedData> getInstance();

    /** Stores the re-tone request; an empty callback means "now, on this thread". */
    void setBrightnessAndContrast (float newBrightness, float newContrast, std::function<void()> completion);

    float getBrightness() const noexcept   { return brightness.load (std::memory_order_relaxed); }
    float getContrast() const noexcept     { return contrast.load (std::memory_order_relaxed); }

private:
    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};

#pragma once

#include "EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The process-wide cache of the editor's 43 shared images (background, knob strips, sequencer
    and row buttons), re-toned for the user's brightness and contrast.

    Every processor of the process holds it through getInstance; the last one to let go destroys
    it. The images are decoded on first use (the first image request or the first re-tone), so a
    processor whose window never opens costs neither the decode time nor the memory.

    Threads: requests and image reads may come from any thread; threaded re-tones run on the
    cache's own thread, which exists only while there is work. */
class SharedData : public juce::Thread
{
public:
    static constexpr int numImages = layout::numCacheSlots;
    using ImageSet = std::array<juce::Image, (size_t) numImages>;

    /** Names a threaded re-tone request, so that its receiver can withdraw the completion; 0 is none. */
    using RequestId = juce::uint64;

    SharedData();
    ~SharedData() override;

    /** The one live cache of the process, created when none is alive. */
    static std::shared_ptr<SharedData> getInstance();

    /** Re-tones every image from freshly decoded data; both values are clamped to -0.5..0.5.

        Without a completion the pass runs on the calling thread and the call returns once the
        new images are in place (result 0); before any image has been asked for, the values are
        only noted and the first image request decodes with them.

        With a completion the call returns at once. The completion is called exactly once on the
        cache's thread, once the images carry the newest values any request asked for (requests
        during a pass lead to one more pass). Unless withdrawn, it is also called, without a
        further pass, when the cache is destroyed meanwhile; a juce::MessageManagerLock bound to
        the current thread is refused then, so the receiver must give up when it is. A receiver:

            [safeWindow] { const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
                           if (! lock.lockWasGained()) return;
                           if (auto* window = safeWindow.getComponent()) ... }
    */
    RequestId setBrightnessAndContrast (float newBrightness, float newContrast, std::function<void()> completion);

    /** Drops a pending completion (an editor's destructor calls this); true when it was still
        pending. A completion the cache thread has already begun to call is not waited for. */
    bool withdrawCompletion (RequestId request);

    /** A handle to the current image of a slot (invalid for a slot out of range or an image that
        did not decode). Decodes the images on first use. */
    juce::Image getImage (int slot);

    /** Handles to all 43 current images, taken together: never a mix of two re-tones. */
    ImageSet getImages();

    /** A re-toned copy of the image; the image given is not changed, an invalid one gives an invalid one. */
    static juce::Image retoneImage (const juce::Image& image, float brightness, float contrast);

    /** The values of the newest request (0 until one is made). */
    float getBrightness() const noexcept   { return brightness.load (std::memory_order_relaxed); }
    float getContrast() const noexcept     { return contrast.load (std::memory_order_relaxed); }

    /** Bytes of pixel data the current images hold; 0 before they are first decoded. */
    size_t getImageMemoryBytes();

private:
    struct Tone
    {
        float brightness = 0.0f, contrast = 0.0f;
        juce::int64 generation = 0;   // rises with every request; 0 is the untoned decode
    };

    struct PendingCompletion
    {
        RequestId id;
        std::function<void()> callback;
    };

    void run() override;
    void runPass (const Tone& tone);
    void install (ImageSet& fresh, juce::int64 generation);
    bool hasImages();

    /** All 43 images freshly decoded in slot order from the embedded PNGs, toned as asked. */
    static ImageSet loadImages (const Tone& tone);

    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

    // Requests: written by any caller, read by the cache's thread. Never held while calling out.
    juce::CriticalSection requestLock;
    Tone requested;
    std::vector<PendingCompletion> pendingCompletions;
    RequestId lastRequestId = 0;
    bool threadBusy = false;   // the cache's thread is inside run() and will see new requests

    // The installed set, swapped whole; a reader only copies handles under it.
    juce::CriticalSection imageLock;
    ImageSet images;
    juce::int64 installedGeneration = -1;   // -1: nothing decoded yet

    // Serialises a reader's first decode (outside imageLock) with synchronous requests.
    juce::CriticalSection firstDecodeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};

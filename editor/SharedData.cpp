#include "SharedData.h"

namespace
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedData> instance;
    };

    Holder& getHolder()
    {
        static Holder holder;
        return holder;
    }
}

std::shared_ptr<SharedData> SharedData::getInstance()
{
    auto& holder = getHolder();
    const juce::SpinLock::ScopedLockType scopedLock (holder.lock);

    if (auto live = holder.instance.lock())
        return live;

    auto created = std::make_shared<SharedData>();
    holder.instance = created;
    return created;
}

void SharedData::setBrightnessAndContrast (float newBrightness, float newContrast, std::function<void()> completion)
{
    brightness.store (newBrightness, std::memory_order_relaxed);
    contrast.store (newContrast, std::memory_order_relaxed);

    if (completion)
        completion();
}

#pragma once

// The one mechanism for handing immutable data to the audio thread (sample banks, preview
// snapshots). A holder publishes a shared pointer under a short spin lock; readers copy the
// pointer under the lock. A replaced object goes to a retire list, which keeps a reference
// until nobody else holds one and then frees it on the message thread. So the audio thread
// never frees memory: its copy is never the last reference.

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

template <typename T>
class RetireList
{
public:
    // Keeps a replaced object until nobody else holds it. Never called on the audio thread.
    void retire (std::shared_ptr<const T> object)
    {
        if (object == nullptr)
            return;

        const std::lock_guard<std::mutex> guard (mutex);

        // An object retired twice (it was installed in two holders) is kept once: two entries
        // would hold each other's count above one for ever.
        for (const auto& o : objects)
            if (o == object)
                return;

        objects.push_back (std::move (object));
    }

    // Frees the objects that only this list still holds; returns how many are still waiting.
    // Message thread.
    int releaseUnused()
    {
        std::vector<std::shared_ptr<const T>> unused;
        {
            const std::lock_guard<std::mutex> guard (mutex);

            // Nobody can take a new reference to a retired object, so a count of one stays one.
            for (auto it = objects.begin(); it != objects.end();)
            {
                if (it->use_count() == 1)
                {
                    unused.push_back (std::move (*it));
                    it = objects.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }
        // Freed here, outside the lock. The release is an acquire-release decrement: it orders
        // the free after the other threads' last reads.
        unused.clear();

        const std::lock_guard<std::mutex> guard (mutex);
        return (int) objects.size();
    }

    int size() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return (int) objects.size();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<const T>> objects;
};

template <typename T>
class SnapshotHolder
{
public:
    SnapshotHolder() = default;
    SnapshotHolder (const SnapshotHolder&) = delete;
    SnapshotHolder& operator= (const SnapshotHolder&) = delete;

    // A copy of the current object (may be empty), taken under the spin lock. Audio thread.
    std::shared_ptr<const T> load() const noexcept
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return object;
    }

    // Swaps the new object in under the spin lock; the old one is released after unlocking,
    // into the retire list when one is attached. Never called on the audio thread.
    void store (std::shared_ptr<const T> newObject)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (object, newObject);
        }
        if (retireList != nullptr)
            retireList->retire (std::move (newObject));
    }

    void attachRetireList (RetireList<T>* list) noexcept { retireList = list; }

private:
    mutable juce::SpinLock lock;
    std::shared_ptr<const T> object;
    RetireList<T>* retireList = nullptr;
};

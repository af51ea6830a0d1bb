#include "engine/BankHolder.h"

void BankRetireList::retire (std::shared_ptr<const SampleBank> bank)
{
    if (bank == nullptr)
        return;

    const std::lock_guard<std::mutex> guard (mutex);

    // A bank retired twice (it was installed in two holders) is kept once: two entries would
    // hold each other's count above one for ever.
    for (const auto& b : banks)
        if (b == bank)
            return;

    banks.push_back (std::move (bank));
}

int BankRetireList::releaseUnused()
{
    const std::lock_guard<std::mutex> guard (mutex);

    // Nobody can take a new reference to a retired bank, so a count of one stays one. The
    // release itself is an acquire-release decrement: it orders the free after the other
    // threads' last reads of the bank.
    for (auto it = banks.begin(); it != banks.end();)
    {
        if (it->use_count() == 1)
            it = banks.erase (it);
        else
            ++it;
    }
    return (int) banks.size();
}

int BankRetireList::size() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return (int) banks.size();
}

std::shared_ptr<const SampleBank> BankHolder::load() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return bank;
}

void BankHolder::store (std::shared_ptr<const SampleBank> newBank)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (bank, newBank);
    }

    // newBank now holds the old bank: released here, outside the lock.
    if (retireList != nullptr)
        retireList->retire (std::move (newBank));
}

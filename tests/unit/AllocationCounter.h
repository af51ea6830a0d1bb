#pragma once

// Counts heap allocations and frees made by the current thread while a scope is open; the
// test executable replaces the global operator new and delete to feed it.

#include <cstddef>

class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;

private:
    std::size_t allocationsAtStart, freesAtStart;
    bool wasCounting;
};

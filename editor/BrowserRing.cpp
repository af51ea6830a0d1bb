#include "editor/BrowserRing.h"

int browserRingTarget (const std::vector<BrowserEntry>& ring, const BrowserEntry& shown, int direction)
{
    const int count = (int) ring.size();
    if (count == 0)
        return -1;

    int current = -1;
    for (int i = 0; i < count; ++i)
        if (ring[(size_t) i] == shown)
            current = i;

    if (current < 0)
        return direction <= 0 ? count - 1 : 0;
    // Any direction is one step: a caller's larger value must not index past the ring.
    const int step = direction < 0 ? -1 : (direction > 0 ? 1 : 0);
    return (current + step + count) % count;
}

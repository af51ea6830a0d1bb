/*
 * Tests for the browser ring, the order buildBrowserRing gives to factory items and user names,
 * and browserRingTarget, which finds the index one step before or after the entry shown. Factory
 * items are grouped by the listed genres in that order and keep their list order within a genre.
 * Items of unlisted genres are left out, and user names follow under "User".
 */
#include "core/FactoryGrooves.h"
#include "editor/BrowserRing.h"
#include "engine/Kit.h"

#include <gtest/gtest.h>

namespace
{
// Only a name and a genre, enough for buildBrowserRing as these tests call it.
struct Item
{
    juce::String name, genre;
};
} // namespace

TEST (BrowserRing, WalksGenresInMenuOrderThenTheUserItems)
{
    // Items listed out of genre order: the ring follows the genres, then the list order.
    const std::vector<Item> items = { { "b1", "B" }, { "a1", "A" }, { "b2", "B" }, { "x", "Unlisted" }, { "a2", "A" } };
    // "x" has the unlisted genre "Unlisted", so it is absent from the expected ring.
    const auto ring = buildBrowserRing ({ "A", "B" }, items, { "Mine", "Yours" });
    const std::vector<BrowserEntry> expected = {
        { "A", "a1" }, { "A", "a2" }, { "B", "b1" }, { "B", "b2" }, { "User", "Mine" }, { "User", "Yours" },
    };
    EXPECT_EQ (ring, expected);

    // The factory content: every kit and groove is reachable, each exactly once.
    const auto kits = createFactoryKits();
    // The ring's size equals the number of kits, so no factory kit has a genre outside
    // getKitGenres.
    EXPECT_EQ (buildBrowserRing (getKitGenres(), kits, {}).size(), kits.size());
    const auto grooves = createFactoryGrooves();
    EXPECT_EQ (buildBrowserRing (getGrooveGenres(), grooves, {}).size(), grooves.size());
}

TEST (BrowserRing, StepsWrapAcrossGenresAndUserItems)
{
    const std::vector<BrowserEntry> withUser = { { "A", "a1" }, { "A", "a2" }, { "B", "b1" }, { "User", "Mine" } };
    const std::vector<BrowserEntry> factoryOnly = { { "A", "a1" }, { "A", "a2" }, { "B", "b1" } };
    const std::vector<BrowserEntry> single = { { "A", "a1" } };
    const std::vector<BrowserEntry> twice = { { "A", "a1" }, { "B", "b1" }, { "A", "a1" } };

    const struct
    {
        const char* what;
        const std::vector<BrowserEntry>& ring;
        BrowserEntry shown;
        // Only the sign of direction counts. When shown is not in the ring, next gives index 0 and
        // previous gives the last index. With equal entries, the last match is the position.
        int direction, expected;
    } cases[] = {
        { "next within a genre", withUser, { "A", "a1" }, 1, 1 },
        { "next into the next genre", withUser, { "A", "a2" }, 1, 2 },
        { "next from the last user item wraps to the first genre", withUser, { "User", "Mine" }, 1, 0 },
        { "previous from the first wraps to the last user item", withUser, { "A", "a1" }, -1, 3 },
        { "previous from the first without user items", factoryOnly, { "A", "a1" }, -1, 2 },
        { "nothing shown, previous: the last entry", withUser, { "A", "" }, -1, 3 },
        { "nothing shown, next: the first entry", withUser, { "B", "" }, 1, 0 },
        { "a name of another genre is not shown", withUser, { "B", "a1" }, 1, 0 },
        { "texts are compared with case", withUser, { "a", "a1" }, 1, 0 },
        { "a ring of one, next", single, { "A", "a1" }, 1, 0 },
        { "a ring of one, previous", single, { "A", "a1" }, -1, 0 },
        { "the last of equal entries is the position", twice, { "A", "a1" }, 1, 0 },
        { "oversized steps are one step", withUser, { "A", "a2" }, 7, 2 },
        { "oversized steps backwards", withUser, { "A", "a1" }, -5, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (browserRingTarget (c.ring, c.shown, c.direction), c.expected);
    }

    // An empty ring gives -1.
    EXPECT_EQ (browserRingTarget ({}, { "A", "a1" }, 1), -1); // nothing to step to
}

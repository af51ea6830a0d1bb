#pragma once

// The ring the kit and groove browsers' previous and next buttons walk: every factory item of
// every genre in menu order, then the user's own items under "User".

#include <juce_core/juce_core.h>

#include <vector>

struct BrowserEntry
{
    juce::String genre;
    juce::String name;

    bool operator== (const BrowserEntry& other) const { return genre == other.genre && name == other.name; }
};

// The genre name the browsers show for the user's own items.
inline const juce::String userGenreName { "User" };

// For each genre in order, the factory items of that genre in their list order; then the user
// names as ("User", name). Items is any list of records with name and genre.
template <typename Items>
std::vector<BrowserEntry> buildBrowserRing (const std::vector<juce::String>& genres, const Items& factoryItems,
                                            const std::vector<juce::String>& userNames)
{
    std::vector<BrowserEntry> ring;
    for (const auto& genre : genres)
        for (const auto& item : factoryItems)
            if (item.genre == genre)
                ring.push_back ({ genre, item.name });
    for (const auto& name : userNames)
        ring.push_back ({ userGenreName, name });
    return ring;
}

// The index a step in the direction (-1 or +1) lands on from the entry shown (the last one
// equal to it), wrapping; from nothing shown, the last entry backwards and the first forwards.
// -1 for an empty ring.
int browserRingTarget (const std::vector<BrowserEntry>& ring, const BrowserEntry& shown, int direction);

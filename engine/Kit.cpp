/*
 * Defines the eleven factory kits as short tables of instrument, tune, decay and tone. Each table
 * becomes a Kit whose listed slots hold a macro-shaped factory patch in Synth mode. applyKit
 * writes a kit into an Engine slot by slot. It takes the kit's clamped patch or the factory one,
 * stores the patch and a fresh mix atomically, and switches the extra layers off. It then returns
 * that mix, so the caller can mirror it in the host parameters.
 */
#include "engine/Kit.h"

#include "engine/Engine.h"
#include "engine/FactoryPatches.h"
#include "engine/PatchMacros.h"

#include <initializer_list>

namespace
{
// One slot of a factory kit: the instrument index and the three macro values that makeKitPatch
// applies.
struct KitSlotEntry
{
    int inst;
    float tune, decay, tone;
};

struct FactoryKitEntry
{
    const char* name;
    // Each factory kit's genre is one of the kitGenres strings, spelled exactly as there.
    const char* genre;
    // Only the listed instruments get a kit patch. The rest keep hasPatch false, and applyKit
    // gives them their factory patch.
    std::initializer_list<KitSlotEntry> slots;
};

// clang-format off
const char* const kitGenres[] = {
    "Trap / Hip-Hop", "Techno / House", "Breaks / Jungle", "Arabic", "Latin", "Experimental",
};

// Eleven kits in browser order, with each genre's kits kept together: two per genre, except Latin
// with one.
const FactoryKitEntry factoryKits[] = {
    { "808 Sub Trap", "Trap / Hip-Hop",
      { { Inst::Kick,    -5.0f, 2.4f,  -0.4f  }, { Inst::Snare,  2.0f, 0.7f, 0.3f  }, { Inst::HatC, 3.0f, 0.5f, 0.1f },
        { Inst::HatO,     3.0f, 0.7f,   0.1f  }, { Inst::Clap,   0.0f, 1.3f, 0.1f  } } },
    { "Boom Bap Dusty", "Trap / Hip-Hop",
      { { Inst::Kick,    -1.0f, 0.9f,   0.15f }, { Inst::Snare, -2.0f, 1.1f, 0.35f }, { Inst::HatC, -4.0f, 1.4f, 0.25f },
        { Inst::Rim,     -3.0f, 1.2f,   0.2f  } } },
    { "Warehouse Techno", "Techno / House",
      { { Inst::Kick,    -2.0f, 1.4f,  -0.2f  }, { Inst::HatC,   6.0f, 0.6f, 0.2f  }, { Inst::Ride, 2.0f, 1.6f, 0.0f },
        { Inst::Clap,     4.0f, 0.8f,  -0.1f  } } },
    { "Deep House Snap", "Techno / House",
      { { Inst::Kick,     1.0f, 1.1f,   0.0f  }, { Inst::Clap,  -2.0f, 1.4f, 0.2f  }, { Inst::Shaker, 2.0f, 0.9f, 0.0f },
        { Inst::HatO,     0.0f, 1.6f,   0.0f  } } },
    { "Amen Chop", "Breaks / Jungle",
      { { Inst::Kick,     2.0f, 0.55f,  0.2f  }, { Inst::Snare, -1.0f, 0.8f, 0.4f  }, { Inst::Ride, -2.0f, 0.7f, 0.3f },
        { Inst::Crash,   -2.0f, 0.8f,   0.2f  }, { Inst::TomL,  -1.0f, 0.8f, 0.0f  }, { Inst::TomM, -1.0f, 0.8f, 0.0f },
        { Inst::TomH,    -1.0f, 0.8f,   0.0f  } } },
    { "Jungle Sub Pressure", "Breaks / Jungle",
      { { Inst::Kick,    -6.0f, 2.8f,  -0.5f  }, { Inst::Snare,  3.0f, 0.6f, 0.35f }, { Inst::HatC, 5.0f, 0.4f, 0.15f } } },
    { "Maqsum Darbuka", "Arabic",
      { { Inst::Doum,     0.0f, 1.0f,   0.0f  }, { Inst::Tek,    1.0f, 0.9f, 0.1f  }, { Inst::Tamb, 0.0f, 1.0f, 0.0f },
        { Inst::Shaker,  -1.0f, 1.2f,   0.0f  } } },
    { "Deep Doum Ceremony", "Arabic",
      { { Inst::Doum,    -4.0f, 1.8f,  -0.2f  }, { Inst::Tek,   -2.0f, 1.3f, 0.0f  } } },
    { "Son Clave Combo", "Latin",
      { { Inst::Clave,    0.0f, 1.0f,   0.0f  }, { Inst::Cowbell, 2.0f, 0.9f, 0.0f }, { Inst::Conga, 0.0f, 1.1f, -0.1f },
        { Inst::Bongo,    1.0f, 0.9f,   0.0f  }, { Inst::Tamb,    2.0f, 0.8f, 0.0f } } },
    { "Detuned Metal Chaos", "Experimental",
      { { Inst::HatC,    -8.0f, 3.0f,   0.3f  }, { Inst::Ride,  -6.0f, 4.0f, 0.3f  }, { Inst::Cowbell, -5.0f, 3.5f, 0.2f } } },
    { "Sub Bass Kit", "Experimental",
      { { Inst::Kick,   -12.0f, 3.5f,  -0.6f  }, { Inst::TomL,  -8.0f, 2.5f, -0.4f }, { Inst::Doum, -8.0f, 2.5f, -0.4f } } },
};
// clang-format on

int validModeOr (int mode, int fallback) noexcept
{
    // Accepts only the three known SlotMode values. Anything else, such as a stray number in a kit
    // loaded from a file, becomes fallback.
    return mode == SlotMode::Sample || mode == SlotMode::Synth || mode == SlotMode::Hybrid ? mode : fallback;
}
} // namespace

Kit::Kit (const char* kitName, const char* kitGenre) : name (kitName), genre (kitGenre)
{
}

std::vector<juce::String> getKitGenres()
{
    std::vector<juce::String> genres;
    for (const char* g : kitGenres)
        genres.emplace_back (g);
    return genres;
}

SynthPatch makeKitPatch (int inst, float tune, float decay, float tone)
{
    // Only tune, decay and tone are set; every other field of macros keeps its default.
    PatchMacros macros;
    macros.tune = tune;
    macros.decay = decay;
    macros.tone = tone;
    return applyPatchMacros (getFactoryPatch (clampInst (inst)), macros);
}

std::vector<Kit> createFactoryKits()
{
    std::vector<Kit> kits;
    kits.reserve (std::size (factoryKits));
    for (const FactoryKitEntry& entry : factoryKits)
    {
        Kit kit (entry.name, entry.genre);
        for (const KitSlotEntry& s : entry.slots)
        {
            // The arrays are indexed by instrument, so if a kit listed one instrument twice, the
            // later entry would win.
            kit.hasPatch[(size_t) s.inst] = true;
            kit.patch[(size_t) s.inst] = makeKitPatch (s.inst, s.tune, s.decay, s.tone);
            kit.slotMode[(size_t) s.inst] = SlotMode::Synth;
        }
        kits.push_back (std::move (kit));
    }
    return kits;
}

KitMix applyKit (Engine& engine, const Kit& kit)
{
    KitMix written;
    for (int i = 0; i < numInstruments; ++i)
    {
        Slot& slot = engine.slots[i];
        SlotMix& mix = written[(size_t) i];
        // Copied from the slot, so the returned mix carries the current sensitivity and applying a
        // kit leaves that host parameter where it was.
        mix.velSense = slot.velSense.load();

        SynthPatch patch;
        if (kit.hasPatch[(size_t) i])
        {
            // A kit may come from a file: its patch and mode are held to what the voice accepts.
            patch = kit.patch[(size_t) i];
            clampPatch (patch);
            // A mode outside Sample, Synth and Hybrid falls back to Synth.
            mix.mode = validModeOr (kit.slotMode[(size_t) i], SlotMode::Synth);
        }
        else
        {
            // Slots the kit leaves unset are reset to their factory patch and Synth mode, not left
            // as they were.
            patch = getFactoryPatch (i);
            mix.mode = SlotMode::Synth;
        }

        // The audio thread may start a hit from this slot at any moment: every value is an
        // atomic store, so a hit sees each value whole.
        slot.patch.store (patch);
        storeSlotMix (slot, mix);
        // Every extra layer is switched off, with gain 0.8, centred pan and zero tune. Its patch
        // and bank stay in place.
        for (ExtraLayer& extra : slot.extras)
        {
            extra.enabled.store (false);
            extra.kind.store (0);
            extra.gain.store (0.8f);
            extra.pan.store (0.0f);
            extra.tune.store (0.0f);
        }
    }
    return written;
}

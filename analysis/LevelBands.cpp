#include "analysis/LevelBands.h"

#include "model/InstrumentTable.h"

namespace
{
// clang-format off
constexpr LevelBandKind levelBandOf[Inst::Other] = {
    LevelBandKind::low,  // kick
    LevelBandKind::full, // snare
    LevelBandKind::full, // clap
    LevelBandKind::full, // rim
    LevelBandKind::low,  // tomL
    LevelBandKind::low,  // tomM
    LevelBandKind::full, // tomH
    LevelBandKind::high, // hatC
    LevelBandKind::high, // hatO
    LevelBandKind::high, // ride
    LevelBandKind::high, // crash
    LevelBandKind::high, // shaker
    LevelBandKind::high, // tamb
    LevelBandKind::full, // cowbell
    LevelBandKind::full, // clave
    LevelBandKind::low,  // conga
    LevelBandKind::full, // bongo
    LevelBandKind::low,  // doum
    LevelBandKind::high, // tek
};
// clang-format on
} // namespace

LevelBandKind getLevelBandKind (int inst) noexcept
{
    return inst >= 0 && inst < Inst::Other ? levelBandOf[inst] : LevelBandKind::full;
}

LevelBand getLevelBand (int inst) noexcept
{
    switch (getLevelBandKind (inst))
    {
        case LevelBandKind::low: return { 0.0, 500.0 };
        case LevelBandKind::high: return { 3000.0, 18000.0 };
        case LevelBandKind::full: break;
    }
    return {};
}

#pragma once

// The band each drum's level is measured in: a low band for the drums their fundamental leads,
// a high band for the cymbals, shakers and the like, the whole signal for the others. The rules
// that find one drum under another read from it which drums lead an onset with which band.

struct LevelBand
{
    double lowHz = 0.0;  // 0 = no high-pass
    double highHz = 0.0; // 0 with lowHz 0 = the unfiltered signal
};

enum class LevelBandKind
{
    full, // snare, clap, rim, high tom, cowbell, clave, bongo
    low,  // kick, low and mid toms, conga, doum
    high, // hats, ride, crash, shaker, tambourine, tek
};

// The kind of band a drum's level is measured in; full for Inst::Other and beyond.
LevelBandKind getLevelBandKind (int inst) noexcept;

// Band a hit's level is measured in.
LevelBand getLevelBand (int inst) noexcept;

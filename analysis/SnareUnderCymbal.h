#pragma once

// A snare's body (150-300 Hz) and the wires' rattle over it: a snare struck with a hat, ride or
// shaker (or a rim click, bongo or clap), whose onset the other stroke leads, is found by them, and
// every hit named a snare must show them.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// A snare's body, measured on the mix: the 150-300 Hz band in the 46 ms after the attack.
struct SnareBody
{
    float shareDb = -200.0f; // body energy over all energy, after the attack
    float riseDb = 0.0f;     // body energy after over before (the 40 ms up to 6 ms ahead), per sample
    float underDb = 0.0f;    // 50-150 Hz energy over body energy, after the attack
    float wiresDb = 0.0f;    // 2-6 kHz (the wires) energy over body energy, after the attack
    float shareAboveDb = -200.0f; // body energy over all energy but the 50-150 Hz band's, after the attack
};

// The body at startSample; silence after it measures no body at all.
SnareBody measureSnareBody (const std::vector<float>& mono, int startSample);

struct SnareBodyEvidence
{
    SnareBody body;
    float midRise = 0.0f;        // the onset's bandStrength[1]
    bool lowDrumInDoubt = false; // the k-NN's other choice has a low fundamental (kick, toms, conga, doum)
};

// Whether a snare hit shows the body and wires every snare has. A stroke that raises neither the
// mid band (0.2) nor the body (3 dB) is the tail of another sound; a 2-6 kHz band more than
// 18 dB under the body is a conga's or tom's skin with no wires under it; a body under -12 dB of
// what sounds above 150 Hz (a kick under the snare does not count against it) is a hat's or
// shaker's rustle; and, where the k-NN also weighed a low drum, a 50-150 Hz band more than 10 dB
// above the body is that drum's fundamental (a fat snare puts up to about 7 dB there).
// The wires' and the body's bounds were first 14 dB and -15 dB: a dark snare (its wires 14-18 dB
// under its body) lost its hits, and rustles with a body 12-15 dB under the rest kept theirs.
// Chosen on the tuning kits over the three training seeds: snare .665/.686/.648 ->
// .699/.715/.674, micro-F .715/.705/.694 -> .718/.707/.696 (wires 16, 20 or 22 dB and body -11 or
// -13 dB did a little less; -18 dB alone .689/.713/.673). Held out: snare .589/.615/.589 ->
// .607/.630/.609, micro-F .704/.701/.691 -> .705/.702/.692. Factory round trip unchanged (.858).
constexpr float minSnareBodyShareDb = -12.0f; // the body against all above 150 Hz
bool snareBodyHolds (const SnareBodyEvidence& evidence) noexcept;

// Whether a hit named a snare is a tom's or a kick's stroke: the band under its body (50-150 Hz,
// where their fundamental lies) stands more than 2 dB over the body and more than 6 dB over that
// band of the loop's clearest snare (loopSnareUnderDb: the least among the loop's snares that show
// their body, +inf where it has none). A high or mid tom's skin has wires' noise enough for
// snareBodyHolds, and the k-NN heard many recorded kits' toms as snares; under a snare's body the
// band stays 10-20 dB down in most kits. The loop's snare is the reference as some kits' fat snares
// put 2-8 dB over their body there: a bound of 2 dB alone took every snare of three such kits
// (held out, snare .37-.65 -> 0), one of 4 dB every snare of one (.65 -> 0).
// Measured with the hit then named the tom the k-NN's vote weighs most (where it weighs one),
// training seeds 2026/11/12, tuning kits: any tom named a tom .334/.295/.295 -> .408/.329/.311,
// snare .699/.715/.674 -> .713/.720/.676, micro-F .718/.707/.696 unchanged; 4 or 8 dB over the
// loop's snare did the same (0 dB over the body: snare .712, toms .410). Held out: toms
// .390/.309/.413 -> .472/.362/.443, snare .607/.630/.609 -> .613/.635/.610, micro-F .705/.702/.692
// unchanged (a low tom named a mid one still counts wrong there). Factory round trip unchanged
// (.858).
constexpr float lowDrumUnderBodyDb = 2.0f;
constexpr float lowDrumOverLoopSnareDb = 6.0f;
bool isALowDrumsStroke (float underDb, float loopSnareUnderDb) noexcept;

// The confidence of a snare found under a cymbal: just above the default flag, as it rests on
// the body alone.
constexpr float coincidentSnareConfidence = 0.3f;

// Per onset, the k-NN-scale confidence of a snare sounding under a cymbal, a rim click, a bongo or a
// clap, 0 for none. A snare struck with a hat, ride or shaker often leaves the onset to the cymbal,
// whose noise hides the snare's own, and one struck with a rim click, a bongo or a clap leaves it
// to their sharper attack. Its body still shows: at an onset led by a high-band instrument, a rim
// click, a bongo or a clap whose mid band rises at all, the 150-300 Hz share of the first 46 ms
// stands at least 2 dB above the median share of the loop's onsets those lead, rises at least 8 dB
// over the 40 ms before, keeps the 50-150 Hz band 6 dB under it and the wires' band (2-6 kHz) no
// more than 12 dB over it. Cymbals alone leave the body band nearly empty and the wires' band far
// louder; the loop's own median keeps a kit whose hats carry body from reading as snares, and the
// band under the body keeps out a low tom's fundamental (its second partial fills the body band).
// All 0 with fewer than two such onsets.
// The wires' band took the place of a share of at least -12 dB of the whole onset, which a ghost
// stroke under a loud hat never reaches (its body lies 20-30 dB under the hat). Chosen on the
// tuning kits (MuseScore, freepats) from the body measured at every cymbal onset of their loops:
// there the rule now finds 62 of the 204 snares under cymbals against 39, at 9 onsets without
// one against 5; on the held-out kits 55 of 248 against 22, at 3 against 1. Measured on the
// recorded kits no rule was tuned on, training seeds 2026/11/12: snare .514/.565/.501 ->
// .532/.584/.515, micro-F .679/.675/.663 -> .680/.676/.663; tuning kits' snare .593 -> .617 on
// seed 2026. The factory round trip does not change (.804). Taken to the onsets of rims, bongos,
// cowbells and claves as well, with the first bounds below, it found more snares there than it
// named falsely on the tuning kits but not held out.
// The four bounds were first 6 dB, 10 dB, 9 dB and 8 dB: a ghost stroke struck nearer the rim
// (its wires 8-12 dB over its body) under a loud hat stayed unfound, and half the recorded
// loops' snares are ghost strokes. The bounds now were chosen on the tuning kits over the three
// training seeds (snare .614/.662/.600 -> .626/.679/.618; 0 dB above the median named hats
// snares, 14 dB of wires found fewer). Held out, seeds 2026/11/12: snare .530/.585/.511 ->
// .554/.620/.548, micro-F .700/.699/.686 -> .701/.701/.688. The factory round trip does not
// change (.859; each kit left out of the training .849).
// With those bounds the onsets of rim clicks and bongos were taken in as well (of the snares missed
// at onsets no cymbal leads, most lay at a rim click's, a bongo's or a clave's), chosen on the tuning kits
// over the three seeds: snare .626/.680/.618 -> .648/.689/.643, micro-F .712/.705/.693 ->
// .714/.705/.694 (rim clicks alone .642/.686/.644; claves too .653/.687/.642; cowbells cost).
// Held out: snare .554/.620/.548 -> .574/.618/.569, micro-F .701/.701/.688 -> .703/.701/.690,
// flagged 14.9 % -> 14.6 %. Factory round trip: micro-F .858 unchanged, snare precision .96 ->
// .94; each kit left out of the training .849 unchanged. Then the claps' onsets (a snare layered
// with a clap), on the tuning kits: snare .648/.689/.643 -> .665/.686/.648, micro-F .714/.705/.694
// -> .715/.705/.694 (congas' onsets cost: .643 and .713 on seed 2026; high toms' gained .003 of
// snare and no micro-F). Held out: snare .574/.618/.569 -> .589/.615/.589, micro-F
// .703/.701/.690 -> .704/.701/.691. Factory round trip: micro-F .858, snare precision .93.
std::vector<float> findCoincidentSnares (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                                         const std::vector<OnsetFeatures>& features);

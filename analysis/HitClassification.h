#pragma once

// The last two stages of an analysis run: every onset of the loop becomes one hit per
// instrument sounding there (the k-NN class of the onset plus the templates whose activation
// rises), then the hits are sorted, de-duplicated, given velocities, flagged when uncertain and
// written into the result with a one-line summary.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"
#include "analysis/OnsetLevels.h"
#include "analysis/TemplateSeparation.h"

#include <array>
#include <vector>

// Shortest time between two kept hits of one instrument, in ms; 0 for Inst::Other and beyond.
float getMinHitSpacingMs (int inst) noexcept;

// One loudness from the onset levels: (rms + 6) 0.4 + peak 0.6, in dB.
float hitLevelFromLevels (const OnsetLevels& levels) noexcept;

// Level in dB of the hit at startSample, measured in its instrument's band on a window of at
// most 12288 samples around it; the level of silence when the hit lies past the signal's end.
float measureHitLevel (int inst, const std::vector<float>& signal, int startSample);

// Whether a template's stream, classified on its own at an onset, holds a stroke of the
// template's instrument: not when the k-NN names another class and gives the template's no vote
// at all (the template took a share of another drum). A closed hat's stream under the other
// drums holds their bleed more than the hat, so it counts against the hat only where it sounds
// like a ride's, crash's or open hat's wash.
bool streamHoldsItsClass (const KnnResult& stream, int inst) noexcept;

// The instruments the k-NN names as the leading drum of at least one of the loop's onsets.
using InstrumentSet = std::array<bool, numInstruments>;
InstrumentSet findInstrumentsLeadingAnOnset (const std::vector<OnsetFeatures>& features) noexcept;

// Whether a template of this drum adds hits to the loop: where the drum leads an onset of the
// loop as the loop's naming left it, or is one that may sound only with others (a snare or clap
// struck with every kick, a closed hat on every beat under the kick or snare). A template of
// any other drum that leads no onset was built from votes the loop's naming has since given to
// another drum (a tek heard in a shaker's late swell, a doum that is the loop's kick struck
// softer, a tom that is its kick), and its hits named that drum again beside the drum it is.
// Measured on the recorded kits no rule was tuned on, training seeds 2026/11/12: micro-F
// .664/.660/.652 -> .666/.662/.655, Tek named in their loops (which hold no darbuka) 116 -> 38,
// open hat .295 -> .300, any tom named a tom .372 -> .380 and ride .162 -> .168 on seed 2026 (ride
// .211 -> .189 on seed 12, unchanged on 11); tuning kits .676 -> .677. Sparing the ride too kept
// its figure on seed 12 and cost .001 of micro-F on each seed; sparing every drum but the darbuka
// strokes did half as well. Factory round trip: micro-F .762 -> .763, Tek and Doum in grooves
// without a darbuka 88 and 9 -> 87 and 7 (each kit left out of the training: .756 -> .757).
bool templateAddsHits (int inst, const InstrumentSet& leadingInLoop) noexcept;

// Whether a template's activation at an onset, against the template's threshold, puts its drum
// there: the onset's own class (the k-NN's name for it) at minOwnClassActivation of the threshold
// where the vote is sure (minSureOwnClassConfidence or more), else at minActivation; any other
// drum at minActivation and with at least minActivationShare of all the templates' activation at
// the onset (totalRelativeActivation, each template's measured against its own threshold).
// The onset's own class was held to that share as well where its vote was unsure, so a kick a
// loop rule had named from a tom's vote lost its hit to the hat template over it (35 times its
// threshold against the kick's 1). Sparing it the share: on the recorded kits no rule was tuned
// on (held-out mean over FluidR3 and TimGM6mb), training seeds 2026/11/12, micro-F .709/.707/.697
// -> .710/.708/.697, kick .920/.862/.907 -> .923/.869/.910, crash .823 -> .826 on seed 2026;
// tuning kits .721/.711/.703 -> .722/.711/.704, kick .921/.876/.916 -> .925/.878/.922. Factory
// round trip: micro-F .860 (unchanged), kick .949 -> .952 (each kit left out of the training:
// micro-F .851 -> .852, kick .936 -> .939).
constexpr float minSureOwnClassConfidence = 0.3f;
constexpr float minOwnClassActivation = 0.12f;
constexpr float minActivation = 0.32f;
constexpr float minActivationShare = 0.2f;
bool templatePutsItsDrumAtOnset (bool onsetsOwnClass, float knnConfidence, float activation, float threshold,
                                 double totalRelativeActivation) noexcept;

// Whether a template's stream, classified on its own at an onset, is heard surely as another
// instrument (a confident vote for it, next to none for the template's) that leads some onset
// of the loop: the hit is then that instrument's, not dropped. A template often takes the share
// of a drum that has none of its own; a drum the loop never plays on its own or on top is the
// stream's leftover of the drums it was built beside (a snare's stream under a clap heard as a
// conga), not a drum of its own. A snare or clap is the exception: it is often only ever struck
// with another drum (a clap on every kick).
bool streamNamesAnotherInstrument (const KnnResult& stream, int inst, const InstrumentSet& leadingInLoop) noexcept;

// The confidence a hit reports, from the k-NN confidence of its class. The vote's confidence
// is a product of margin and novelty that falls fast: among twenty instruments a hit with a
// best share near half and a clear lead is right more often than not, yet read 0.3 and was
// flagged as a guess. Its power 0.4 keeps the order of hits and puts the default flag (0.55)
// at a k-NN confidence of 0.22, where the guesses are. The stages that pick candidates and
// templates keep the k-NN scale.
float calibratedConfidence (float knnConfidence) noexcept;

// 1 at or above the reference level, falling by a constant factor per dB to 0.1 at rangeDb
// below it (and no further).
float levelToVelocity (float referenceLevel, float level, float rangeDb) noexcept;

// "Classifying": the working hits of every onset, in onset order. Templates add hits only for
// the drums templateAddsHits allows; a template's hit whose stream no neighbour of its class
// resembles is dropped, every snare must show its body and wires (snareBodyHolds), a low drum's
// stroke named a snare becomes a tom (isALowDrumsStroke), a hat under a low drum joins its onset
// (HatUnderLowDrum.h), so does a snare under a cymbal (SnareUnderCymbal.h) and the loop's hat or
// shaker pattern where it runs through an onset (DrumPattern.h), a clap or hat heard over a kick
// joins it (DrumsOverKick.h), so does a ride whose wash outlasts a closed hat (RideUnderHat.h),
// the last onset cut off by the end while its high band builds up is a crash (CutOffCymbal.h), and
// every onset keeps at least one hit. Streams of instruments that end up with a hit move into the
// result; the others are released.
std::vector<AnalysisHit> classifyOnsets (const std::vector<float>& mono, const OnsetAnalysis& onsets,
                                         const std::vector<OnsetFeatures>& onsetFeatures,
                                         const KnnClassifier& classifier, TemplateSeparation& separation,
                                         AnalysisResult& result, int numThreads);

// Whether an unsure hit of this drum beside a surer one at the same onset is kept (flagged). The
// unsure extra hits of the other drums were right less than a third of the time on the tuning
// kits (snare .10, clap .28, rim .06, toms .01, open hat and crash 0, tambourine .13, tek 0),
// where keeping them costs more than it finds: they are the onset's own drum heard in another
// drum's template. Kick .79, closed hat .45, ride .36, shaker .42, cowbell .45, clave .92, conga
// .34 and bongo .36 are kept.
bool keepsUnsureExtraHits (int inst) noexcept;

// "Finalising": sorts, de-duplicates (not with stems, apart from exact repeats), drops the unsure
// extra hits that keepsUnsureExtraHits refuses at an onset whose best hit is surer by 0.05 or
// more (not with stems), sets ids,
// velocities and flags, and writes the hits and the summary into the result.
// Dropping those extras, measured on the recorded kits no rule was tuned on, training seeds
// 2026/11/12: micro-F .658/.652/.643 -> .664/.659/.652, flagged 20.4/23.6/20.0 % ->
// 17.9/20.7/16.2 %, snare .508 -> .511, crash .813 -> .838 and any tom named a tom .364 -> .372
// (seed 2026), at the cost of a few right ones (hits found at an onset of two drums 1.62 ->
// 1.56); tuning kits .667 -> .676. Factory round trip: micro-F .747 -> .761 (each kit left out of
// the training: .742 -> .755), Tek and Doum named in loops without a darbuka 205 and 50 -> 103
// and 45.
void finaliseHits (std::vector<AnalysisHit>& hits, const AnalysisOptions& options, bool stemsLoaded,
                   AnalysisResult& result);

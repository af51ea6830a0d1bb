#pragma once

// A loop's snare heard now and then as something else: struck softer, nearer the rim or under a
// hat, a snare reads as a rim click, and a dark snare as a conga's skin, with the snare next in
// the vote. Where the k-NN names the snare elsewhere in the loop, those strokes are its snare; and
// where the loop's congas rattle with wires, they are its snare too.

#include "analysis/AnalysisTypes.h"
#include "analysis/SnareUnderCymbal.h"

#include <vector>

// Onsets the k-NN must name a snare for the loop's snare to be sure.
constexpr int minNamedSnareOnsets = 2;

// Renames the loop's snare: in a loop whose onsets the k-NN names a snare at minNamedSnareOnsets
// or more, an onset heard as a rim click, or as a conga where the loop has no bongo (a conga
// part), with the snare as runner-up, becomes a snare (the other name the runner-up, the
// confidence kept). Measured on the recorded kits no rule was tuned on (held-out mean over
// FluidR3 and TimGM6mb), training seeds 2026/11/12: snare F .496/.530/.485 -> .508/.545/.492,
// micro-F .653/.643/.633 -> .654/.645/.633. The factory round trip does not change (.747; each
// kit left out of the training .743). Chosen on the tuning kits (MuseScore, freepats): congas
// alone or rims alone gain half as much there; any other drum with the snare as runner-up gains
// no more and costs toms (.294 -> .285).
void nameTheLoopsSnare (std::vector<OnsetFeatures>& onsetFeatures) noexcept;

// A snare the k-NN hears as a conga throughout a loop: a conga's skin has no wires, so where at
// least three in four of the onsets it names a conga show the wires' rattle (2-6 kHz no more than
// 10 dB under the body band) over a snare's body (at least -12 dB of all above 150 Hz, the band
// under it no more than 2 dB over it), those onsets are the loop's snare. A conga part's slaps
// rattle too, but its open tones do not, so the loop's congas as a whole tell the two apart.
// Chosen on the tuning kits (MuseScore, freepats), training seed 2026: snare .713 -> .739,
// micro-F .718 -> .721 (wires 6, 8 or 12 dB under the body and half or a third of the congas did
// a little less); seeds 11/12: snare .720/.676 -> .749/.725, micro-F .707/.696 -> .710/.703. Held
// out (FluidR3, TimGM6mb), seeds 2026/11/12: snare .613/.635/.610 -> .653/.665/.642, micro-F
// .705/.702/.692 -> .709/.706/.697, conga precision .69 -> .77 with its recall unchanged. The
// factory round trip does not change (.858).
constexpr float minWiredCongaWiresDb = -10.0f;
constexpr float minWiredCongaBodyShareDb = minSnareBodyShareDb;
constexpr float maxWiredCongaUnderBodyDb = lowDrumUnderBodyDb;
constexpr float minWiredCongaShare = 0.75f;
void nameWiredCongasTheSnare (const std::vector<float>& mono, std::vector<OnsetFeatures>& onsetFeatures);

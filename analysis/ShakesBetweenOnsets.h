#pragma once

// A shaker shaken softly a sixteenth after a loud kick and clap leaves no onset of its own in the
// mix: the clap's tail still falls while the shake swells under it. The shaker's template takes
// it all the same: its activation rises there as it does at the loop's own shakes, and the
// shaker's stream, heard above the kick's and the clap's bleed, sounds like one.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"
#include "analysis/OnsetDetection.h"
#include "analysis/TemplateSeparation.h"

#include <vector>

// How far a shake's activation rises at least, as a share of the rise at the template's third
// strongest onset of the loop (0.3, 0.5 and 0.8 found the same shakes in the factory round trip).
constexpr float minShakeRiseShare = 0.5f;

// How far from every onset of the mix such a shake lies: a shake at an onset is that onset's.
constexpr double minShakeGapToAnOnsetSec = 0.06;

// Where the shaker's stream is cut to hear the shake: below it the stream still holds the bleed
// of the kick struck a sixteenth before, and the k-NN named that kick.
constexpr double shakeStreamCutOffHz = 3000.0;

// Per frame of the separation, how template k's activation rises there, measured as at an onset
// (activationRise over the frames from one before to two after, less the one three before). 0 at
// the first three and the last two frames.
std::vector<float> activationRises (const TemplateSeparation& s, int k);

// The hits of the shakes the shaker's template holds between the onsets of the mix: at each frame
// where its activation rises most within four frames on either side, by minShakeRiseShare of its
// third strongest onset's rise or more, at least minShakeGapToAnOnsetSec from every onset, and
// where the stream cut at shakeStreamCutOffHz is named a shaker. A hit lies at its frame's time
// (the frames are 11.6 ms apart; in the House groove the shakes were found 9-18 ms ahead of where
// they start, now and then up to 29 ms ahead or 65 ms behind: the frame's 46 ms window hears the
// swell before it, and the stream's own attack is smeared as far, so a walk back on the stream's
// high band put them 30-45 ms early), reads up to the next onset (at most 250 ms), takes 0.8 of
// the vote's confidence (as a stream's hit that names a drum of its own) and its level from the
// stream.
// None without a separation that kept the shaker's stream, or with fewer than four onsets.
// Measured on the factory round trip (every factory groove through every factory kit): micro-F
// .833 -> .835, shaker recall .64 -> .67 at the same precision (.89); each kit left out of the
// training: .822 -> .824. On the recorded kits the figures do not move (11 more hits over their
// 968 loops); training seeds 2026/11/12 alike. The same search for every drum's template cost the
// round trip (.831), for the closed hat's and the tambourine's beside the shaker's too (.832).
std::vector<AnalysisHit> findShakesBetweenOnsets (const TemplateSeparation& s, const std::vector<Onset>& onsets,
                                                  const KnnClassifier& classifier);

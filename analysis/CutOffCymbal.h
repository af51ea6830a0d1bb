#pragma once

// A crash struck on a loop's last beat is cut off by the end of the audio a few tens of
// milliseconds later. What is left of it is too short for its decay to tell it from a clap or
// a rim click, but a crash's noise above 5 kHz still builds up over its first 100 ms, where a
// clap's, a click's, a hat's or a shaker's has already begun to fall.

#include <vector>

// The 5-16 kHz level in dB per sample from 40 ms after startSample up to 100 ms (or the end of
// the audio, whichever comes first) over the level of the first 40 ms, when the audio ends
// between 50 ms and 250 ms after startSample; NaN otherwise (a sound with room to decay is
// judged by its decay).
float measureCutOffBuildUpDb (const std::vector<float>& mono, int startSample);

// Whether a build-up measured so is a cymbal still swelling when the audio ends (1.5 dB or more).
bool isCutOffCymbal (float buildUpDb) noexcept;

// The k-NN-scale confidence of a crash found so: just above the default flag, as it rests on the
// build-up alone.
constexpr float cutOffCymbalConfidence = 0.3f;

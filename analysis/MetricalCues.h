#pragma once

// What tells a groove's beat from its half and its double, read from the detected onsets at a
// candidate beat period: which sixteenth grid the onsets sit on and how much of it they use,
// and where the backbeat falls. Each cue is a factor in 0..1 to weigh a candidate tempo by;
// 1 where the onsets say nothing against it.

#include "analysis/OnsetDetection.h"

#include <vector>

// How a candidate beat's sixteenth grid holds the onsets.
struct SixteenthGrid
{
    double onGrid = 0.0;  // share of onset weight within a quarter step of the grid, 0..1
    double between = 0.0; // share of the on-grid weight on the sixteenths between the eighths, 0..0.5
    int onsets = 0;       // onsets that took part
};

SixteenthGrid measureSixteenthGrid (const std::vector<Onset>& onsets, double period);

// Grooves run on sixteenths: at the right tempo the onsets sit on the beat's sixteenth grid
// and some fall between its eighths. At half the tempo the sixteenths between the eighths land
// between the grid's steps; at double the tempo the grid's finest level stays empty.
double sixteenthGridFit (const std::vector<Onset>& onsets, double period);

// Snare and clap strokes (loud in the mid and high band at once, no quieter there than in the
// low band, where a kick with a hat over it stays) fall on the beat, most often
// on 2 and 4. When, counting beats from the loop's first onset, they fall halfway between the
// candidate's beats instead, the candidate beat is twice too long: a fast breakbeat read at
// half its tempo.
double backbeatFit (const std::vector<Onset>& onsets, double period);

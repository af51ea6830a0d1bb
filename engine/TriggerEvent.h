#pragma once

// One sample-accurate slot trigger inside a rendered block.
struct TriggerEvent
{
    int sampleOffset = 0; // sample index in the block
    int slot = 0;         // instrument
    float velocity = 0.0f;
    int variation = 0; // running event number: seeds the synth voices, so re-renders are identical
};

#pragma once

// The sample bank of a slot or layer, shared between the thread that replaces it and the audio
// thread that plays it. Voices hold a counted reference to the bank they play, so a bank
// replaced during playback stays valid; replaced banks wait in the engine's retire list until
// nothing else holds them, and the message thread frees them there.

#include "engine/SampleBank.h"
#include "engine/SharedSnapshot.h"

using BankRetireList = RetireList<SampleBank>;
using BankHolder = SnapshotHolder<SampleBank>;

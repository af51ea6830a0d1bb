#include "editor/SlotRack.h"

SlotRack::SlotRack (DuvaKAudioProcessor& p) : processor (p) {}
SlotRack::~SlotRack() = default;

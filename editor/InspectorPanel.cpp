#include "editor/InspectorPanel.h"

InspectorPanel::InspectorPanel (DuvaKAudioProcessor& p) : processor (p) {}
InspectorPanel::~InspectorPanel() = default;

void InspectorPanel::refresh() {}

#include "editor/NoteMapPanel.h"

NoteMapPanel::NoteMapPanel (DuvaKAudioProcessor& p) : processor (p) {}
NoteMapPanel::~NoteMapPanel() = default;

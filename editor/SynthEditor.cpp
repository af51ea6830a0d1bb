#include "editor/SynthEditor.h"

SynthEditor::SynthEditor (AtomicSynthPatch& p) : patch (p) {}
SynthEditor::~SynthEditor() = default;

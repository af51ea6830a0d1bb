#pragma once

// The one trained classifier of the process, shared read-only by every processor instance.

#include <array>
#include <memory>

class KnnClassifier;

// Trains it on the first call from any thread (1710 synthetic hits); concurrent first callers
// wait for that one training. Callers copy it before adding their own examples: the shared
// instance never changes after training.
std::shared_ptr<KnnClassifier> getSharedClassifier();

// The classifier for a loop whose audio comes at sourceRate: the shared one at 44100 Hz and
// above. A file below lacks the top of the band the features read (a 22.05 kHz hat has nothing
// above 11 kHz and measures like no hat the shared one knows), so it gets one trained on the
// same hits band-limited alike: one per standard rate (8, 11.025, 16, 22.05, 24 and 32 kHz;
// another rate takes the next one below it), each trained on its first call, as the shared one.
std::shared_ptr<KnnClassifier> getSharedClassifierForRate (double sourceRate);

// The standard rate whose classifier serves sourceRate; 0 for the shared one.
double classifierBandRate (double sourceRate) noexcept;

// The standard rates below 44100 Hz that have classifiers of their own, lowest first.
const std::array<double, 6>& classifierBandRates() noexcept;

// The one-time creation behind getSharedClassifier; runs its training at most once.
void createSharedClassifierOnce();

#pragma once

// The one trained classifier of the process, shared read-only by every processor instance.

#include <memory>

class KnnClassifier;

// Trains it on the first call from any thread (1710 synthetic hits); concurrent first callers
// wait for that one training. Callers copy it before adding their own examples: the shared
// instance never changes after training.
std::shared_ptr<KnnClassifier> getSharedClassifier();

// The one-time creation behind getSharedClassifier; runs its training at most once.
void createSharedClassifierOnce();

// The slots' sample banks as the document sees them: installing decoded layers, remembering the
// files behind them for the saved state, and reading them again when a state is restored.

#include "core/DuvaKAudioProcessor.h"

#include <algorithm>

BankHolder& DuvaKAudioProcessor::bankOf (int target) noexcept
{
    Slot& slot = engine.slots[slotOfTarget (target)];
    const int extra = extraOfTarget (target);
    return extra < 0 ? slot.bank : slot.extras[extra].bank;
}

bool DuvaKAudioProcessor::installBank (int target, std::vector<VelocityLayer> layers)
{
    if (layers.empty())
        return false;
    sampleSources[(size_t) target] = describeLayers (layers);
    sampleProblems[(size_t) target].clear();
    // Published like every bank: the holder retires the old one, which the timer frees once no
    // voice plays it.
    bankOf (target).store (std::make_shared<const Engine::SampleBank> (std::move (layers)));
    if (extraOfTarget (target) < 0)
        engine.slots[slotOfTarget (target)].synthStandsIn.store (false);
    return true;
}

std::vector<SampleProblem> DuvaKAudioProcessor::getSampleProblems (int slot) const
{
    std::vector<SampleProblem> all;
    if (slot < 0 || slot >= numInstruments)
        return all;
    for (int k = 0; k < banksPerSlot; ++k)
    {
        const auto& problems = sampleProblems[(size_t) (slot * banksPerSlot + k)];
        all.insert (all.end(), problems.begin(), problems.end());
    }
    return all;
}

void DuvaKAudioProcessor::restoreSampleBanks (const juce::XmlElement& samples)
{
    std::vector<bool> listed;
    const auto banks = readSamplesXml (samples, listed);

    for (int target = 0; target < numBankTargets; ++target)
    {
        // A bank the state does not name keeps what it plays, as states without paths always did.
        if (! listed[(size_t) target] || banks[(size_t) target].empty())
            continue;

        const std::uint32_t request = ++bankRequests[(size_t) target];
        // Saved again before the files are decoded (hosts often save straight after a load),
        // the state still names them.
        sampleSources[(size_t) target] = banks[(size_t) target];
        sampleProblems[(size_t) target].clear();
        ++restoringBanks;

        if (sampleDecoder == nullptr)
            sampleDecoder = std::make_unique<juce::ThreadPool> (1);
        std::weak_ptr<int> alive = lifetimeToken;
        sampleDecoder->addJob ([this, target, request, alive, stored = banks[(size_t) target]]
        {
            auto loaded = std::make_shared<LoadedSampleBank> (loadStoredBank (stored));
            juce::MessageManager::callAsync ([this, target, request, alive, loaded]
            {
                if (! alive.expired())
                    finishBankRestore (target, request, std::move (*loaded));
            });
        });
    }
}

void DuvaKAudioProcessor::finishBankRestore (int target, std::uint32_t request, LoadedSampleBank loaded)
{
    restoringBanks = std::max (0, restoringBanks - 1);
    // A drop, or another restore, since this one was asked for decides the bank.
    if (bankRequests[(size_t) target] != request)
        return;

    const StoredSampleBank asked = sampleSources[(size_t) target];
    if (! loaded.layers.empty())
        installBank (target, std::move (loaded.layers));
    // What the state asked for stays what it saves, files that are gone included: they may
    // come back (a drive plugged in again), and saving must not drop them meanwhile.
    sampleSources[(size_t) target] = asked;
    sampleProblems[(size_t) target] = std::move (loaded.problems);

    // Without any sample the slot would fall silent in Sample mode: it plays its synth patch
    // until samples are installed. A bank it played before the restore plays on.
    if (extraOfTarget (target) < 0 && bankOf (target).load() == nullptr)
        engine.slots[slotOfTarget (target)].synthStandsIn.store (true);
    notifyListeners();
}

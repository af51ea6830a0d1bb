// The document operations: loading audio, grooves, lanes, quantizing, slot samples, and the
// hit edits. All run on the message thread.

#include "core/DuvaKAudioProcessor.h"

#include "core/FileProblems.h"
#include "engine/PatchFitting.h"
#include "engine/PatchMacros.h"

#include <algorithm>
#include <cmath>

namespace
{
// A stable sort keeps hits that share a time in their previous order, so simultaneous hits (say a
// kick and a hat both at 0.5 s) keep their relative order through each edit.
void sortHitsByTime (std::vector<Hit>& hits)
{
    std::stable_sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b) { return a.time < b.time; });
}

float clampVelocity (float v) noexcept
{
    return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
}

// One template serves both a const and a mutable hit list: the return type follows the constness
// of hits, giving const Hit* or Hit*. It scans linearly and returns the first hit with the id, or
// nullptr.
template <typename Hits>
auto findHit (Hits& hits, int id) noexcept -> decltype (&hits[0])
{
    for (auto& h : hits)
        if (h.id == id)
            return &h;
    return nullptr;
}
} // namespace

// GCC 12 mistakes the list's safe-iteration bookkeeping for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void DuvaKAudioProcessor::notifyListeners()
{
    // The edits below that change hits, lanes or kits end with this call, after their own state is
    // updated, so listeners read a consistent document.
    listeners.call ([] (Listener& l) { l.processorChanged(); });
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

// The visible lanes become exactly the instruments that occur among the hits. For example, hits on
// only kick and snare turn on just those two lanes. If no hit has an instrument in range,
// including an empty result, every lane is turned on.
void DuvaKAudioProcessor::updateLanes()
{
    bool present[numInstruments] = {};
    bool any = false;
    for (const auto& h : result.hits)
    {
        const int inst = h.effectiveInst();
        // effectiveInst can fall outside the lane table, for example at Inst::None, so it is
        // range-checked before indexing.
        if (inst >= 0 && inst < numInstruments)
            present[inst] = any = true;
    }
    for (int i = 0; i < numInstruments; ++i)
        lanes[i] = any ? present[i] : true;
}

void DuvaKAudioProcessor::showLaneOf (const Hit& hit)
{
    const int inst = hit.effectiveInst();
    // The hit's lane is switched on only when some lane is already on. If every lane is off, the
    // lanes are left as they are.
    if (inst >= 0 && inst < numInstruments && std::any_of (std::begin (lanes), std::end (lanes), [] (bool on) { return on; }))
        lanes[inst] = true;
}

void DuvaKAudioProcessor::applyGroove (const Groove& groove)
{
    // The analysis is stopped and its ready flag cleared first, so a running analysis cannot
    // replace the groove's hits when its result is adopted.
    stopAnalysis();
    resultReady.store (false);

    // The loop, stems and source file are dropped. reanalyse then finds nothing to run on, and a
    // saved state names no loop under the groove's hits.
    analysisInput.mix.setSize (0, 0);
    analysisInput.stems.clear();
    sourceFile = juce::File();
    loadNote = {};

    AnalysisResult r;
    r.bpm = groove.bpm;
    r.loopBeats = groove.loopBeats;
    // The duration is beats × 60 / bpm, so 16 beats at 120 bpm gives 8 s. The bpm is floored at 1
    // so a zero or negative tempo cannot divide by zero.
    r.durationSec = groove.loopBeats * 60.0 / std::max (groove.bpm, 1.0);
    r.tempoConfidence = 1.0;
    r.summary = groove.name + " (" + groove.genre + ")";
    r.hits.reserve (groove.hits.size());
    for (const auto& g : groove.hits)
    {
        Hit h;
        // Ids come from a counter that only increases, so ids stay unique across grooves, loads
        // and restores.
        h.id = nextHitId++;
        h.time = g.time;
        h.velocity = clampVelocity (g.velocity);
        h.inst = h.suggestion = g.inst;
        h.runnerUp = Inst::Other;
        h.confidence = 1.0f;
        h.userEdited = true;
        r.hits.push_back (h);
    }
    result = std::move (r);
    // Each groove hit carries userEdited, but the document as a whole counts as untouched, so
    // holdsLoopOrEditedHits reports false for a freshly applied groove.
    hitsEditedByHand = false;

    updateLanes();
    viewZoom = 1.0;
    viewOffset = 0.0;
    rebuildPreviewAudioSet();
    rebuildPreviewSet();
    notifyListeners();
}

void DuvaKAudioProcessor::applyFactoryGroove (int index)
{
    // An index out of range is ignored without notifying listeners.
    if (index >= 0 && index < (int) factoryGrooves.size())
        applyGroove (factoryGrooves[(size_t) index]);
}

void DuvaKAudioProcessor::applyFactoryKit (int index)
{
    if (index < 0 || index >= (int) factoryKits.size())
        return;
    applyKitToSlots (factoryKits[(size_t) index]);
    notifyListeners();
}

void DuvaKAudioProcessor::applyKitToSlots (const Kit& kit)
{
    const KitMix written = applyKit (engine, kit);
    for (int i = 0; i < numInstruments; ++i)
    {
        // The kit's own values go to the parameters (the audio thread may already have copied
        // the old parameter values back into the slot). The kit leaves velocity sense alone.
        SlotMix mix = written[(size_t) i];
        // velSense is taken from the slot's current parameter, so whatever applyKit wrote for it
        // is overridden and the user's setting survives a kit change.
        mix.velSense = getSlotParameterRaw (i, ParamIds::velSense);
        setSlotMix (i, mix);
    }
}

// Fits the slot's synth patch to one hit's sound. It returns false when there is no analysis
// audio, the slot is out of range, the id is unknown, or the window is shorter than 256 samples.
bool DuvaKAudioProcessor::fitSlotPatchToHit (int slot, int hitId)
{
    const auto& audio = result.analysisAudio;
    if (audio.empty() || slot < 0 || slot >= numInstruments)
        return false;
    const Hit* hit = findHit (result.hits, hitId);
    if (hit == nullptr)
        return false;

    // Fixed at 44.1 kHz to match the mono analysis audio that makeAnalysisAudio produces.
    constexpr double rate = 44100.0;
    constexpr long lead = 88;          // 2 ms before the hit
    constexpr long windowLength = 35280; // 0.8 s
    const long total = (long) audio.size();
    // Example: a hit at 1.0 s gives s = 44100, start = 44012 and end at most 79292. If the next
    // hit lands at 1.1 s, end becomes 48510, a window of 4498 samples.
    const long s = std::lround (hit->time * rate);
    // A hit earlier than 89 samples, such as at 0.001 s (s = 44), starts the window at 0 instead
    // of going negative.
    const long start = s >= lead + 1 ? s - lead : 0;
    long end = std::min (total, start + windowLength);

    // Measure this hit, not a louder one that follows: the window ends where the next hit
    // (not one sounding together with this one) begins.
    for (const auto& other : result.hits)
        if (other.time > hit->time + 0.02)
            end = std::min (end, std::max (start, std::lround (other.time * rate)));

    // start reaches total when the hit lies past the end of the audio. Under 256 samples (about
    // 5.8 ms) is too little to fit.
    if (start >= total || end - start < 256)
        return false;

    Slot& target = engine.slots[slot];
    const SynthPatch current = target.patch.load();
    const PatchMacros macros = fitPatchMacros (current, audio.data() + start, (int) (end - start), rate);
    // The fitted macros are applied on top of the current patch, so parts of the patch the macros
    // don't touch stay as they were.
    target.patch.store (applyPatchMacros (current, macros));
    return true;
}

namespace
{
// Decodes the file for the use; a refusal goes to problems (when given) and gives null.
std::shared_ptr<SampleData> decodeOrReport (const juce::File& file, AudioFileUse use,
                                            std::vector<DuvaKAudioProcessor::FileProblem>* problems)
{
    auto decoded = decodeAudioFileFor (file, use);
    // Only files that fail to decode are reported. A file decoded but cut short is not a problem
    // here; the caller reports it through cutShort.
    if (decoded.data == nullptr && problems != nullptr)
        problems->push_back ({ file, decoded.problem });
    return decoded.data;
}
} // namespace

bool DuvaKAudioProcessor::loadLoop (const juce::File& file, std::vector<FileProblem>* problems)
{
    const auto data = decodeOrReport (file, AudioFileUse::loopOrStem, problems);
    if (data == nullptr)
        return false;

    // The new mix replaces the input and the stems are cleared, so the analysis sees this file
    // alone. Returns true once the file decoded and the analysis was started.
    analysisInput.mix.makeCopyOf (data->buffer);
    analysisInput.sampleRate = data->sampleRate;
    analysisInput.stems.clear();
    sourceFile = file;
    // The load note names the file only when decoding cut it short; otherwise it is built from an
    // empty list.
    loadNote = describeCutFiles (data->cutShort ? juce::StringArray (file.getFileName()) : juce::StringArray());
    startAnalysis();
    return true;
}

bool DuvaKAudioProcessor::loadStems (const juce::Array<juce::File>& files, const std::vector<int>& insts,
                                     std::vector<FileProblem>* problems)
{
    std::vector<Stem> stems;
    juce::StringArray cut;
    for (int i = 0; i < files.size(); ++i)
    {
        // Each file is decoded on its own. A refused file is reported and skipped while the others
        // still load, and stems keep the insts entry of the same index.
        const auto data = decodeOrReport (files[i], AudioFileUse::loopOrStem, problems);
        if (data == nullptr)
            continue;
        Stem stem;
        stem.audio.makeCopyOf (data->buffer);
        stem.sampleRate = data->sampleRate;
        stem.name = files[i].getFileName();
        // A missing insts entry, or one out of range, leaves the stem unassigned as Inst::None.
        const int inst = (size_t) i < insts.size() ? insts[(size_t) i] : Inst::None;
        stem.inst = (inst >= 0 && inst < numInstruments) ? inst : Inst::None;
        stems.push_back (std::move (stem));
        if (data->cutShort)
            cut.add (files[i].getFileName());
    }
    // Only when no file decodes does the previous input stay untouched and false come back.
    if (stems.empty())
        return false;

    // The mix is emptied so the analysis uses the stems alone, and there is no single source file
    // to remember.
    analysisInput.mix.setSize (0, 0);
    analysisInput.stems = std::move (stems);
    sourceFile = juce::File();
    loadNote = describeCutFiles (cut);
    startAnalysis();
    return true;
}

bool DuvaKAudioProcessor::addReferenceSample (const juce::File& file, int inst, std::vector<FileProblem>* problems)
{
    const auto data = decodeOrReport (file, AudioFileUse::reference, problems);
    if (data == nullptr)
        return false;

    ReferenceSample ref;
    ref.audio.makeCopyOf (data->buffer);
    ref.sampleRate = data->sampleRate;
    ref.inst = clampInst (inst);
    // References accumulate. With no loop or stems loaded, reanalyse does nothing and the
    // reference waits for the next analysis.
    analysisInput.references.push_back (std::move (ref));
    reanalyse();
    return true;
}

void DuvaKAudioProcessor::reanalyse()
{
    if (analysisInput.mix.getNumSamples() > 0 || ! analysisInput.stems.empty())
        startAnalysis();
}

bool DuvaKAudioProcessor::setSlotSamples (int slot, const juce::Array<juce::File>& files)
{
    if (slot < 0 || slot >= numInstruments)
        return false;
    const int target = bankTarget (slot);
    // A background decode compares this counter with the number it took, so bumping it makes any
    // pending result for the bank be discarded.
    ++bankRequests[(size_t) target]; // a background decode still running is superseded
    // installBank returns false for an empty layer list and leaves the previous bank playing.
    return installBank (target, Engine::loadVelocityLayers (files));
}

bool DuvaKAudioProcessor::setLayerSamples (int slot, int layer, const juce::Array<juce::File>& files)
{
    // Layers run from 0 to banksPerSlot - 2, the remaining target per slot being the slot's own
    // bank used by setSlotSamples.
    if (slot < 0 || slot >= numInstruments || layer < 0 || layer >= banksPerSlot - 1)
        return false;
    const int target = bankTarget (slot, layer);
    ++bankRequests[(size_t) target];
    return installBank (target, Engine::loadVelocityLayers (files));
}

juce::String DuvaKAudioProcessor::describeFileProblems (const std::vector<FileProblem>& problems)
{
    // One problem gives a single sentence. Otherwise the text is a heading with one line per file,
    // and an empty list gives the heading alone.
    if (problems.size() == 1)
        return "\"" + problems[0].file.getFileName() + "\" could not be used: " + problems[0].reason + ".";
    juce::String message = "These files could not be used:";
    for (const auto& p : problems)
        message << "\n\"" << p.file.getFileName() << "\": " << p.reason << ".";
    return message;
}

void DuvaKAudioProcessor::setSlotSamplesInBackground (
    int slot, const juce::Array<juce::File>& files,
    std::function<void (bool loaded, const std::vector<FileProblem>& refused)> done)
{
    // A bad slot answers done at once with (false, {}). Otherwise done runs later on the message
    // thread, and not at all if the lifetime token has expired by then.
    if (slot < 0 || slot >= numInstruments)
    {
        if (done)
            done (false, {});
        return;
    }

    const int target = bankTarget (slot);
    const std::uint32_t request = ++bankRequests[(size_t) target];
    // The pool is created on first use with a single thread, so decodes for all banks run one
    // after another.
    if (sampleDecoder == nullptr)
        sampleDecoder = std::make_unique<juce::ThreadPool> (1);

    std::weak_ptr<int> alive = lifetimeToken;
    sampleDecoder->addJob ([this, target, files, request, alive, done = std::move (done)]() mutable
    {
        // The same decoding as the synchronous form, so the bank comes out identical.
        juce::StringArray whyNot;
        // whyNot is filled with one entry per file, left empty for accepted ones, so reasons pair
        // with files by index.
        auto layers = std::make_shared<std::vector<VelocityLayer>> (Engine::loadVelocityLayers (files, &whyNot));
        auto refused = std::make_shared<std::vector<FileProblem>>();
        for (int i = 0; i < files.size() && i < whyNot.size(); ++i)
            if (whyNot[i].isNotEmpty())
                refused->push_back ({ files[i], whyNot[i] });
        // The handler moves on with the layers, so the worker keeps nothing of the caller's.
        juce::MessageManager::callAsync ([this, target, request, alive, done = std::move (done), layers, refused]
        {
            if (alive.expired())
                return;
            // If another request for this bank came after this one, its layers are dropped and
            // done gets (false, {}).
            const bool current = bankRequests[(size_t) target] == request;
            const bool loaded = current && installBank (target, std::move (*layers));
            if (done)
                done (loaded, current ? *refused : std::vector<FileProblem> {});
        });
    });
}

bool DuvaKAudioProcessor::holdsLoopOrEditedHits() const
{
    // A groove alone gives false, since applyGroove clears the input and hitsEditedByHand.
    return analysisInput.mix.getNumSamples() > 0 || ! analysisInput.stems.empty() || hitsEditedByHand;
}

void DuvaKAudioProcessor::quantizeAllHits()
{
    // With no tempo, or with division 0 meaning no grid, nothing changes and listeners are not
    // notified.
    if (result.bpm <= 0.0 || quantize.division < 1)
        return;
    for (auto& h : result.hits)
        h.time = std::max (0.0, snapToGrid (h.time, result.bpm, quantize));
    // The hits are sorted again because snapping can move hits past one another.
    sortHitsByTime (result.hits);
    hitsEditedByHand = true;
    rebuildPreviewSet();
    notifyListeners();
}

//==============================================================================
void DuvaKAudioProcessor::addHit (double time, int inst, float velocity)
{
    Hit h;
    h.id = nextHitId++;
    // A non-finite time becomes 0 and a negative time is clamped to 0 before any snapping.
    double t = std::isfinite (time) ? std::max (time, 0.0) : 0.0;
    if (autoQuantize && result.bpm > 0.0 && quantize.division > 0)
        t = std::max (0.0, snapToGrid (t, result.bpm, quantize));
    h.time = t;
    h.velocity = clampVelocity (velocity);
    h.inst = h.suggestion = clampInst (inst);
    h.runnerUp = Inst::Other;
    h.confidence = 1.0f;
    h.userEdited = true;
    result.hits.push_back (h);
    hitsEditedByHand = true;
    // A click on the waveform adds an unclassified hit, whose "Other" lane is usually off.
    showLaneOf (h);

    sortHitsByTime (result.hits);
    rebuildPreviewSet();
    notifyListeners();
}

void DuvaKAudioProcessor::deleteHit (int id)
{
    auto& hits = result.hits;
    // An unknown id leaves the hits and hitsEditedByHand unchanged. The preview is still rebuilt
    // and listeners still notified.
    const auto kept = std::remove_if (hits.begin(), hits.end(), [id] (const Hit& h) { return h.id == id; });
    if (kept != hits.end())
        hitsEditedByHand = true;
    hits.erase (kept, hits.end());
    rebuildPreviewSet();
    notifyListeners();
}

void DuvaKAudioProcessor::setHitVelocity (int id, float velocity)
{
    Hit* h = findHit (result.hits, id);
    if (h == nullptr)
        return;
    // userEdited is set so the per-hit flag records the change in the saved state.
    h->velocity = clampVelocity (velocity);
    h->userEdited = true;
    hitsEditedByHand = true;
    rebuildPreviewSet();
    notifyListeners();
}

void DuvaKAudioProcessor::relabelHit (int id, int inst)
{
    Hit* h = findHit (result.hits, id);
    if (h == nullptr)
        return;
    h->inst = clampInst (inst);
    // Relabelling clears the hit's flag, so a corrected hit no longer asks for review.
    h->flagged = false;
    showLaneOf (*h);
    h->userEdited = true;
    hitsEditedByHand = true;
    // Entered, groove and restored hits carry no measurements: an all-zero example would teach
    // the classifier that silence is this instrument. The analysis's own name for the hit says
    // which of the hits sharing its sound the correction is about.
    if (! h->features.isZero())
        userExamples.push_back ({ h->features, h->inst, h->suggestion });
    rebuildPreviewSet();
    notifyListeners();
}

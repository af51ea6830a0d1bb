/*
 * Mixes drum hits from a fixed pool of voices into an audio buffer, where each voice can play a
 * synthesized hit, a sample, or both. renderWithEvents sorts a block's trigger events and renders
 * all voices up to each event's offset before starting it. triggerSlot applies mute, solo,
 * velocity sensitivity, choking, slot gain and mode, then starts voices for the slot and each of
 * its enabled layers. claimVoice takes a free voice or steals the oldest one. Sample banks are
 * shared through a retire list, so a voice dropping its reference never frees a bank on the audio
 * thread.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Guards applied where a voice starts: the message thread may write anything into a slot.
constexpr float maxLayerSemitones = 48.0f;
constexpr float maxWeight = 4.0f;  // hybrid and layer weights (+12 dB)
constexpr float maxGainDb = 24.0f; // slot gain

// NaN and infinities are replaced by the fallback, so later clamps always see a finite value.
float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

// A NaN weight plays as 0; for example 7 becomes 4 and -1 becomes 0.
float clampedWeight (float w) noexcept
{
    return std::clamp (finiteOr (w, 0.0f), 0.0f, maxWeight);
}

float clampedPan (float p) noexcept
{
    return std::clamp (finiteOr (p, 0.0f), -1.0f, 1.0f);
}

struct PanGains
{
    float left, right;
};

// Equal-power law; a mono output takes the full signal on its one channel.
PanGains panGains (float pan, bool stereo) noexcept
{
    if (! stereo)
        return { 1.0f, 0.0f };
    // At pan 0 each side gets sqrt(0.5) ≈ 0.707, and at pan -1 left is 1 and right is 0; the
    // squares always sum to 1.
    return { std::sqrt ((1.0f - pan) * 0.5f), std::sqrt ((1.0f + pan) * 0.5f) };
}

// Stable in place and without allocation (std::stable_sort may allocate); the lists are short
// and nearly sorted, which suits an insertion sort.
void sortByOffset (std::vector<TriggerEvent>& events) noexcept
{
    // The strict > never moves an event past one with the same offset, so simultaneous events
    // trigger in the order they arrived.
    for (size_t i = 1; i < events.size(); ++i)
    {
        const TriggerEvent e = events[i];
        size_t j = i;
        while (j > 0 && events[j - 1].sampleOffset > e.sampleOffset)
        {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = e;
    }
}
} // namespace

// Links every bank holder, for both slots and their layers, to the single retire list that
// releaseRetired drains.
Engine::Engine()
{
    for (auto& s : slots)
    {
        s.bank.attachRetireList (&retiredBanks);
        for (auto& layer : s.extras)
            layer.bank.attachRetireList (&retiredBanks);
    }
}

void Engine::prepare (double newSampleRate)
{
    // A rate that is not finite and positive falls back to 44100, the same default the synth voice
    // uses.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    resetVoices();

    // Each counter set is rebuilt with roundRobinLayers entries and zeroed, so round robin starts
    // over after every prepare.
    const auto freshCounters = [] (RoundRobinCounters& counters)
    {
        counters = RoundRobinCounters (roundRobinLayers);
        for (auto& c : counters)
            c.store (0, std::memory_order_relaxed);
    };

    for (auto& s : slots)
    {
        freshCounters (s.roundRobin);
        for (auto& layer : s.extras)
            freshCounters (layer.roundRobin);
    }
}

void Engine::resetVoices()
{
    // Every voice returns to its default, inactive state; with the id counter at 0, the next
    // claimed voice gets id 1.
    for (auto& v : voices)
        v = Voice();
    nextVoiceId = 0;
}

int Engine::chokeGroupForSlot (int slot) noexcept
{
    // Only the closed and open hats share group 1; -1 means no group, and choke ignores negative
    // groups.
    return (slot == Inst::HatC || slot == Inst::HatO) ? 1 : -1;
}

int Engine::getNumActiveVoices() const noexcept
{
    return (int) std::count_if (std::begin (voices), std::end (voices), [] (const Voice& v) { return v.active; });
}

int Engine::releaseRetired()
{
    return retiredBanks.releaseUnused();
}

void Engine::triggerSlot (int slot, float velocity, int variation) noexcept
{
    if (slot < 0 || slot >= numSlots)
        return;

    Slot& s = slots[slot];
    // A NaN velocity plays as 0, and anything else is held within [0, 1].
    const float v = std::clamp (std::isnan (velocity) ? 0.0f : velocity, 0.0f, 1.0f);

    if (s.mute.load (std::memory_order_relaxed))
        return;

    // A soloed slot always plays; any other slot is silent while some slot is soloed.
    if (! s.solo.load (std::memory_order_relaxed))
        for (const auto& other : slots)
            if (other.solo.load (std::memory_order_relaxed))
                return;

    const float sense = std::clamp (finiteOr (s.velSense.load (std::memory_order_relaxed), 1.0f), 0.0f, 1.0f);
    // With sense 1 the velocity is used as given, and with sense 0 every hit plays at full
    // velocity; v = 0.4 with sense 0.5 gives 1 - 0.6 * 0.5 = 0.7.
    const float vel = 1.0f - (1.0f - v) * sense;

    const int group = chokeGroupForSlot (slot);
    // The group is choked before the new voices start, so they are not caught; earlier hats fade
    // out over 3 ms.
    if (group >= 0)
        choke (group);

    const float gainDb = s.gainDb.load (std::memory_order_relaxed);
    // For example -6 dB becomes 10^-0.3 ≈ 0.5. Values above 24 dB are held at 24 (≈ 15.85), and
    // values at or below -100 dB are silent. A NaN fails the comparison and is silent too.
    const float gain = gainDb > -100.0f ? std::pow (10.0f, std::min (gainDb, maxGainDb) * 0.05f) : 0.0f;
    const float pan = clampedPan (s.pan.load (std::memory_order_relaxed));
    int mode = s.mode.load (std::memory_order_relaxed);
    // A sample slot whose synthStandsIn flag is set plays its synth patch instead.
    if (mode == SlotMode::Sample && s.synthStandsIn.load (std::memory_order_relaxed))
        mode = SlotMode::Synth;

    if (mode == SlotMode::Synth || mode == SlotMode::Hybrid)
    {
        const float weight = mode == SlotMode::Synth ? 1.0f : clampedWeight (s.hybSynth.load (std::memory_order_relaxed));
        // The seed is the variation cast to unsigned, so a negative variation wraps around.
        startSynthVoice (slot, group, gain, s.patch.load(), weight, pan, 0.0f, 1.0f, vel, (std::uint32_t) variation);
    }

    if (mode == SlotMode::Sample || mode == SlotMode::Hybrid)
    {
        const float weight = mode == SlotMode::Sample ? 1.0f : clampedWeight (s.hybSample.load (std::memory_order_relaxed));
        const auto bank = s.bank.load(); // keeps the bank alive during the start
        startSampleVoice (slot, group, gain, bank, s.roundRobin, weight, pan, 0.0f, vel);
    }

    // The n-th enabled layer, of either kind, is seeded with variation + n.
    for (auto& layer : s.extras)
    {
        if (! layer.enabled.load (std::memory_order_relaxed))
            continue;

        ++variation;
        // A layer's pan is an offset from the slot pan; slot 0.8 plus layer 0.5 clamps to 1.
        const float layerPan = clampedPan (pan + finiteOr (layer.pan.load (std::memory_order_relaxed), 0.0f));
        const float weight = clampedWeight (layer.gain.load (std::memory_order_relaxed));
        const float tune = std::clamp (finiteOr (layer.tune.load (std::memory_order_relaxed), 0.0f),
                                       -maxLayerSemitones, maxLayerSemitones);

        // Kind 0 plays a synth patch, and any other value plays a sample bank.
        if (layer.kind.load (std::memory_order_relaxed) == 0)
        {
            startSynthVoice (slot, group, gain, layer.patch.load(), weight, layerPan, tune, 1.0f, vel,
                             (std::uint32_t) variation);
        }
        else
        {
            const auto bank = layer.bank.load();
            startSampleVoice (slot, group, gain, bank, layer.roundRobin, weight, layerPan, tune, vel);
        }
    }
}

// Every claim fully resets the voice and gives it a new, larger id, which allocateVoice uses to
// find the oldest voice.
Engine::Voice& Engine::claimVoice (int slot, int chokeGroup, float gain) noexcept
{
    // The voice may hold the last bank it played; that bank still sits in a holder or the
    // retire list, so resetting the voice never frees it here.
    Voice& voice = allocateVoice();
    voice = Voice();
    voice.active = true;
    voice.id = ++nextVoiceId;
    voice.slot = slot;
    voice.chokeGroup = chokeGroup;
    voice.gain = gain;
    return voice;
}

void Engine::startSynthVoice (int slot, int chokeGroup, float gain, const SynthPatch& patch, float weight, float pan,
                              float semitones, float decayScale, float velocity, std::uint32_t seed) noexcept
{
    // The resonators need one of the sources as input.
    if (! (patch[SynthParam::TonLevel] > 0.0f || patch[SynthParam::NzLevel] > 0.0f
           || patch[SynthParam::MtLevel] > 0.0f || patch[SynthParam::BsLevel] > 0.0f))
        return;

    Voice& voice = claimVoice (slot, chokeGroup, gain);
    voice.synthOn = true;
    // The rate is set before start, which the synth voice requires.
    voice.synth.setSampleRate (sampleRate);
    voice.synth.start (patch, velocity, semitones, decayScale, seed);
    voice.synthWeight = weight;
    voice.synthPan = clampedPan (pan);
}

void Engine::startSampleVoice (int slot, int chokeGroup, float gain, const std::shared_ptr<const SampleBank>& bank,
                               RoundRobinCounters& roundRobin, float weight, float pan, float semitones,
                               float velocity) noexcept
{
    if (bank == nullptr)
        return;

    const SampleData* sample = bank->pickSample (bank->findLayer (velocity), roundRobin);
    if (sample == nullptr || sample->buffer.getNumSamples() <= 0 || sample->buffer.getNumChannels() <= 0)
        return;

    // A sample whose stored rate is not finite and positive is treated as 44100 Hz.
    const double fileRate = (std::isfinite (sample->sampleRate) && sample->sampleRate > 0.0) ? sample->sampleRate
                                                                                            : 44100.0;

    Voice& voice = claimVoice (slot, chokeGroup, gain);
    voice.samplePlaying = true;
    voice.sample = sample;
    voice.sampleOwner = bank;
    voice.position = 0.0;
    // Frames advanced per output sample; for example +12 semitones with a 48000 Hz file at 44100
    // Hz gives 2 * 48000 / 44100 ≈ 2.18.
    voice.rate = std::pow (2.0, (double) semitones / 12.0) * fileRate / sampleRate;
    // Velocity is shaped by the power 0.7 and floored at 0.15: 0.1 gives ≈ 0.2, while 0.05 gives ≈
    // 0.12, which is raised to 0.15.
    voice.sampleAmp = std::clamp (std::pow (velocity, 0.7f), 0.15f, 1.0f) * weight;
    voice.samplePan = clampedPan (pan);
}

Engine::Voice& Engine::allocateVoice() noexcept
{
    // Returns the first inactive voice in array order; when all are busy, returns the voice with
    // the smallest id, which is the one claimed earliest.
    Voice* oldest = &voices[0];
    for (auto& v : voices)
    {
        if (! v.active)
            return v;
        if (v.id < oldest->id)
            oldest = &v;
    }
    return *oldest; // stolen at once, without a fade
}

void Engine::choke (int group) noexcept
{
    if (group < 0)
        return;

    for (auto& v : voices)
    {
        if (! v.active || v.chokeGroup != group)
            continue;

        v.samplePlaying = false;
        v.sampleOwner.reset(); // never the last reference: the holder or the retire list keeps one
        // A live synth part fades over 3 ms and keeps the voice active until it ends; a voice with
        // only a sample, or a finished synth, stops at once.
        if (v.synthOn && v.synth.isActive())
            v.synth.kill (3.0f);
        else
            v.active = false;
    }
}

void Engine::renderVoices (juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = out.getNumChannels();
    // The range is clipped to the buffer, so a start past its end leaves nothing to render.
    startSample = std::max (0, startSample);
    numSamples = std::min (numSamples, out.getNumSamples() - startSample);
    if (channels <= 0 || numSamples <= 0)
        return;

    float* left = out.getWritePointer (0, startSample);
    // A mono output passes a null right pointer, and panGains then puts the full signal on the
    // left channel.
    float* right = channels > 1 ? out.getWritePointer (1, startSample) : nullptr;

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        if (v.synthOn)
            renderSynthPart (v, left, right, numSamples);

        if (v.samplePlaying && v.sample != nullptr)
            renderSamplePart (v, left, right, numSamples);

        // A voice stays active while either its synth part or its sample part still sounds.
        v.active = (v.synthOn && v.synth.isActive()) || v.samplePlaying;

        // Never the last reference: the holder or the retire list keeps one.
        if (! v.samplePlaying)
            v.sampleOwner.reset();
    }
}

void Engine::renderSynthPart (Voice& v, float* left, float* right, int numSamples) noexcept
{
    const PanGains pan = panGains (v.synthPan, right != nullptr);
    const float scale = v.synthWeight * v.gain;
    const float gl = pan.left * scale, gr = pan.right * scale;

    constexpr int chunkSize = 128;
    float chunk[chunkSize];

    for (int done = 0; done < numSamples && v.synth.isActive();)
    {
        // renderBlock may return fewer samples than asked when the hit ends, and the loop then
        // stops on isActive.
        const int n = v.synth.renderBlock (chunk, std::min (chunkSize, numSamples - done));
        for (int i = 0; i < n; ++i)
            left[done + i] += chunk[i] * gl;
        if (right != nullptr)
            for (int i = 0; i < n; ++i)
                right[done + i] += chunk[i] * gr;
        done += n;
    }
}

void Engine::renderSamplePart (Voice& v, float* left, float* right, int numSamples) noexcept
{
    const auto& buffer = v.sample->buffer;
    // Interpolation reads frame k + 1, so playback stops once k reaches the last frame; a
    // one-frame sample stops at once.
    const std::int64_t lastFrame = (std::int64_t) buffer.getNumSamples() - 1;
    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
    const float amp = v.sampleAmp * v.gain;
    const PanGains pan = panGains (v.samplePan, right != nullptr);

    for (int i = 0; i < numSamples; ++i)
    {
        const std::int64_t k = (std::int64_t) v.position;
        if (k >= lastFrame)
        {
            v.samplePlaying = false;
            break;
        }

        // Linear interpolation; at position 10.25 the result is 0.75 * in[10] + 0.25 * in[11].
        const float frac = (float) (v.position - (double) k);
        const float s0 = in0[k] + (in0[k + 1] - in0[k]) * frac;

        if (in1 == nullptr)
        {
            left[i] += s0 * pan.left * amp;
            if (right != nullptr)
                right[i] += s0 * pan.right * amp;
        }
        else
        {
            // A stereo sample keeps its own image: no pan.
            const float s1 = in1[k] + (in1[k + 1] - in1[k]) * frac;
            if (right != nullptr)
            {
                left[i] += s0 * amp;
                right[i] += s1 * amp;
            }
            else
            {
                // A stereo sample on a mono output sums both channels.
                left[i] += s0 * amp + s1 * amp;
            }
        }

        v.position += v.rate;
    }
}

void Engine::renderWithEvents (juce::AudioBuffer<float>& buffer, int numSamples,
                               std::vector<TriggerEvent>& events) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A negative count renders nothing, and a count beyond the buffer is cut to its length.
    numSamples = std::clamp (numSamples, 0, buffer.getNumSamples());
    // The caller's vector is reordered in place.
    sortByOffset (events);

    int done = 0;
    for (const TriggerEvent& e : events)
    {
        // Offsets outside the block clamp to its edges. An event at or past the end starts after
        // the whole block is rendered, so it is first heard in the next block.
        const int at = std::clamp (e.sampleOffset, 0, numSamples);
        if (done < at)
        {
            renderVoices (buffer, done, at - done);
            done = at;
        }
        // Voices are rendered up to the offset before the trigger, so the new hit begins exactly
        // at that sample.
        triggerSlot (e.slot, e.velocity, e.variation);
    }

    if (done < numSamples)
        renderVoices (buffer, done, numSamples - done);
}

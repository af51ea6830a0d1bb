#include "analysis/LoopSnare.h"

#include "LoopOfVotes.h"

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Where the loop names its snare twice or more, a rim click or a conga (with no bongo: no conga
// part) that has the snare as runner-up is a snare; a stroke without the snare next in its vote,
// a loop with a single snare and a conga part keep their names.
TEST (LoopSnare, ARimOrCongaNextToTheLoopsSnareIsItsSnare)
{
    // s snare, r rim click, g conga, b bongo, k kick, x closed hat; R and G with the snare as
    // runner-up.
    const std::vector<LetterVote> votes = { { 's', Inst::Snare }, { 'r', Inst::Rim }, { 'R', Inst::Rim, Inst::Snare },
                                            { 'g', Inst::Conga }, { 'G', Inst::Conga, Inst::Snare },
                                            { 'b', Inst::Bongo }, { 'k', Inst::Kick } };
    struct Case
    {
        const char* loop;
        const char* renamed; // '1' under each onset that becomes a snare
    };
    const Case cases[] = {
        { "kxsxkxRxkxsxkxGx", "0000001000000010" },
        { "kxsxkxrxkxsxkxgx", "0000000000000000" }, // the snare is not their runner-up
        { "kxsxkxRxkxGxkxxx", "0000000000000000" }, // one snare: the loop's snare is not sure
        { "kxsxkxGxkxsxkxbx", "0000000000000000" }, // a conga part
        { "kxsxkxRxkxsxkxbx", "0000001000000000" }, // ... whose rim clicks still may be snares
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOfVotes (c.loop, votes);
        nameTheLoopsSnare (loop);
        expectRenamed (loopOfVotes (c.loop, votes), loop, c.renamed, Inst::Snare);
    }
}

namespace
{
// A loop of strokes 0.25 s apart, every one named a conga except 'k' (a kick): 'w' a snare (a
// 200 Hz body and the wires' broad noise), 'c' a conga's open tone (the 200 Hz skin alone), 'f'
// a floor tom with a rattle (the noise over a loud 100 Hz fundamental), 'k' a kick's 60 Hz tone.
std::pair<std::vector<float>, std::vector<OnsetFeatures>> strokesNamedCongas (const std::string& letters)
{
    constexpr int step = 11025;
    std::vector<float> mono ((size_t) step * (letters.size() + 1), 0.0f);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    constexpr float twoPi = 6.2831853f;
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const char c = letters[i];
        const int start = step / 2 + (int) i * step;
        for (int n = 0; n < 8820; ++n)
        {
            const float t = (float) n / 44100.0f;
            float v = c == 'k' ? 0.8f * std::sin (twoPi * 60.0f * t) * std::exp (-t / 0.1f)
                               : 0.4f * std::sin (twoPi * 200.0f * t) * std::exp (-t / 0.08f);
            if (c == 'w' || c == 'f')
                v += 0.6f * noise (random) * std::exp (-t / 0.06f);
            if (c == 'f')
                v += 1.6f * std::sin (twoPi * 100.0f * t) * std::exp (-t / 0.15f);
            mono[(size_t) (start + n)] += v;
        }
    }
    auto loop = loopOfVotes (letters, { { 'w', Inst::Conga }, { 'c', Inst::Conga }, { 'f', Inst::Conga }, { 'k', Inst::Kick } });
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i].startSample = step / 2 + (int) i * step;
    return { std::move (mono), std::move (loop) };
}
} // namespace

// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: snare .653 -> .613, micro-F .709 ->
// .705, conga precision .77 -> .69.
TEST (LoopSnare, CongasThatRattleWithWiresAreTheLoopsSnare)
{
    struct Case
    {
        const char* loop;
        const char* renamed;
    };
    const Case cases[] = {
        { "kwkwkwkw", "01010101" }, // every conga rattles: the loop's snare
        { "kwkwkwkc", "01010100" }, // three in four do: those three
        { "kwkwkckc", "00000000" }, // half: a conga part with its slaps
        { "kckckckc", "00000000" }, // open tones
        { "kfkfkfkf", "00000000" }, // a rattle over a low drum's fundamental
        { "kkkk", "0000" },         // no conga at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto [mono, loop] = strokesNamedCongas (c.loop);
        const auto before = loop;
        nameWiredCongasTheSnare (mono, loop);
        expectRenamed (before, loop, c.renamed, Inst::Snare);
    }
}

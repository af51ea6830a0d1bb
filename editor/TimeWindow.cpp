/*
 * Converts between seconds and pixel x for a view whose window is set by a zoom and an offset.
 * From that mapping it derives the results of wheel, drag and click input, the grid lines, the hit
 * nearest the mouse, the playhead's time and the pixel strips to repaint when the playhead moves.
 * Mapping::visibleDuration is the base of every conversion, and timeToX and xToTime invert each
 * other whenever contentWidth is at least 1. applyWheel and panOffset return new zoom and offset
 * values for the caller to store, since no function here keeps state between calls. The two hashes
 * and ViewKey reduce what a view shows to a few values, which needsRepaint compares from tick to
 * tick.
 */
#include "editor/TimeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace TimeWindow
{
double Mapping::visibleDuration() const noexcept
{
    // The loop length is floored at 1 ms and the zoom at 1 before the division, so a zero loop or
    // zoom gives neither zero nor infinity. For example, a 4 s loop at zoom 2 shows 2 s, and the
    // result never drops below minVisibleSeconds.
    return std::max (minVisibleSeconds, std::max (0.001, loopLength) / std::max (1.0, zoom));
}

double Mapping::timeToX (double seconds) const noexcept
{
    // The offset is the time shown at contentX. With contentX 40, width 800, offset 1 and a 2 s
    // window, t = 1.5 gives 0.5 * 800 / 2 + 40 = 240.
    return (seconds - offset) * contentWidth / visibleDuration() + contentX;
}

double Mapping::xToTime (double x) const noexcept
{
    // The width is floored at 1 pixel so that a view not yet laid out does not divide by zero. In
    // the example above, x = 240 maps back to 1.5 s.
    return (x - contentX) * visibleDuration() / std::max (1.0, contentWidth) + offset;
}

ZoomAndOffset applyWheel (const Mapping& m, double mouseX, double deltaX, double deltaY, bool zoomModifier) noexcept
{
    ZoomAndOffset r { m.zoom, m.offset };
    if (zoomModifier)
    {
        // The time under the mouse is taken with the old zoom, before r.zoom changes, so that it
        // can be put back under the same pixel.
        const double anchor = m.xToTime (mouseX);
        const double factor = std::pow (wheelZoomBase, deltaY);
        // A factor that is zero, negative or infinite (for instance from an infinite delta) leaves
        // the zoom unchanged.
        if (factor > 0.0 && std::isfinite (factor))
            r.zoom = std::clamp (m.zoom * factor, minZoom, maxZoom);

        Mapping zoomed = m;
        zoomed.zoom = r.zoom;
        // frac is where the mouse sits across the content, 0 at the left edge and 1 at the right.
        // Example: a mouse at 240 over a 40..840 view gives frac 0.25 with an anchor of 1.5 s.
        // Zooming from 2 to 3.2 makes a 4 s loop show 1.25 s, so the offset becomes 1.5 - 0.3125 =
        // 1.1875, and 1.5 s lands at 240 again.
        const double frac = std::clamp ((mouseX - m.contentX) / std::max (1.0, m.contentWidth), 0.0, 1.0);
        r.offset = std::max (0.0, anchor - zoomed.visibleDuration() * frac);
    }
    else
    {
        // A horizontal delta wins when the wheel reports one; otherwise the vertical delta
        // scrolls. A positive delta moves the window earlier: with a 2 s window, one unit shifts
        // the offset by 1.2 s, floored at 0.
        const double d = std::abs (deltaX) > 0.0001 ? deltaX : deltaY;
        r.offset = std::max (0.0, m.offset - d * m.visibleDuration() * wheelScrollFraction);
    }
    // A host can hand a wheel delta of infinity; the window stays where it was then.
    if (! std::isfinite (r.offset))
        r.offset = m.offset;
    return r;
}

double panOffset (const Mapping& m, double startOffset, double dx) noexcept
{
    // The result is computed from the offset at the press and the whole movement since then, not
    // step by step, so repeated drag events do not build up rounding. Dragging right (dx > 0)
    // moves toward earlier time.
    return std::max (0.0, startOffset - dx * m.visibleDuration() / std::max (1.0, m.contentWidth));
}

double clickTime (const Mapping& m, double x) noexcept
{
    // A negative loop length is treated as 0, which keeps the clamp range valid.
    return std::clamp (m.xToTime (x), 0.0, std::max (0.0, m.loopLength));
}

namespace
{
// Walks t = k * interval over the visible window. The count is bounded so that a restored
// tempo of 300 BPM over an hour-long loop cannot stall a paint.
void walk (double interval, double offset, double end, GridLevel level,
           const std::function<void (double, GridLevel)>& visit)
{
    // An interval that is zero, negative, NaN or infinite would never advance t, so nothing is
    // visited.
    if (! (interval > 0.0) || ! std::isfinite (interval))
        return;
    constexpr int maxLines = 100000;
    int n = 0;
    // t starts at the last multiple of the interval at or before the offset. The tolerance below
    // lets a start that rounds just under zero through, while real negative times are skipped.
    for (double t = std::floor (offset / interval) * interval; t < end && n < maxLines; t += interval, ++n)
        if (t >= -0.000000001)
            visit (t, level);
}
} // namespace

void forEachGridLine (const Mapping& m, double bpm, int division,
                      const std::function<void (double, GridLevel)>& visit)
{
    const double vd = m.visibleDuration();
    // The bpm must be finite and above 1, so the beat length stays under 60 s.
    if (! (bpm > 1.0) || ! std::isfinite (bpm) || ! (vd > 0.0))
        return;

    const double beat = 60.0 / bpm;
    const double bar = 4.0 * beat;
    // The division counts steps per 4-beat bar. At 120 BPM a beat is 0.5 s and a bar 2 s, and a
    // division of 16 gives 0.125 s steps.
    const double step = (4.0 / (division > 0 ? division : 16)) * beat;
    const double end = m.offset + vd;

    // Steps are drawn only when they are at least 4 px apart and shorter than a beat. With a 2 s
    // window over 800 px, a 0.125 s step is 50 px apart. A division of 4 or less makes the step a
    // beat or longer, so beat and bar lines already cover it.
    const bool stepsVisible = step / vd * m.contentWidth >= 4.0;
    if (stepsVisible && step > 0.0 && step < beat - 0.000001)
        walk (step, m.offset, end, GridLevel::step, visit);
    // A time shared by several levels is visited once per level. Bars come last, so a caller that
    // draws in order puts them on top.
    walk (beat, m.offset, end, GridLevel::beat, visit);
    walk (bar, m.offset, end, GridLevel::bar, visit);
}

int findNearestHit (const std::vector<Hit>& hits, double x, double radius,
                    const std::function<bool (const Hit&)>& accept,
                    const std::function<double (const Hit&)>& xOfHit)
{
    // Starting from -1 and an infinite distance means an empty list, or one where every hit is
    // rejected, returns -1.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // A null accept lets every hit through.
        if (accept && ! accept (hits[i]))
            continue;
        const double d = std::abs (xOfHit (hits[i]) - x);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) i;
        }
    }
    // The radius is checked only once the search ends, and only against the single nearest
    // accepted hit.
    return bestDistance <= radius ? best : -1;
}

std::uint32_t hashAudioForRepaint (const std::vector<float>& samples) noexcept
{
    // This is 32-bit FNV-1a over every step-th sample, where step is n / 64 and at least 1, so a
    // buffer of 100 samples is read in full.
    std::uint32_t h = 2166136261u;
    const size_t n = samples.size();
    const size_t step = std::max<size_t> (1, n / 64);
    // Casting a NaN or a value beyond the 64-bit range to an integer is undefined: those
    // samples hash to the extreme values instead.
    constexpr double limit = 9.0e18;
    for (size_t i = 0; i < n; i += step)
    {
        // Samples are scaled by a million and truncated, so two values closer than about a
        // millionth of full scale can hash alike.
        const double scaled = (double) samples[i] * 1000000.0;
        std::int64_t k;
        if (std::isnan (scaled))
            k = 0x7ff8000000000000LL;
        else if (scaled >= limit)
            k = std::numeric_limits<std::int64_t>::max();
        else if (scaled <= -limit)
            k = std::numeric_limits<std::int64_t>::min();
        else
            k = (std::int64_t) scaled;
        // Only the low 32 bits of each scaled value go into the hash.
        h = (h ^ (std::uint32_t) ((std::uint64_t) k & 0xffffffffu)) * 16777619u;
    }
    return h;
}

std::uint64_t hashHits (const std::vector<Hit>& hits) noexcept
{
    // This is 64-bit FNV-1a. Doubles and widened floats are mixed by their bit patterns, and
    // integer fields by their 32-bit values.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h] (std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto bits = [] (double d) {
        std::uint64_t b = 0;
        std::memcpy (&b, &d, sizeof b);
        return b;
    };
    // The count goes in first, so lists of different lengths already differ before any hit is
    // mixed.
    mix (hits.size());
    for (const auto& hit : hits)
    {
        mix ((std::uint32_t) hit.id);
        mix (bits (hit.time));
        mix ((std::uint32_t) hit.inst);
        mix ((std::uint32_t) hit.suggestion);
        mix (bits ((double) hit.velocity));
        mix (bits ((double) hit.confidence));
        mix ((std::uint64_t) hit.flagged);
    }
    return h;
}

bool ViewKey::operator== (const ViewKey& o) const noexcept
{
    // Doubles are compared exactly, so any change of zoom, offset, bpm or loop length, however
    // small, counts as a change.
    return hitCount == o.hitCount && audioHash == o.audioHash && laneMask == o.laneMask && division == o.division
        && bpm == o.bpm && loopLength == o.loopLength && zoom == o.zoom && offset == o.offset;
}

bool needsRepaint (const ViewKey& last, const ViewKey& now, bool moving) noexcept
{
    return moving || last != now;
}

double playheadSeconds (bool playingOriginal, float position, double loopLength, double previewLoopBeats,
                        double previewBpm) noexcept
{
    // The position is clamped to 0..1, and a NaN or infinite position reads as 0.
    const double p = std::isfinite (position) ? std::clamp ((double) position, 0.0, 1.0) : 0.0;
    if (playingOriginal || ! (previewBpm > 0.0) || ! (previewLoopBeats > 0.0) || ! std::isfinite (previewLoopBeats)
        || ! std::isfinite (previewBpm))
        return p * loopLength;
    // Example: halfway through an 8-beat preview at 120 BPM is 0.5 * 8 * 60 / 120 = 2 s. A preview
    // tempo or length that is missing, zero or not finite falls back to the loop fraction above.
    return p * previewLoopBeats * 60.0 / previewBpm;
}

std::vector<Span> playheadRepaintSpans (std::optional<int> from, std::optional<int> to)
{
    // The two are equal when both are nullopt or both hold the same column.
    if (from == to)
        return {};
    std::vector<Span> spans;
    for (const auto& x : { from, to })
        if (x.has_value())
            spans.push_back ({ *x - playheadReach, *x + playheadReach + 1 });
    if (spans.size() == 2)
    {
        if (spans[1].start < spans[0].start)
            std::swap (spans[0], spans[1]);
        // Strips that touch or overlap merge. A move from 100 to 104 gives [95, 106) and [99,
        // 110), which become the single span [95, 110); a move from 100 to 120 stays as two spans.
        if (spans[1].start <= spans[0].end)
        {
            spans[0].end = std::max (spans[0].end, spans[1].end);
            spans.pop_back();
        }
    }
    return spans;
}
} // namespace TimeWindow

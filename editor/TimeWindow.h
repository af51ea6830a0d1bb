#pragma once

// The stretch of time the waveform and the piano roll show. Both views share one zoom and one
// offset (held by the processor) and map time against the same loop length, so a time under
// the mouse is the same in both. Everything here is a pure function of its arguments, so the
// views' geometry and mouse rules can be tested without painting.

#include "model/DocumentRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace TimeWindow
{
constexpr double minZoom = 1.0;
constexpr double maxZoom = 60.0;
constexpr double wheelZoomBase = 1.6;
constexpr double wheelScrollFraction = 0.6; // of the visible duration per wheel unit
constexpr double minVisibleSeconds = 0.02;

// A time axis laid over the horizontal span [contentX, contentX + contentWidth).
struct Mapping
{
    double contentX = 0.0;
    double contentWidth = 0.0;
    double loopLength = 4.0; // seconds
    double zoom = 1.0;
    double offset = 0.0; // seconds at contentX

    double visibleDuration() const noexcept;
    double timeToX (double seconds) const noexcept;
    double xToTime (double x) const noexcept;
};

struct ZoomAndOffset
{
    double zoom = 1.0;
    double offset = 0.0;
};

// Ctrl+wheel zooms about the mouse (the time under it stays there); a plain wheel scrolls,
// horizontally when the wheel reports a horizontal delta. The offset never goes below 0 and
// has no upper bound.
ZoomAndOffset applyWheel (const Mapping& m, double mouseX, double deltaX, double deltaY, bool zoomModifier) noexcept;

// The offset after dragging the content by dx pixels from a press at startOffset.
double panOffset (const Mapping& m, double startOffset, double dx) noexcept;

// The time of a click on empty space, limited to the loop.
double clickTime (const Mapping& m, double x) noexcept;

enum class GridLevel
{
    step,
    beat,
    bar
};

// Calls visit for every grid line in the visible window, steps first, then beats, then bars
// (so bar lines are drawn over the others). Step lines are left out when they would be
// closer than 4 px; a division of 0 or below draws sixteenths.
void forEachGridLine (const Mapping& m, double bpm, int division,
                      const std::function<void (double seconds, GridLevel level)>& visit);

// Index in hits of the hit nearest to x among those accepted, on a tie the earlier one; -1
// when none lies within radius pixels.
int findNearestHit (const std::vector<Hit>& hits, double x, double radius,
                    const std::function<bool (const Hit&)>& accept,
                    const std::function<double (const Hit&)>& xOfHit);

// A cheap fingerprint of the analysed audio for deciding whether to repaint: at most 127
// samples are read. Samples that are NaN, infinite or huge hash to fixed values.
std::uint32_t hashAudioForRepaint (const std::vector<float>& samples) noexcept;

// A fingerprint of everything about the hits that a view draws (ids, times, instruments,
// velocities, confidences, flags): equal lists give equal values.
std::uint64_t hashHits (const std::vector<Hit>& hits) noexcept;

// What a view shows, reduced to a few values compared on every timer tick.
struct ViewKey
{
    int hitCount = -1;
    std::uint32_t audioHash = 0;
    int laneMask = 0;
    int division = 0;
    double bpm = 0.0;
    double loopLength = 0.0;
    double zoom = -1.0;
    double offset = -1.0;

    bool operator== (const ViewKey& other) const noexcept;
    bool operator!= (const ViewKey& other) const noexcept { return ! operator== (other); }
};

// A view repaints when its key changed or while something moves on it (an analysis running,
// playback with a playhead).
bool needsRepaint (const ViewKey& last, const ViewKey& now, bool moving) noexcept;

// Where the playhead stands, in seconds of the shown loop. Playing the loaded audio, the
// position is a fraction of the audio; playing the hits, it is a fraction of the preview's
// own loop (its beats at its tempo), which may be longer or shorter than the file.
double playheadSeconds (bool playingOriginal, float position, double loopLength, double previewLoopBeats,
                        double previewBpm) noexcept;

// A run of pixel columns [start, end).
struct Span
{
    int start = 0;
    int end = 0;
    bool operator== (const Span& other) const noexcept { return start == other.start && end == other.end; }
};

// The playhead's marker reaches this far either side of its line (its 8 px triangle, plus a
// column for the smoothed edges).
constexpr int playheadReach = 5;

// The columns to repaint when the playhead moves from column `from` to column `to` (nullopt:
// not drawn): the strip it leaves and the strip it enters, left to right, one span when the
// two touch; nothing when it stays. Playing repaints these instead of the whole view.
std::vector<Span> playheadRepaintSpans (std::optional<int> from, std::optional<int> to);
} // namespace TimeWindow

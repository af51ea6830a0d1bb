/*
 * Draws the detected hits as bars in one lane per visible instrument over a beat grid, with a
 * velocity strip beneath, and turns mouse input into selection, deletion requests, new-hit
 * requests, velocity edits, panning and zooming. Every method takes its geometry from
 * computeLayout and its time-to-x conversion from getMapping, which reads the zoom and offset
 * stored on the processor. A press in mouseDown chooses one of four paths: the zoom label, a strip
 * drag, a lane pick, or an armed pan. mouseDrag and mouseUp then act on what that press left in
 * panArmed, panMoved and velocityDragHitId. The periodic tick repaints only when
 * TimeWindow::needsRepaint, given the last and current view keys and the analysing flag, asks for
 * it.
 */
#include "editor/PianoRollView.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "editor/WaveformView.h"

#include <algorithm>
#include <cmath>

// clang-format off
const std::array<int, numInstruments> PianoRollView::laneOrder {
    Inst::Crash, Inst::Ride, Inst::HatO, Inst::HatC, Inst::Tamb, Inst::Shaker, Inst::Cowbell, Inst::Clave,
    Inst::Tek, Inst::Rim, Inst::Snare, Inst::Clap, Inst::Bongo, Inst::Conga, Inst::Doum, Inst::TomH,
    Inst::TomM, Inst::TomL, Inst::Kick, Inst::Other,
};
// clang-format on

namespace
{
// Horizontal pick tolerance in pixels for hits in the lanes, used by pickInLanes; picks in the
// strip use the tighter stripPickRadius.
constexpr double lanePickRadius = 12.0;
constexpr double stripPickRadius = 10.0;

// Bars are 1.8% of the grid width but never under 4 px. A 1000 px grid gives 18 px bars; a 150 px
// grid would give 2.7 px, which is raised to 4.
float barWidth (const juce::Rectangle<float>& grid) noexcept
{
    return std::max (4.0f, grid.getWidth() * 0.018f);
}
} // namespace

PianoRollView::PianoRollView (DuvaKAudioProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setTooltip ("Click a lane's empty space to add that instrument's hit here; click a hit to select it; right-click a "
                "hit to delete it. The VEL strip at the bottom shows every hit's velocity - drag a bar there to set "
                "it. Scroll to pan, Ctrl/Cmd+scroll to zoom, drag empty space to pan.");
}

PianoRollView::~PianoRollView() = default;

//==============================================================================
PianoRollView::Layout PianoRollView::computeLayout (int width, int height) noexcept
{
    // Horizontally the view is inset 4 px on each side; vertically 4 px is taken off in all. Each
    // slice is a min of what is left, and every size is clamped at zero, so a tiny or zero-sized
    // view yields empty rectangles rather than negative ones.
    const float W = std::max (0.0f, (float) width - 8.0f);
    const float H = std::max (0.0f, (float) height - 4.0f);
    const float hh = std::min (H, 20.0f);
    const float R = H - hh;
    const float sh = std::min (R, 40.0f);
    const float gp = std::min (R - sh, 3.0f);
    const float lh = R - sh - gp;
    const float lw = std::min (W, 46.0f);

    Layout l;
    // lanes spans the full width, including the 46 px label column; grid is the same band without
    // that column, and only grid carries time.
    l.lanes = { 4.0f, hh + 2.0f, W, lh };
    l.grid = { 4.0f + lw, hh + 2.0f, W - lw, lh };
    // The strip takes the bottom of the remaining height. For a view 204 px tall, the lanes run
    // from 22 to 159, a 3 px gap follows, and the strip runs from 162 to 202.
    l.strip = { 4.0f, hh + 2.0f + R - sh, W, sh };
    return l;
}

// Falling back to every lane means paint and the pick code never work with an empty lane list.
std::vector<int> PianoRollView::getVisibleLanes() const
{
    std::vector<int> shown;
    for (int inst : laneOrder)
        if (processor.lanes[inst])
            shown.push_back (inst);
    if (shown.empty())
        shown.assign (laneOrder.begin(), laneOrder.end());
    return shown;
}

// A linear scan keyed on effectiveInst; paint calls it once per hit in each pass, and so does
// every pick.
int PianoRollView::laneIndexOf (const Hit& hit, const std::vector<int>& visibleLanes) noexcept
{
    const int inst = hit.effectiveInst();
    for (size_t i = 0; i < visibleLanes.size(); ++i)
        if (visibleLanes[i] == inst)
            return (int) i;
    return -1;
}

// For a 40 px strip with its bottom at 202, y = 192 gives 10/40 = 0.25. A y above or below the
// strip clamps to 1 or 0. The max(1, height) divisor and the isfinite check turn a zero-height
// strip or a NaN y into a usable value.
float PianoRollView::velocityFromY (const juce::Rectangle<float>& strip, float y) noexcept
{
    const float v = (strip.getBottom() - y) / std::max (1.0f, strip.getHeight());
    return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
}

TimeWindow::Mapping PianoRollView::getMapping() const noexcept
{
    // Time maps into the grid rectangle only, so no hit x ever falls inside the label column
    // unless the window is panned past it.
    const auto grid = computeLayout().grid;
    TimeWindow::Mapping m;
    m.contentX = grid.getX();
    m.contentWidth = grid.getWidth();
    // The waveform's loop length, fallback included: the two views show the same stretch of
    // time even before anything is loaded.
    m.loopLength = processor.result.getLoopLengthSeconds();
    // Zoom and offset are read from the processor on every call, so a change stored by the wheel
    // or a pan is seen by the next mapping.
    m.zoom = processor.viewZoom;
    m.offset = processor.viewOffset;
    return m;
}

// The pick is horizontal only: every hit in a listed lane competes by its x distance, up to
// stripPickRadius.
int PianoRollView::findNearestHit (double x, const std::vector<int>& lanes, const juce::Rectangle<float>&) const
{
    const auto m = getMapping();
    const auto& hits = processor.result.hits;
    const int index = TimeWindow::findNearestHit (
        hits, x, stripPickRadius, [&] (const Hit& h) { return laneIndexOf (h, lanes) >= 0; },
        [&] (const Hit& h) { return m.timeToX (h.time); });
    // TimeWindow::findNearestHit returns an index into hits; callers and the callbacks work with
    // ids, so the index is converted here.
    return index >= 0 ? hits[(size_t) index].id : -1;
}

TimeWindow::ViewKey PianoRollView::currentKey() const
{
    // A snapshot of the inputs that change what paint draws; timerCallback compares it with
    // lastKey.
    TimeWindow::ViewKey k;
    k.hitCount = (int) processor.result.hits.size();
    for (int i = 0; i < numInstruments; ++i)
        if (processor.lanes[i])
            k.laneMask |= 1 << i;
    k.division = processor.quantize.division;
    k.bpm = processor.result.bpm;
    k.loopLength = processor.result.getLoopLengthSeconds();
    k.zoom = processor.viewZoom;
    k.offset = processor.viewOffset;
    return k;
}

//==============================================================================
int PianoRollView::pickInStrip (double x, const std::vector<int>& lanes, const Layout& layout) const
{
    // Picks in the strip go by x alone, because the press's y in the strip sets the velocity
    // instead.
    return findNearestHit (x, lanes, layout.grid);
}

// Works like the strip pick but with the wider radius and a row test: a hit counts only when the
// point's y falls in that hit's lane band. With 5 lanes in a 137 px area, each band is 27.4 px, so
// a click at y = 52 matches only hits in lane 1.
int PianoRollView::pickInLanes (const juce::Point<float>& p, const std::vector<int>& lanes, const Layout& layout) const
{
    const auto m = getMapping();
    const float laneH = layout.lanes.getHeight() / (float) std::max<size_t> (1, lanes.size());
    const auto& hits = processor.result.hits;
    const int index = TimeWindow::findNearestHit (
        hits, (double) p.x, lanePickRadius,
        [&] (const Hit& h) {
            const int lane = laneIndexOf (h, lanes);
            if (lane < 0)
                return false;
            const float top = layout.lanes.getY() + (float) lane * laneH;
            // Both band edges are inclusive here, so a point exactly on a boundary can match hits
            // in either adjacent lane, and the x distance decides.
            return p.y >= top && p.y <= top + laneH;
        },
        [&] (const Hit& h) { return m.timeToX (h.time); });
    return index >= 0 ? hits[(size_t) index].id : -1;
}

void PianoRollView::mouseDown (const juce::MouseEvent& e)
{
    // The drag state is cleared first, so nothing from an earlier gesture carries into this press.
    panArmed = false;
    panMoved = false;
    velocityDragHitId = -1;

    // zoomLabelBounds is what the last paint stored. It is empty while zoom is 1.01 or less, so
    // this reset only fires while the label is shown.
    if (zoomLabelBounds.contains (e.position))
    {
        processor.viewZoom = 1.0;
        processor.viewOffset = 0.0;
        repaint();
        return;
    }

    const auto layout = computeLayout();
    const auto lanes = getVisibleLanes();
    const bool right = e.mods.isRightButtonDown();

    if (layout.strip.contains (e.position))
    {
        // The negated comparison also rejects a NaN x. Presses over the strip's VEL caption
        // column, left of the grid, do nothing.
        if (! (e.position.x > layout.grid.getX()))
            return;
        const int id = pickInStrip ((double) e.position.x, lanes, layout);
        if (id < 0)
            return;
        if (right)
        {
            if (onHitRightClick)
                onHitRightClick (id);
            return;
        }
        // Storing the id keeps the following drags editing this hit even when the pointer passes
        // over other bars; the press itself already sets the velocity.
        velocityDragHitId = id;
        selectedHitId = id;
        processor.setHitVelocity (id, velocityFromY (layout.strip, e.position.y));
        repaint();
        if (onHitSelected)
            onHitSelected (id);
        return;
    }

    const int id = pickInLanes (e.position, lanes, layout);
    if (id >= 0)
    {
        if (right)
        {
            if (onHitRightClick)
                onHitRightClick (id);
            return;
        }
        selectedHitId = id;
        repaint();
        if (onHitSelected)
            onHitSelected (id);
        return;
    }

    // A left press on empty grid space only arms a pan. mouseDrag and mouseUp decide whether it
    // becomes a pan or an empty-lane click. Right presses on empty space, and presses left of the
    // grid, arm nothing.
    if (! right && e.position.x > layout.grid.getX())
    {
        panArmed = true;
        panStartX = e.x;
        panStartOffset = processor.viewOffset;
    }
}

void PianoRollView::mouseDrag (const juce::MouseEvent& e)
{
    // A velocity drag takes precedence over panning. The layout is recomputed on every event, and
    // a y beyond the strip clamps to 0 or 1.
    if (velocityDragHitId >= 0)
    {
        processor.setHitVelocity (velocityDragHitId, velocityFromY (computeLayout().strip, e.position.y));
        repaint();
        return;
    }
    // mouseWasDraggedSinceMouseDown ignores movement under JUCE's drag threshold, so a slightly
    // shaky click still reaches mouseUp as a click.
    if (! panArmed || ! e.mouseWasDraggedSinceMouseDown())
        return;
    panMoved = true;
    // The offset is always derived from the press-time offset plus the total pixel delta, rather
    // than added up event by event.
    processor.viewOffset = TimeWindow::panOffset (getMapping(), panStartOffset, (double) (e.x - panStartX));
    repaint();
}

void PianoRollView::mouseUp (const juce::MouseEvent& e)
{
    // Ending a velocity drag never also counts as an empty click.
    if (velocityDragHitId >= 0)
    {
        velocityDragHitId = -1;
        return;
    }
    const bool click = panArmed && ! panMoved;
    panArmed = false;
    panMoved = false;
    if (! click || ! onEmptyClick)
        return;

    const auto layout = computeLayout();
    const auto lanes = getVisibleLanes();
    // Lane bands are half-open here, unlike pickInLanes, so a y on a boundary belongs to the lane
    // below it. A release in the gap or the strip matches no lane and adds nothing.
    const float laneH = layout.lanes.getHeight() / (float) std::max<size_t> (1, lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const float top = layout.lanes.getY() + (float) i * laneH;
        if (e.position.y >= top && e.position.y < top + laneH)
        {
            // The release x becomes seconds through the same mapping the bars use, and the new
            // hit's instrument is that lane's.
            onEmptyClick (TimeWindow::clickTime (getMapping(), (double) e.position.x), lanes[i]);
            return;
        }
    }
}

void PianoRollView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool zoomModifier = e.mods.isCtrlDown() || e.mods.isCommandDown();
    // The pointer x, both wheel axes and the Ctrl/Cmd flag go to TimeWindow::applyWheel. The
    // resulting zoom and offset are stored on the processor, so every view reading them follows.
    const auto r = TimeWindow::applyWheel (getMapping(), (double) e.position.x, wheel.deltaX, wheel.deltaY,
                                           zoomModifier);
    processor.viewZoom = r.zoom;
    processor.viewOffset = r.offset;
    repaint();
}

void PianoRollView::timerCallback()
{
    const auto key = currentKey();
    // Repaints are skipped unless needsRepaint reports a change; lastKey is only updated when a
    // repaint is issued.
    if (! TimeWindow::needsRepaint (lastKey, key, processor.analysing.load()))
        return;
    lastKey = key;
    repaint();
}

//==============================================================================
void PianoRollView::paint (juce::Graphics& g)
{
    const auto layout = computeLayout();
    const auto lanes = getVisibleLanes();
    // When the lane area has no size, only the cached background is drawn, and the zoom label
    // bounds are cleared so a stale label cannot take clicks.
    const bool hasLanes = layout.lanes.getWidth() > 0.0f && layout.lanes.getHeight() > 0.0f;

    // The well, the header, the lane bands and the strip's face change only with the lanes
    // shown: kept as a picture, so a repaint draws the grid and the hits over one image copy.
    std::uint64_t laneKey = lanes.size();
    // The key starts at the lane count and folds in each instrument by multiplying by 31, so a
    // single lane of instrument 18 gives 1 * 31 + 18 = 49.
    for (int inst : lanes)
        laneKey = laneKey * 31u + (std::uint64_t) inst;
    background.draw (g, getLocalBounds(), laneKey, [&] (juce::Graphics& ig) {
        drawScreen (ig, getLocalBounds().toFloat(), 4.0f);
        drawPanelHeader (ig, getLocalBounds(), "MIDI PIANO ROLL", "DK-02");
        if (hasLanes)
        {
            paintLanes (ig, layout, lanes);
            paintStripFace (ig, layout);
        }
    });
    if (! hasLanes)
    {
        zoomLabelBounds = {};
        return;
    }

    {
        // A panned window leaves hits left of its start: their bars must not cover the lane
        // names or the strip's caption.
        juce::Graphics::ScopedSaveState clipped (g);
        const auto& grid = layout.grid;
        // The clip runs from the grid's left edge to the right edge at full height, rounded
        // outward to whole pixels.
        g.reduceClipRegion (juce::Rectangle<float> (grid.getX(), 0.0f, grid.getWidth(), (float) getHeight())
                                .getSmallestIntegerContainer());
        paintGrid (g, layout);
        paintBars (g, layout, lanes);
        paintStripBars (g, layout, lanes);
    }
    // The zoom label is drawn outside the clip and last, so it sits over the bars and can reach
    // into any part of the lane area.
    paintZoomLabel (g, layout);
}

void PianoRollView::paintLanes (juce::Graphics& g, const Layout& layout, const std::vector<int>& lanes)
{
    const auto& r = layout.lanes;
    const juce::Colour cream (Palette::cream);
    const float laneH = r.getHeight() / (float) std::max<size_t> (1, lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const float y = r.getY() + (float) i * laneH;
        const auto& info = getInstInfo (lanes[i]);
        // Even rows get a faint band, so neighbouring lanes alternate.
        if (i % 2 == 0)
        {
            g.setColour (cream.withAlpha (0.03f));
            g.fillRect (r.getX(), y, r.getWidth(), laneH);
        }
        g.setColour (cream.withAlpha ((juce::uint8) 115));
        g.setFont (getBodyFont (std::min (laneH * 0.5f, 11.0f)));
        // Lane names are clipped to 40 px inside the label column; the tint band below starts 46
        // px in, where the grid begins for a full-width view.
        g.drawText (info.shortName, juce::Rectangle<float> (r.getX() + 3.0f, y, 40.0f, std::max (0.0f, laneH)),
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (info.colour).withAlpha ((juce::uint8) 31));
        // The tint covers the middle 76% of the lane height, leaving a 12% margin at the top and
        // at the bottom.
        g.fillRect (r.getX() + 46.0f, y + laneH * 0.12f, std::max (0.0f, r.getWidth() - 46.0f),
                    std::max (0.0f, laneH * 0.76f));
        g.setColour (cream.withAlpha ((juce::uint8) 13));
        // The separator's y is truncated to a whole pixel, so the 1 px line stays sharp.
        g.fillRect (r.getX(), (float) (int) (y + laneH), r.getWidth(), 1.0f);
    }
}

void PianoRollView::paintGrid (juce::Graphics& g, const Layout& layout)
{
    const auto m = getMapping();
    const juce::Colour cream (Palette::cream);
    TimeWindow::forEachGridLine (m, processor.result.bpm, processor.quantize.division,
                                 [&] (double t, TimeWindow::GridLevel level) {
                                     // Step lines are the faintest and beat lines stronger; any
                                     // other level gets the strongest alpha.
                                     const float alpha = level == TimeWindow::GridLevel::step   ? 0.045f
                                                         : level == TimeWindow::GridLevel::beat ? 0.09f
                                                                                                : 0.16f;
                                     const double x = m.timeToX (t);
                                     // Lines mapping more than a million pixels away are skipped,
                                     // which keeps the (int) conversion below in range at high
                                     // zoom.
                                     if (x < -1.0e6 || x > 1.0e6)
                                         return;
                                     g.setColour (cream.withAlpha (alpha));
                                     g.fillRect ((float) (int) x, layout.lanes.getY(), 1.0f, layout.lanes.getHeight());
                                 });
}

void PianoRollView::paintBars (juce::Graphics& g, const Layout& layout, const std::vector<int>& lanes)
{
    const auto m = getMapping();
    const float laneH = layout.lanes.getHeight() / (float) std::max<size_t> (1, lanes.size());
    const float width = barWidth (layout.grid);
    const float right = (float) getWidth();
    for (const auto& hit : processor.result.hits)
    {
        const int lane = laneIndexOf (hit, lanes);
        if (lane < 0)
            continue;
        const float x = (float) m.timeToX (hit.time);
        // Bars entirely outside the view, allowing a 4 px margin, are not drawn.
        if (x + width < -4.0f || x > right + 4.0f)
            continue;
        const float y = layout.lanes.getY() + (float) lane * laneH + 1.5f;
        const float h = std::max (0.0f, laneH - 3.0f);
        const juce::Colour c (getInstInfo (lanes[(size_t) lane]).colour);
        const float velocity = std::isfinite (hit.velocity) ? hit.velocity : 0.0f;
        // At velocity 0.5 a plain hit gets 0.2 + 0.55 = 0.75 and a flagged one 0.55. Velocity is
        // not clamped here, so the result is capped at 1 and floored at 0 below. A NaN velocity
        // counts as 0.
        const float alpha = std::min (1.0f, velocity * 0.4f + (hit.flagged ? 0.35f : 0.55f));
        g.setColour (c.withAlpha (std::max (0.0f, alpha)));
        // Square corners: at these sizes a 1.5 px rounding is invisible, and six hundred
        // rounded paths cost more than the whole rest of the view.
        g.fillRect (juce::Rectangle<float> (x, y, width, h));
        // The selection outline sits 1 px outside the bar on every side.
        if (hit.id == selectedHitId)
        {
            g.setColour (juce::Colour (Palette::cream));
            g.drawRoundedRectangle (x - 1.0f, y - 1.0f, width + 2.0f, h + 2.0f, 1.5f, 1.2f);
        }
        // A flagged hit shows a dimmer fill plus an outline in full colour.
        if (hit.flagged)
        {
            g.setColour (c);
            g.drawRoundedRectangle (x, y, width, h, 1.5f, 0.8f);
        }
    }
}

void PianoRollView::paintStripFace (juce::Graphics& g, const Layout& layout)
{
    const auto& s = layout.strip;
    const juce::Colour cream (Palette::cream);
    g.setColour (cream.withAlpha ((juce::uint8) 8));
    g.fillRect (s);
    g.setColour (cream.withAlpha ((juce::uint8) 76));
    g.setFont (getBodyFont (9.0f));
    g.drawText ("VEL", juce::Rectangle<float> (s.getX() + 3.0f, s.getY(), 40.0f, std::max (0.0f, s.getHeight())),
                juce::Justification::centredLeft, true);
    g.setColour (cream.withAlpha ((juce::uint8) 15));
    // Guide lines go at the top and at the quarter heights; the bottom edge, at fraction 0, gets
    // none.
    for (float frac : { 1.0f, 0.25f, 0.5f, 0.75f })
        g.fillRect (s.getX(), (float) (int) (s.getBottom() - s.getHeight() * frac), s.getWidth(), 1.0f);
}

void PianoRollView::paintStripBars (juce::Graphics& g, const Layout& layout, const std::vector<int>& lanes)
{
    const auto& s = layout.strip;
    const juce::Colour cream (Palette::cream);
    const auto m = getMapping();
    const float width = barWidth (layout.grid);
    const float right = (float) getWidth();
    for (const auto& hit : processor.result.hits)
    {
        const int lane = laneIndexOf (hit, lanes);
        if (lane < 0)
            continue;
        const float x = (float) m.timeToX (hit.time);
        if (x + width < -4.0f || x > right + 4.0f)
            continue;
        const float velocity = std::isfinite (hit.velocity) ? std::clamp (hit.velocity, 0.0f, 1.0f) : 0.0f;
        // Bars are at least 1.5 px tall, so a zero-velocity hit still shows a sliver.
        const float bh = std::max (1.5f, s.getHeight() * velocity);
        const float top = s.getBottom() - bh;
        const bool selected = hit.id == selectedHitId;
        // The selected hit's bar is nearly opaque; all others are at 0.55.
        g.setColour (juce::Colour (getInstInfo (lanes[(size_t) lane]).colour).withAlpha (selected ? 0.95f : 0.55f));
        g.fillRect (juce::Rectangle<float> (x, top, width, bh));
        if (selected)
        {
            g.setColour (cream);
            g.drawRoundedRectangle (x - 1.0f, top - 1.0f, width + 2.0f, bh + 2.0f, 1.0f, 1.2f);
        }
    }
}

void PianoRollView::paintZoomLabel (juce::Graphics& g, const Layout& layout)
{
    const double zoom = processor.viewZoom;
    // The negated test also hides the label for a NaN zoom. Clearing the bounds makes mouseDown
    // ignore that area.
    if (! (zoom > 1.01))
    {
        zoomLabelBounds = {};
        return;
    }
    const auto& r = layout.lanes;
    const float h = std::min (r.getHeight(), 13.0f);
    const float w = std::min (r.getWidth(), 130.0f);
    // The label is anchored to the bottom-right of the lane area, up to 130 by 13 px.
    zoomLabelBounds = { r.getRight() - w, r.getBottom() - h, w, h };
    g.setColour (juce::Colour (Palette::accent).withAlpha ((juce::uint8) 153));
    g.setFont (getDisplayFont (10.0f));
    // One decimal place, so a zoom of 2.5 reads "2.5x  (click to fit)".
    g.drawText (juce::String (zoom, 1) + "x  (click to fit)", zoomLabelBounds, juce::Justification::centredRight, true);
}

/*
 * Draws the analysed loop as a waveform with a beat grid, hit markers, a moving playhead and
 * overlays, and turns mouse input into hit selection, right-click reports, empty-space clicks,
 * panning and zooming. Zoom and offset live on the processor, and all geometry goes through
 * getMapping, so any view that reads the same two values agrees with this one. The grid, waveform
 * and markers are drawn into a layer keyed by a hash of the document and the window, and
 * everything else is drawn over it on each paint. mouseDown arms a pan, mouseDrag moves it, and
 * mouseUp turns it into an empty-space click when nothing moved. timerCallback compares a ViewKey
 * on each tick and repaints either the whole view or only the playhead's strips.
 */
#include "editor/WaveformView.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const juce::Colour orange (0xffffaa00);
const juce::Colour playheadGreen (0xff5cff8a);
} // namespace

void drawAnalysingOverlay (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (Palette::nearBlack).withAlpha ((juce::uint8) 115));
    g.fillRect (area);
    const double ms = juce::Time::getMillisecondCounterHiRes();
    // The label's alpha pulses between 0.55 and 1.0 following |sin| of the time. The fmod keeps
    // the sine's argument small as the millisecond counter grows.
    const double a = std::abs (std::sin (std::fmod (ms / 700.0, juce::MathConstants<double>::twoPi))) * 0.45 + 0.55;
    g.setColour (orange.withAlpha ((juce::uint8) juce::roundToInt (a * 255.0)));
    g.setFont (getBoldFont (18.0f));
    g.drawText ("ANALYZING...", area, juce::Justification::centred, false);
}

WaveformView::WaveformView (DuvaKAudioProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setTooltip ("Click empty space to add a hit here; click a marker to select it; right-click a marker to delete it. "
                "Drag an audio file here to load a loop. Scroll to pan, Ctrl/Cmd+scroll to zoom, drag empty space to "
                "pan.");
}

WaveformView::~WaveformView() = default;

//==============================================================================
juce::Rectangle<float> WaveformView::getContentBounds() const noexcept
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // The content runs from contentLeft to width - inset: the outer width minus both insets, plus
    // the left inset back, minus contentLeft. Each step is floored at 0 for a component smaller
    // than its margins.
    const float cw = std::max (0.0f, std::max (0.0f, w - 2.0f * inset) + (float) inset - (float) contentLeft);
    const float ch = std::max (0.0f, h - 2.0f * inset);
    return { (float) contentLeft, (float) inset, cw, ch };
}

TimeWindow::Mapping WaveformView::getMapping() const noexcept
{
    TimeWindow::Mapping m;
    m.contentX = contentLeft;
    // Every field is read fresh on each call, so a change to the processor's zoom or offset shows
    // at the next conversion.
    m.contentWidth = getContentBounds().getWidth();
    m.loopLength = processor.result.getLoopLengthSeconds();
    m.zoom = processor.viewZoom;
    m.offset = processor.viewOffset;
    return m;
}

double WaveformView::getVisibleDuration() const noexcept
{
    return getMapping().visibleDuration();
}

int WaveformView::timeToX (double seconds) const noexcept
{
    const double x = getMapping().timeToX (seconds);
    // A hit far outside the window would overflow an int; it is drawn off-screen anyway.
    return (int) std::round (std::clamp (x, -1.0e6, 1.0e6));
}

double WaveformView::xToTime (double x) const noexcept
{
    return getMapping().xToTime (x);
}

TimeWindow::ViewKey WaveformView::currentKey() const
{
    TimeWindow::ViewKey k;
    k.hitCount = (int) processor.result.hits.size();
    // The audio hash is recomputed on every tick but reads only a bounded number of samples.
    k.audioHash = TimeWindow::hashAudioForRepaint (processor.result.analysisAudio);
    k.division = processor.quantize.division;
    k.bpm = processor.result.bpm;
    k.loopLength = processor.result.getLoopLengthSeconds();
    k.zoom = processor.viewZoom;
    k.offset = processor.viewOffset;
    return k;
}

double WaveformView::getPlayheadSeconds() const
{
    const bool original = processor.previewOriginal.load (std::memory_order_relaxed) != 0;
    const float position = processor.playPosition.load (std::memory_order_relaxed);
    double beats = 0.0, bpm = 0.0;
    // Without a loaded preview set, beats and bpm stay 0, and playheadSeconds falls back to the
    // fraction of the loaded loop.
    if (! original)
        if (const auto set = processor.previewSet.load())
        {
            beats = set->loopBeats;
            bpm = set->bpm;
        }
    return TimeWindow::playheadSeconds (original, position, processor.result.getLoopLengthSeconds(), beats, bpm);
}

std::optional<int> WaveformView::currentPlayheadX() const
{
    if (! processor.playing.load() || processor.result.analysisAudio.empty())
        return std::nullopt;
    const auto content = getContentBounds();
    if (content.getWidth() <= 0.0f || content.getHeight() <= 0.0f)
        return std::nullopt;
    const int x = timeToX (getPlayheadSeconds());
    // A column within playheadReach outside either edge is still returned, because part of the
    // marker's triangle shows there.
    if (x < -TimeWindow::playheadReach || x > getWidth() + TimeWindow::playheadReach)
        return std::nullopt;
    return x;
}

//==============================================================================
void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    // Both pan flags reset on every press, so a press that selects a hit cannot later turn into a
    // pan or an empty-space click.
    panArmed = false;
    panMoved = false;

    // The zoom label is tested first, so a click on it resets to fit even over a marker. Its
    // bounds are whatever the last paint left.
    if (zoomLabelBounds.contains (e.position))
    {
        processor.viewZoom = 1.0;
        processor.viewOffset = 0.0;
        repaint();
        return;
    }

    const auto& hits = processor.result.hits;
    const auto m = getMapping();
    // Markers are picked at the same rounded, clamped x that timeToX draws them at, within
    // pickRadius pixels, and every hit is eligible.
    const int index = TimeWindow::findNearestHit (hits, (double) e.x, pickRadius, nullptr, [&] (const Hit& h) {
        return (double) std::round (std::clamp (m.timeToX (h.time), -1.0e6, 1.0e6));
    });
    if (index >= 0)
    {
        const int id = hits[(size_t) index].id;
        // A right-click on a marker only reports its id and leaves the selection unchanged.
        if (e.mods.isRightButtonDown())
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

    // A right-click on empty space does nothing and arms no pan.
    if (e.mods.isRightButtonDown())
        return;
    panArmed = true;
    panStartX = e.x;
    // The offset at the press is kept so that mouseDrag can work from the total movement since the
    // press.
    panStartOffset = processor.viewOffset;
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    // mouseWasDraggedSinceMouseDown ignores movement below the framework's small drag threshold,
    // so a slightly shaky press still ends as a click in mouseUp.
    if (! panArmed || ! e.mouseWasDraggedSinceMouseDown())
        return;
    panMoved = true;
    processor.viewOffset = TimeWindow::panOffset (getMapping(), panStartOffset, (double) (e.x - panStartX));
    repaint();
}

void WaveformView::mouseUp (const juce::MouseEvent& e)
{
    // A click is a press on empty space that never became a pan. Its time is clamped to the loop
    // before the callback receives it.
    const bool click = panArmed && ! panMoved;
    panArmed = false;
    panMoved = false;
    if (click && onEmptyClick)
        onEmptyClick (TimeWindow::clickTime (getMapping(), (double) e.x));
}

void WaveformView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Either Ctrl or Command zooms, so the usual modifier works on both kinds of keyboard.
    const bool zoomModifier = e.mods.isCtrlDown() || e.mods.isCommandDown();
    const auto r = TimeWindow::applyWheel (getMapping(), (double) e.x, wheel.deltaX, wheel.deltaY, zoomModifier);
    processor.viewZoom = r.zoom;
    processor.viewOffset = r.offset;
    repaint();
}

void WaveformView::timerCallback()
{
    // The list is cleared on each tick so that it holds only the areas this tick's partial repaint
    // asks for. A full repaint leaves it empty.
    lastPlayheadRepaint.clear();
    const auto key = currentKey();
    const auto playheadX = currentPlayheadX();
    // Only a running analysis counts as moving here, so analysis repaints the whole view on every
    // tick. Playback alone takes the span path below.
    if (TimeWindow::needsRepaint (lastKey, key, processor.analysing.load()))
    {
        lastKey = key;
        // The column that the full repaint will draw the playhead at is recorded, so the next tick
        // erases from the right place.
        shownPlayheadX = playheadX;
        repaint();
        return;
    }
    // Only the playhead moves: the strips it leaves and enters are repainted, over the kept
    // picture of everything else. A playhead that stopped has its strip repainted once, so it
    // does not linger until something else repaints.
    const auto content = getContentBounds().getSmallestIntegerContainer();
    for (const auto& span : TimeWindow::playheadRepaintSpans (shownPlayheadX, playheadX))
    {
        // Each span becomes a rectangle over the full content height, at the pixel columns that
        // playheadRepaintSpans returned.
        const juce::Rectangle<int> area (span.start, content.getY(), span.end - span.start, content.getHeight());
        lastPlayheadRepaint.push_back (area);
        repaint (area);
    }
    shownPlayheadX = playheadX;
}

//==============================================================================
void WaveformView::paint (juce::Graphics& g)
{
    screen.draw (g, getLocalBounds(), 0, [this] (juce::Graphics& ig) {
        drawScreen (ig, getLocalBounds().toFloat(), 4.0f);
    });

    const auto content = getContentBounds();
    if (content.getWidth() <= 0.0f || content.getHeight() <= 0.0f)
        return;

    if (processor.result.analysisAudio.empty())
    {
        // Nothing to click on: a stale label rectangle would swallow the click that adds a hit.
        zoomLabelBounds = {};
        g.setColour (juce::Colour (Palette::cream).withAlpha (0.35f));
        g.setFont (getBodyFont (13.0f));
        g.drawText ("Drop a loop here, or use Load Loop", content, juce::Justification::centred, true);
        if (processor.analysing.load())
            drawAnalysingOverlay (g, content);
        return;
    }

    const bool analysing = processor.analysing.load();
    // The grid, the waveform and the markers change with the document and the time window,
    // not while the playhead moves: kept as a picture that playback repaints only copy.
    const auto key = currentKey();
    std::uint64_t layerKey = TimeWindow::hashHits (processor.result.hits);
    // Each value's bit pattern is folded into the hits' hash with the FNV-1a prime. selectedHitId
    // is included because markers draw the selection. The buffer's size and address are included
    // so that a new buffer forces a redraw even when its sampled hash matches the old one.
    for (const double v : { (double) key.audioHash, (double) key.division, key.bpm, key.loopLength, key.zoom,
                            key.offset, (double) selectedHitId, (double) processor.result.analysisAudio.size(),
                            (double) reinterpret_cast<std::uintptr_t> (processor.result.analysisAudio.data()) })
    {
        std::uint64_t b = 0;
        std::memcpy (&b, &v, sizeof b);
        layerKey = (layerKey ^ b) * 1099511628211ull;
    }
    layer.draw (g, getLocalBounds(), layerKey, [this, content] (juce::Graphics& ig) {
        paintGrid (ig, content);
        paintWave (ig, content);
        paintMarkers (ig, content);
    });
    // The playhead is drawn at the column timerCallback last recorded, not at a freshly computed
    // one, so the partial repaint covers exactly where it appears.
    if (shownPlayheadX.has_value() && processor.playing.load())
        paintPlayhead (g, content, *shownPlayheadX);
    // The zoom label and the overlays are drawn outside the layer, so changes to them never enter
    // layerKey.
    paintZoomLabel (g, content);
    if (dropHover)
        paintDropOverlay (g);
    if (analysing)
        drawAnalysingOverlay (g, content);
}

void WaveformView::paintGrid (juce::Graphics& g, const juce::Rectangle<float>& content)
{
    const auto m = getMapping();
    const juce::Colour cream (Palette::cream);
    const float top = content.getY();
    const float height = content.getHeight();
    TimeWindow::forEachGridLine (m, processor.result.bpm, processor.quantize.division,
                                 [&] (double t, TimeWindow::GridLevel level) {
                                     // Alpha rises from step to beat to bar. Bars arrive last from
                                     // forEachGridLine, so they are painted on top.
                                     const float alpha = level == TimeWindow::GridLevel::step   ? 0.05f
                                                         : level == TimeWindow::GridLevel::beat ? 0.11f
                                                                                                : 0.2f;
                                     g.setColour (cream.withAlpha (alpha));
                                     g.fillRect ((float) timeToX (t), top, 1.0f, height);
                                 });
}

void WaveformView::paintWave (juce::Graphics& g, const juce::Rectangle<float>& content)
{
    const auto& audio = processor.result.analysisAudio;
    // The block table is rebuilt only when the buffer or its hash changes.
    peaks.update (audio, TimeWindow::hashAudioForRepaint (audio));
    const auto m = getMapping();
    const double vd = m.visibleDuration();
    const double L = std::max (0.001, m.loopLength);
    const auto n = (std::int64_t) audio.size();
    // One column per device pixel, so a zoomed window draws as finely as it is shown.
    float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    scale = std::isfinite (scale) ? std::clamp (scale, 1.0f, 4.0f) : 1.0f;
    // On a 2x display, content 400 px wide gets 800 columns of half a pixel each. The scale is
    // limited to 1..4, and a scale that is not finite reads as 1.
    const int count = (int) (content.getWidth() * scale);
    const float columnWidth = content.getWidth() / (float) std::max (1, count);
    // yc is the content's vertical centre, since the content's top sits at inset. A puts full
    // scale at 48% of the height on either side.
    const float yc = content.getHeight() * 0.5f + (float) inset;
    const float A = content.getHeight() * 0.48f;

    // The body spans each column's extremes, the outline joins the tops of neighbouring
    // columns. Both are column-wide rectangles, which the renderer fills far faster than it
    // strokes a path of a thousand segments.
    // At one device pixel per unit the columns are whole pixels: integer rectangles, which the
    // renderer fills without building an edge table.
    const bool wholePixels = scale == 1.0f;
    juce::RectangleList<float> body, outline;
    juce::RectangleList<int> bodyPixels, outlinePixels;
    if (wholePixels)
    {
        bodyPixels.ensureStorageAllocated (count);
        outlinePixels.ensureStorageAllocated (count);
    }
    else
    {
        body.ensureStorageAllocated (count);
        outline.ensureStorageAllocated (count);
    }
    float previousTop = yc;
    for (int i = 0; i < count; ++i)
    {
        // Each column's time span is turned into a sample range by its fraction of the loop. With
        // a 2 s window at offset 1, 800 columns, a 4 s loop and 176400 samples, column 0 covers
        // positions 44100 to 44210.25 and reads samples 44100 to 44211.
        const double t0 = (i * vd / count + m.offset) / L * (double) n;
        const double t1 = ((i + 1) * vd / count + m.offset) / L * (double) n;
        const auto s = (std::int64_t) std::clamp (t0, 0.0, (double) (n - 1));
        auto e = (std::int64_t) std::min (t1, (double) n) + 1;
        // The range always holds at least one sample, so a column narrower than a sample still
        // draws, and columns past the end read the last sample.
        e = std::max (std::min (e, n), s + 1);

        auto [lo, hi] = peaks.range (audio, s, e);
        // Decoded audio is checked on load, but a sample past full scale must not throw the
        // coordinates into the float range's far corners.
        lo = std::max (lo, -4.0f);
        hi = std::min (hi, 4.0f);

        const float x = (float) contentLeft + (float) i * columnWidth;
        const float top = yc - hi * A;
        const float bottom = yc - lo * A;
        // The outline bar runs from the previous column's top to this column's top, which joins
        // neighbouring columns. The first column has no neighbour and draws a bar of minimum
        // height.
        const float from = i == 0 ? top : previousTop;
        if (wholePixels)
        {
            const int px = contentLeft + i;
            // The top rounds down and the bottom up, so the body never falls short of the peaks,
            // and it is at least one pixel tall.
            const int bodyTop = (int) std::floor (top), bodyBottom = (int) std::ceil (bottom);
            bodyPixels.addWithoutMerging ({ px, bodyTop, 1, std::max (1, bodyBottom - bodyTop) });
            const int lineTop = (int) std::floor (std::min (from, top)), lineBottom = (int) std::ceil (std::max (from, top));
            outlinePixels.addWithoutMerging ({ px, lineTop, 1, std::max (1, lineBottom - lineTop) });
        }
        else
        {
            body.addWithoutMerging ({ x, top, columnWidth, std::max (1.0f, bottom - top) });
            outline.addWithoutMerging ({ x, std::min (from, top) - 0.5f, columnWidth, std::abs (top - from) + 1.0f });
        }
        previousTop = top;
    }

    const juce::Colour accent (Palette::accent);
    g.setColour (accent.withAlpha ((juce::uint8) 76));
    if (wholePixels)
        g.fillRectList (bodyPixels);
    else
        g.fillRectList (body);
    g.setColour (accent.withAlpha ((juce::uint8) 191));
    if (wholePixels)
        g.fillRectList (outlinePixels);
    else
        g.fillRectList (outline);
    // This draws the zero line, truncated to a whole pixel row, in the outline colour.
    g.fillRect ((float) contentLeft, (float) (int) yc, content.getWidth(), 1.0f);
}

void WaveformView::paintMarkers (juce::Graphics& g, const juce::Rectangle<float>& content)
{
    const float top = content.getY();
    const float bottom = content.getBottom();
    for (const auto& hit : processor.result.hits)
    {
        const float x = (float) timeToX (hit.time);
        // Markers more than 10 px outside the component are skipped; the clamp in timeToX keeps
        // far-away hits finite.
        if (x < -10.0f || x > (float) getWidth() + 10.0f)
            continue;
        const juce::Colour c (getInstInfo (clampInst (hit.effectiveInst())).colour);
        const bool selected = hit.id == selectedHitId;
        // A flagged hit is drawn as a faint dashed line, thicker when selected; any other hit gets
        // a solid line.
        if (hit.flagged)
        {
            const float dashes[] = { 3.0f, 3.0f };
            juce::Path line, dashed;
            line.startNewSubPath (x, top);
            line.lineTo (x, bottom);
            juce::PathStrokeType (selected ? 2.2f : 1.2f).createDashedStroke (dashed, line, dashes, 2);
            g.setColour (c.withAlpha (0.35f));
            g.fillPath (dashed);
        }
        else
        {
            g.setColour (c.withAlpha (0.85f));
            g.fillRect (x, top, 1.0f, content.getHeight());
        }
        if (selected)
        {
            // The selected marker gets a short cream tick at the top.
            g.setColour (juce::Colour (Palette::cream).withAlpha ((juce::uint8) 230));
            g.fillRect (x, top, 1.0f, 6.0f);
        }
        // The dot's alpha follows the confidence, with 0.25 as the floor. The dot is filled above
        // 0.5 and outlined otherwise, and a NaN or infinite confidence counts as 0.
        const float conf = std::isfinite (hit.confidence) ? hit.confidence : 0.0f;
        g.setColour (c.withAlpha (std::clamp (conf, 0.25f, 1.0f)));
        const juce::Rectangle<float> dot (x - 3.0f, top + 1.0f, 6.0f, 6.0f);
        if (conf > 0.5f)
            g.fillEllipse (dot);
        else
            g.drawEllipse (dot, 1.0f);
    }
}

void WaveformView::paintPlayhead (juce::Graphics& g, const juce::Rectangle<float>& content, int column)
{
    const float x = (float) column;
    const float top = content.getY();
    g.setColour (playheadGreen.withAlpha ((juce::uint8) 230));
    g.fillRect (x, top, 1.0f, content.getHeight());
    juce::Path tri;
    // The triangle spans 4 px either side of the column, inside playheadReach, so the repaint
    // strips cover all of it.
    tri.addTriangle (x - 4.0f, top, x + 4.0f, top, x, top + 6.0f);
    g.fillPath (tri);
}

void WaveformView::paintZoomLabel (juce::Graphics& g, const juce::Rectangle<float>& content)
{
    const double zoom = processor.viewZoom;
    // Writing the test as ! (zoom > 1.01) means a NaN zoom also hides the label. Clearing the
    // bounds keeps mouseDown from resetting the zoom through a label that is not shown.
    if (! (zoom > 1.01))
    {
        zoomLabelBounds = {};
        return;
    }
    const float h = std::min (content.getHeight(), 13.0f);
    const float w = std::min (content.getWidth(), 130.0f);
    // The label sits in the bottom-right corner, at most 130 by 13 px and never larger than the
    // content.
    zoomLabelBounds = { content.getRight() - w, content.getBottom() - h, w, h };
    g.setColour (juce::Colour (Palette::accent).withAlpha ((juce::uint8) 153));
    g.setFont (getDisplayFont (10.0f));
    g.drawText (juce::String (zoom, 1) + "x  (click to fit)", zoomLabelBounds, juce::Justification::centredRight, true);
}

void WaveformView::paintDropOverlay (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Colour accent (Palette::accent);
    g.setColour (accent.withAlpha ((juce::uint8) 31));
    g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 4.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 204));
    g.drawRoundedRectangle (1.5f, 1.5f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), 4.0f, 2.5f);
    // The text lies over the waveform, drawn in the same accent: a dark plate behind it keeps it
    // readable over any loop.
    g.setColour (juce::Colour (Palette::nearBlack).withAlpha ((juce::uint8) 230));
    // The plate is measured with the same font as the text drawn over it, so the two line up.
    g.fillRoundedRectangle (getDropLabelPlate (getLocalBounds()), 4.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 204));
    g.setFont (dropLabelFont());
    g.drawText (dropLabelText, getLocalBounds(), juce::Justification::centred, false);
}

juce::Font WaveformView::dropLabelFont()
{
    return getBoldFont (14.0f);
}

juce::Rectangle<float> WaveformView::getDropLabelPlate (juce::Rectangle<int> bounds)
{
    const auto font = dropLabelFont();
    const float w = font.getStringWidthFloat (dropLabelText) + 24.0f;
    const float h = font.getHeight() + 10.0f;
    // The plate is the text width plus 24 by the font height plus 10, centred, then cut to the
    // bounds inset by 3 so it stays inside the outlined border.
    return bounds.toFloat().withSizeKeepingCentre (w, h).getIntersection (bounds.toFloat().reduced (3.0f));
}

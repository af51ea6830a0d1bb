#include "editor/ZoomableEditor.h"

#include <cmath>

namespace
{
// The display the editor is on; before it shows, the one under the mouse, where a new window
// usually opens.
std::optional<juce::Rectangle<int>> userAreaOfDisplayOf (const juce::Component& editor)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    if (editor.isShowing())
        display = displays.getDisplayForRect (editor.getScreenBounds());
    if (display == nullptr)
        display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return std::nullopt;
    return display->userArea;
}
} // namespace

//==============================================================================
int ZoomMath::fitZoomToUserArea (juce::Rectangle<int> userArea, int baseW, int baseH, int marginW, int marginH)
{
    if (userArea.getWidth() <= 0 || userArea.getHeight() <= 0 || baseW <= 0 || baseH <= 0)
        return -1;
    const double s = std::min ((double) (userArea.getHeight() - marginH) / (double) baseH,
                               (double) (userArea.getWidth() - marginW) / (double) baseW);
    const double steps = std::floor (s * 20.0);
    // A huge or negative fit is clamped before it becomes an int.
    const int percent = (int) juce::jlimit (0.0, 1000.0, steps) * 5;
    return juce::jlimit (ZoomableEditor::minPercent, ZoomableEditor::maxPercent, percent);
}

int ZoomMath::chooseOpeningZoom (int savedPercent, int defaultPercent,
                                 const std::function<int (int, int)>& fitWithMargins)
{
    int zoom, fit;
    if (savedPercent > 0)
    {
        fit = fitWithMargins (0, 40);
        zoom = juce::jlimit (ZoomableEditor::minPercent, ZoomableEditor::maxPercent, savedPercent);
    }
    else
    {
        fit = fitWithMargins (260, 110);
        zoom = defaultPercent;
    }
    if (fit > 0 && fit < zoom)
        zoom = fit;
    return zoom;
}

float ZoomMath::scaleForWindow (int width, int height, int baseW, int baseH)
{
    const float sx = (float) width / (float) baseW;
    const float sy = (float) height / (float) baseH;
    if (std::abs (sx - sy) * (float) std::max (baseW, baseH) <= 1.0f)
        return std::max (sx, sy);
    return std::min (sx, sy);
}

juce::Point<int> ZoomMath::windowSizeForPercent (int percent, int baseW, int baseH)
{
    const int p = juce::jlimit (ZoomableEditor::minPercent, ZoomableEditor::maxPercent, percent);
    return { p * baseW / 100, p * baseH / 100 };
}

int ZoomMath::largestFittingPercent (int requested, std::optional<juce::Rectangle<int>> userArea,
                                     juce::Point<int> frame, int baseW, int baseH)
{
    const int percent = juce::jlimit (ZoomableEditor::minPercent, ZoomableEditor::maxPercent, requested);
    if (! userArea.has_value())
        return percent;
    const int fit = fitZoomToUserArea (*userArea, baseW, baseH, std::max (0, frame.x), std::max (0, frame.y));
    return fit > 0 ? std::min (percent, fit) : percent;
}

juce::Point<int> ZoomMath::positionWithinUserArea (juce::Rectangle<int> window, juce::Rectangle<int> userArea)
{
    if (userArea.isEmpty())
        return window.getPosition();
    // Right and bottom first, then left and top: a window larger than the area keeps its
    // title bar and its top-left controls on screen.
    const int x = std::max (userArea.getX(), std::min (window.getX(), userArea.getRight() - window.getWidth()));
    const int y = std::max (userArea.getY(), std::min (window.getY(), userArea.getBottom() - window.getHeight()));
    return { x, y };
}

//==============================================================================
ZoomableEditor::ZoomableEditor (juce::AudioProcessor& processor, std::unique_ptr<Content> contentToShow,
                                juce::Colour background, UserAreaSource userArea)
    : juce::AudioProcessorEditor (processor),
      content (std::move (contentToShow)),
      backgroundColour (background),
      userAreaSource (userArea ? std::move (userArea) : UserAreaSource ([this] { return userAreaOfDisplayOf (*this); })),
      movesTopLevelWindow (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
    jassert (content != nullptr);
    baseWidth = std::max (1, content->getWidth());
    baseHeight = std::max (1, content->getHeight());

    setOpaque (true);
    addAndMakeVisible (*content);
    // The content is a large picture of gradients and textures that rarely changes as a
    // whole: keep it rendered at the window's pixel scale, so a repaint of one view redraws
    // only that view's area and a full repaint of an unchanged window is one image copy.
    content->setBufferedToImage (true);

    // The opening size is set before the limits: setting limits on a window without a size
    // would first squeeze it to the minimum and report a zoom the user never saw.
    const int defaultPercent = content->getDefaultZoomPercent();
    const int savedPercent = content->getSavedZoomPercent();
    const auto opening = ZoomMath::windowSizeForPercent (
        ZoomMath::chooseOpeningZoom (savedPercent, defaultPercent, [this] (int marginW, int marginH) {
            return fitZoomToDisplay (baseWidth, baseHeight, marginW, marginH);
        }),
        baseWidth, baseHeight);
    setSize (opening.x, opening.y);

    setResizable (true, false);
    setResizeLimits (baseWidth * minPercent / 100, baseHeight * minPercent / 100, 2 * baseWidth, 2 * baseHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);

    constructed = true;

    // The opening size could only guess the frame of a window not yet shown: look again once it
    // shows (a few seconds at most, then never again).
    if (movesTopLevelWindow)
    {
        showingChecksLeft = 50;
        startTimer (100);
    }
}

ZoomableEditor::~ZoomableEditor()
{
    stopTimer();
    content.reset();
}

void ZoomableEditor::setZoomPercent (int percent)
{
    const int fitting = ZoomMath::largestFittingPercent (percent, userAreaSource(), getWindowFrameSize(), baseWidth,
                                                         baseHeight);
    const auto size = ZoomMath::windowSizeForPercent (fitting, baseWidth, baseHeight);
    const bool sameSize = size == juce::Point<int> (getWidth(), getHeight());
    setSize (size.x, size.y);
    // A request that did not fit may leave the size as it was, so no resize reports it: the
    // content still shows the request and is told what it got.
    if (sameSize && fitting != juce::jlimit (minPercent, maxPercent, percent) && content != nullptr && lastPercent > 0)
        content->zoomChanged (lastPercent, constructed);
    keepTopLevelWindowOnScreen();
}

juce::Point<int> ZoomableEditor::getWindowFrameSize() const
{
    juce::Point<int> frame;
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        frame = { std::max (0, top->getWidth() - getWidth()), std::max (0, top->getHeight() - getHeight()) };
    if (auto* peer = getPeer())
        if (const auto border = peer->getFrameSizeIfPresent())
            frame += { border->getLeftAndRight(), border->getTopAndBottom() };
    return { frame.x, std::max (frame.y, assumedTitleBarHeight) };
}

void ZoomableEditor::keepTopLevelWindowOnScreen()
{
    if (! movesTopLevelWindow)
        return;
    auto* top = getTopLevelComponent();
    const auto area = userAreaSource();
    if (top == nullptr || top == this || ! top->isOnDesktop() || ! area.has_value())
        return;

    auto bounds = top->getBounds();
    juce::BorderSize<int> border;
    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            border = *frame;
    const auto framed = border.addedTo (bounds);
    const auto position = ZoomMath::positionWithinUserArea (framed, *area);
    if (position != framed.getPosition())
        top->setTopLeftPosition (position + juce::Point<int> (border.getLeft(), border.getTop()));
}

void ZoomableEditor::fitShownWindowToScreen()
{
    if (lastPercent > 0)
        setZoomPercent (lastPercent); // the real frame may leave less room than the guess did
    else
        keepTopLevelWindowOnScreen();
}

void ZoomableEditor::timerCallback()
{
    if (isShowing())
    {
        stopTimer();
        fitShownWindowToScreen();
    }
    else if (--showingChecksLeft <= 0)
    {
        stopTimer();
    }
}

int ZoomableEditor::fitZoomToDisplay (int baseW, int baseH, int marginW, int marginH) const
{
    const auto area = userAreaSource();
    if (! area.has_value())
        return -1;
    return ZoomMath::fitZoomToUserArea (*area, baseW, baseH, marginW, marginH);
}

void ZoomableEditor::paint (juce::Graphics& g)
{
    // An opaque content hides what lies under it: only the margins a window off the aspect
    // ratio leaves need the background.
    if (content != nullptr && content->isOpaque())
        g.excludeClipRegion (content->getBoundsInParent());
    g.fillAll (backgroundColour);
}

void ZoomableEditor::resized()
{
    if (content == nullptr)
        return;
    const float scale = ZoomMath::scaleForWindow (getWidth(), getHeight(), baseWidth, baseHeight);
    if (! (scale > 0.0f))
        return;

    content->setBounds (0, 0, baseWidth, baseHeight);
    content->setTransform (juce::AffineTransform::scale (scale));

    // A size outside the zoom limits is none the user chose (a host shrinks a window it is
    // taking down to a pixel, seen on Linux hosts): it is laid out, but neither shown nor stored.
    const int percent = juce::roundToInt (scale * 100.0f);
    if (percent < minPercent || percent > maxPercent)
        return;
    if (percent != lastPercent)
    {
        lastPercent = percent;
        content->zoomChanged (percent, constructed);
    }
}

//==============================================================================
const std::vector<int>& getUiScaleOptions()
{
    static const std::vector<int> options { 50, 60, 70, 75, 80, 90, 100, 110, 125, 150, 175, 200 };
    return options;
}

void fillUiScaleCombo (juce::ComboBox& combo)
{
    combo.clear (juce::dontSendNotification);
    const auto& options = getUiScaleOptions();
    for (size_t i = 0; i < options.size(); ++i)
        combo.addItem (juce::String (options[i]) + "%", (int) i + 1);
}

#include "editor/ZoomableEditor.h"

#include <cmath>

namespace
{
std::optional<juce::Rectangle<int>> userAreaOfCurrentDisplay()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());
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

//==============================================================================
ZoomableEditor::ZoomableEditor (juce::AudioProcessor& processor, std::unique_ptr<Content> contentToShow,
                                juce::Colour background, UserAreaSource userArea)
    : juce::AudioProcessorEditor (processor),
      content (std::move (contentToShow)),
      backgroundColour (background),
      userAreaSource (userArea ? std::move (userArea) : UserAreaSource (userAreaOfCurrentDisplay))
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
    setZoomPercent (ZoomMath::chooseOpeningZoom (savedPercent, defaultPercent, [this] (int marginW, int marginH) {
        return fitZoomToDisplay (baseWidth, baseHeight, marginW, marginH);
    }));

    setResizable (true, false);
    setResizeLimits (baseWidth * minPercent / 100, baseHeight * minPercent / 100, 2 * baseWidth, 2 * baseHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);

    constructed = true;
}

ZoomableEditor::~ZoomableEditor()
{
    content.reset();
}

void ZoomableEditor::setZoomPercent (int percent)
{
    const auto size = ZoomMath::windowSizeForPercent (percent, baseWidth, baseHeight);
    setSize (size.x, size.y);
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

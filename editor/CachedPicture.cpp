/*
 * Renders the caller's paint into an image at the context's pixel scale. The image is reused until
 * the area, scale or key differs, or until invalidate clears it; each call then draws the image
 * scaled back down onto the area.
 */
#include "editor/CachedPicture.h"

#include <cmath>

void CachedPicture::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                          const std::function<void (juce::Graphics&)>& paint)
{
    if (area.isEmpty())
        return;
    float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A zero, negative, NaN or infinite scale from the context falls back to 1.
    if (! (scale > 0.0f) || ! std::isfinite (scale))
        scale = 1.0f;
    scale = juce::jlimit (0.25f, 4.0f, scale);

    if (! image.isValid() || area != lastArea || scale != lastScale || key != lastKey)
    {
        // A 100 x 50 area at scale 2 makes a 200 x 100 image; each side is at least 1 pixel.
        image = juce::Image (format, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                             juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)), true,
                             juce::SoftwareImageType());
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paint (ig);
        lastArea = area;
        lastScale = scale;
        lastKey = key;
    }

    // At the pixel scale the image maps one to one onto the device, which the renderer copies
    // without resampling.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated ((float) area.getX(), (float) area.getY()));
}

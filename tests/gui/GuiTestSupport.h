#pragma once

// Helpers of the editor tests: paint into images, probe pixels, hash pictures.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace guitest
{
// A transparent ARGB image of the size, painted by the function.
inline juce::Image paintToImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                                 juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    paint (g);
    return image;
}

// The component painted with its children at its own size (times scale), as the screen shows it.
inline juce::Image paintComponent (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Pixels of the area whose alpha is above the threshold (ink on a transparent image).
inline int countInk (const juce::Image& image, juce::Rectangle<int> area = {}, int alphaAbove = 0)
{
    if (area.isEmpty())
        area = image.getBounds();
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > alphaAbove)
                ++n;
    return n;
}

// Pixels of the area that differ from the colour by more than the tolerance in any channel.
inline int countDiffering (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {},
                           int tolerance = 2)
{
    if (area.isEmpty())
        area = image.getBounds();
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            if (std::abs (c.getRed() - colour.getRed()) > tolerance
                || std::abs (c.getGreen() - colour.getGreen()) > tolerance
                || std::abs (c.getBlue() - colour.getBlue()) > tolerance
                || std::abs (c.getAlpha() - colour.getAlpha()) > tolerance)
                ++n;
        }
    return n;
}

// FNV-1a over the premultiplied pixels, row by row: equal pictures give equal hashes.
inline std::uint64_t hashPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h] (std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            mix (c.getAlpha()), mix (c.getRed()), mix (c.getGreen()), mix (c.getBlue());
        }
    return h;
}

inline juce::Colour pixelAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace guitest

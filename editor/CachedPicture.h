#pragma once

// A picture that changes rarely (a panel's face, a texture laid over the window, the lanes of
// a view) kept as an image at the device's pixel scale, so a repaint is one image copy instead
// of gradients and resampling over the whole area. It is drawn again only when its size, the
// pixel scale or the caller's key changes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class CachedPicture
{
public:
    // An opaque picture (one that covers every pixel of its area) is kept without an alpha
    // channel, so drawing it is a plain copy.
    explicit CachedPicture (bool opaque = false) : format (opaque ? juce::Image::RGB : juce::Image::ARGB) {}

    // Draws the picture over area (in the caller's coordinates); paint draws it with area's
    // top-left at the origin whenever it must be rendered again.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paint);
    void invalidate() noexcept { image = {}; }

private:
    juce::Image::PixelFormat format;
    juce::Image image;
    juce::Rectangle<int> lastArea;
    float lastScale = 0.0f;
    std::uint64_t lastKey = 0;
};

#pragma once

// The product's logo, a 600 x 400 RGBA image embedded in the plug-in and decoded once per
// process. Invalid when the embedded file cannot be decoded; callers then skip drawing it.

#include <juce_gui_basics/juce_gui_basics.h>

juce::Image getLogoImage();

// The process-wide decoded logo, created by the first request, deleted at shutdown and
// rebuilt by a request after that.
class LogoImages : public juce::DeletedAtShutdown
{
public:
    LogoImages();
    ~LogoImages() override;

    juce::Image logo;

    JUCE_DECLARE_SINGLETON (LogoImages, false)
    JUCE_DECLARE_NON_COPYABLE (LogoImages)
};

/*
 * Decodes the embedded logo file once into a shared image; when the resource or its decoding
 * fails, callers get an invalid image.
 */
#include "editor/LogoImage.h"

#include "resources/EmbeddedResources.h"

JUCE_IMPLEMENT_SINGLETON (LogoImages)

LogoImages::LogoImages()
{
    const auto file = getEmbeddedResource (EmbeddedResourceIds::logo);
    if (file.isValid())
        logo = juce::ImageCache::getFromMemory (file.data, file.size);
}

LogoImages::~LogoImages()
{
    clearSingletonInstance();
    logo = {};
}

juce::Image getLogoImage()
{
    if (auto* images = LogoImages::getInstance())
        return images->logo;
    return {};
}

/*
 * Loads the embedded font files into typefaces once, inside a JUCE singleton, and builds fonts
 * from them through member pointers. When a face failed to load, or no singleton is available, the
 * requested height is given in JUCE's default face.
 */
#include "editor/EditorFonts.h"

#include "resources/EmbeddedResources.h"

namespace
{
juce::Typeface::Ptr loadTypeface (const char* identifier)
{
    const auto file = getEmbeddedResource (identifier);
    // An unknown identifier or a missing resource gives a null typeface instead of calling
    // createSystemTypefaceFor.
    if (! file.isValid())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
}

// The singleton returns null only while its own constructor asks for it, which none does.
juce::Font fontFrom (juce::Typeface::Ptr EmbeddedTypefaces::*face, float height)
{
    juce::Typeface::Ptr typeface;
    // getInstance creates the singleton on first use, so the first font request loads all five
    // faces.
    if (auto* faces = EmbeddedTypefaces::getInstance())
        typeface = faces->*face;
    // Falls back to the default face so a caller never gets a font built on a null typeface.
    if (typeface == nullptr)
        return juce::Font (height);
    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

EmbeddedTypefaces::EmbeddedTypefaces()
    : robotoCondensed (loadTypeface (EmbeddedResourceIds::robotoCondensedRegular)),
      robotoCondensedBold (loadTypeface (EmbeddedResourceIds::robotoCondensedBold)),
      permanentMarker (loadTypeface (EmbeddedResourceIds::permanentMarker)),
      blackOpsOne (loadTypeface (EmbeddedResourceIds::blackOpsOne)),
      rubikMonoOne (loadTypeface (EmbeddedResourceIds::rubikMonoOne))
{
}

EmbeddedTypefaces::~EmbeddedTypefaces()
{
    // Clearing the instance first stops getInstance from returning this object while its typefaces
    // are released; a later request creates a new one.
    clearSingletonInstance();
    rubikMonoOne = nullptr;
    blackOpsOne = nullptr;
    permanentMarker = nullptr;
    robotoCondensedBold = nullptr;
    robotoCondensed = nullptr;
}

juce::Font getBodyFont (float height) { return fontFrom (&EmbeddedTypefaces::robotoCondensed, height); }
juce::Font getBoldFont (float height) { return fontFrom (&EmbeddedTypefaces::robotoCondensedBold, height); }
juce::Font getDisplayFont (float height) { return fontFrom (&EmbeddedTypefaces::blackOpsOne, height); }
juce::Font getMarkerFont (float height) { return fontFrom (&EmbeddedTypefaces::permanentMarker, height); }

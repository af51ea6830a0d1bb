#pragma once

// The editor's four typefaces, embedded in the plug-in and registered once per process.
// Every font is built from its own typeface pointer: JUCE 7 on Linux neither finds an
// in-memory face by name nor synthesises a weight, so the bold text face is a face of its own
// and a font never gets bold by its style flags.

#include <juce_gui_basics/juce_gui_basics.h>

// Labels, buttons, combo boxes, menus.
juce::Font getBodyFont (float height);
// Titles, panel headings, alert titles, slider text.
juce::Font getBoldFont (float height);
// Badges, status and zoom read-outs.
juce::Font getDisplayFont (float height);
// Hand-lettered captions and the nameplate.
juce::Font getMarkerFont (float height);

// The process-wide typefaces, created by the first font request and deleted with the other
// DeletedAtShutdown objects; a request after that builds them again. A pointer is null when
// its embedded file does not yield a typeface (the font functions then give the default face).
class EmbeddedTypefaces : public juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces();
    ~EmbeddedTypefaces() override;

    juce::Typeface::Ptr robotoCondensed;
    juce::Typeface::Ptr robotoCondensedBold;
    juce::Typeface::Ptr permanentMarker;
    juce::Typeface::Ptr blackOpsOne;
    juce::Typeface::Ptr rubikMonoOne; // registered, served by no font function

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};

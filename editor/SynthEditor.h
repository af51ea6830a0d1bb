#pragma once

// The overlay that shows all 38 parameters of one instrument's synth patch as knobs grouped
// by section, and edits the slot's live patch directly: a turned knob is heard on the next hit.

#include "editor/PatchKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class SynthEditor : public juce::Component
{
public:
    // Where the knobs and section captions go for a viewport of the given size.
    struct Layout
    {
        std::vector<juce::Rectangle<int>> knobs; // one per parameter row, in table order
        std::array<int, 6> sectionX {};          // first column of each section
        std::array<bool, 6> sectionUsed {};      // the section has knobs
        int contentWidth = 0, contentHeight = 0;
    };
    static Layout computeLayout (int viewportWidth, int viewportHeight, int scrollBarThickness);
    static juce::Colour getSectionColour (int section);

    // The overlay edits the patch of the named instrument, which its title names.
    explicit SynthEditor (AtomicSynthPatch& patch, const juce::String& instrumentName = {});
    // "SYNTH EDITOR - " and the instrument's name in capitals; without a name, "SYNTH EDITOR".
    static juce::String headingFor (const juce::String& instrumentName);
    const juce::String& getHeading() const noexcept { return heading; }
    static juce::Font headingFont();
    static juce::Rectangle<int> getHeadingArea (int width);
    ~SynthEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    struct Content : public juce::Component
    {
        explicit Content (SynthEditor& e) : editor (&e) {}
        void paint (juce::Graphics& g) override;
        SynthEditor* editor;
    };

    std::function<void()> onClose;
    AtomicSynthPatch* patch;
    std::vector<std::unique_ptr<PatchKnob>> knobs;
    juce::Viewport viewport;
    Content content { *this };
    juce::TextButton closeButton { "CLOSE" };

private:
    juce::String heading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthEditor)
};

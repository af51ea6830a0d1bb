#pragma once

// The plug-in's whole user interface: one fixed 1280 x 860 surface laid out in base
// coordinates, shown at any zoom by the ZoomableEditor that owns it.

#include "core/DuvaKAudioProcessor.h"
#include "editor/SkeuomorphicLookAndFeel.h"
#include "editor/ZoomableEditor.h"

class DuvaKAudioProcessorEditor : public ZoomableEditor::Content
{
public:
    static constexpr int baseWidth = 1280;
    static constexpr int baseHeight = 860;

    explicit DuvaKAudioProcessorEditor (DuvaKAudioProcessor&);
    ~DuvaKAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getSavedZoomPercent() override;
    int getDefaultZoomPercent() override { return 80; }
    void zoomChanged (int percent, bool store) override;

    DuvaKAudioProcessor& processor;

private:
    void sizeChanged();

    SkeuomorphicLookAndFeel lookAndFeel;
    juce::Rectangle<int> headerArea, nameplateArea, footerArea;
    juce::Image backgroundImage, nameplateImage;
    juce::ComboBox sizeCombo;
    juce::Label sizeLabel;
    juce::Rectangle<int> loopArea, pianoArea, rackArea, sideArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuvaKAudioProcessorEditor)
};

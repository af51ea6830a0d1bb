#pragma once

// Texts that open with a transport or pointer symbol ("▶ PLAY", "■ STOP", "◄ hear ...") in
// faces that have no such glyph: the symbol is drawn as a shape of the text's height and the
// rest as text, so the control never shows an empty box. The component's text stays the
// given one.

#include <juce_gui_basics/juce_gui_basics.h>

// Draws text into area; a leading ▶, ■ or ◄ followed by a blank becomes a shape.
void drawTextWithShapeGlyph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification, const juce::Font& font);

// A text button whose text may open with such a symbol; the face is the look's own.
class ShapeGlyphTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A label whose text may open with such a symbol; font and colour are the look's own.
class ShapeGlyphLabel : public juce::Label
{
public:
    using juce::Label::Label;
    void paint (juce::Graphics&) override;
};

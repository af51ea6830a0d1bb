/*
 * Looks for a leading symbol followed by a blank, draws it as a filled path sized from the font
 * height, and draws the rest of the text beside it. Without such a symbol the text is drawn
 * plainly in the given font. The button and the label both paint through that function, taking
 * background, font and colour from the look. Both halve the text's alpha when disabled.
 */
#include "editor/ShapeGlyphText.h"

namespace
{
enum class Glyph
{
    none,
    playRight,
    stopSquare,
    pointerLeft
};

Glyph leadingGlyph (const juce::String& text)
{
    // A symbol alone, or one not followed by a blank, stays ordinary text.
    if (text.length() < 2 || text[1] != ' ')
        return Glyph::none;
    switch (text[0])
    {
        case 0x25b6: return Glyph::playRight;
        case 0x25a0: return Glyph::stopSquare;
        case 0x25c4: return Glyph::pointerLeft;
        default: return Glyph::none;
    }
}
} // namespace

void drawTextWithShapeGlyph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification, const juce::Font& font)
{
    const auto glyph = leadingGlyph (text);
    if (glyph == Glyph::none)
    {
        g.setFont (font);
        g.drawText (text, area, justification, true);
        return;
    }

    const auto rest = text.substring (2);
    // For a 20 px font the shape is 12.4 px across and the gap 6 px.
    const float size = font.getHeight() * 0.62f;
    const float gap = font.getHeight() * 0.3f;
    // The text width is capped so that shape, gap and text fit the area. In an area narrower than
    // shape plus gap it goes negative, and the text box below is then clamped to zero width.
    const float restWidth = std::min (area.getWidth() - size - gap, (float) font.getStringWidthFloat (rest));
    const float total = size + gap + restWidth;

    // Left alignment is the default, and the whole group of shape, gap and text is aligned, not
    // the text alone.
    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - total / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - total;
    const float cy = area.getCentreY();

    juce::Path shape;
    switch (glyph)
    {
        case Glyph::playRight: shape.addTriangle (x, cy - size / 2, x + size, cy, x, cy + size / 2); break;
        case Glyph::stopSquare: shape.addRectangle (x, cy - size / 2, size, size); break;
        case Glyph::pointerLeft: shape.addTriangle (x + size, cy - size / 2, x, cy, x + size, cy + size / 2); break;
        case Glyph::none: break;
    }
    g.fillPath (shape);
    g.setFont (font);
    g.drawText (rest, juce::Rectangle<float> (x + size + gap, area.getY(), std::max (0.0f, restWidth + 1.0f), area.getHeight()),
                juce::Justification::centredLeft, true);
}

void ShapeGlyphTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, highlighted, down);

    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId)
                     .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    const auto font = lf.getTextButtonFont (*this, getHeight());
    drawTextWithShapeGlyph (g, getButtonText(), getLocalBounds().toFloat().reduced (4.0f, 2.0f),
                            juce::Justification::centred, font);
}

void ShapeGlyphLabel::paint (juce::Graphics& g)
{
    // While editing, the label's text editor shows the text, so nothing is painted under it.
    if (isBeingEdited())
        return;
    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    drawTextWithShapeGlyph (g, getText(), getLocalBounds().toFloat(), getJustificationType(),
                            getLookAndFeel().getLabelFont (*this));
}

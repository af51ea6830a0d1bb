#pragma once

// Checks of a laid-out panel as a reader meets it: which of its controls overlap, and which
// texts do not fit the box their look draws them into. Texts are measured with the fonts the
// look-and-feel hands out, at the window's scale (glyph widths do not grow exactly in step
// with the scale), and must fit without being squeezed or cut.

#include "editor/SkeuomorphicLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace layouttest
{
struct TextBox
{
    juce::String what; // the control, for messages
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box; // where the look draws the text
    int maxLines = 1;
};

// The width the text takes at the font drawn at the scale, in unscaled pixels.
inline float textWidthAt (const juce::Font& font, const juce::String& text, float scale)
{
    return font.withHeight (font.getHeight() * scale).getStringWidthFloat (text) / scale;
}

// Whether the text fits the box on at most maxLines lines, broken at blanks as the label
// drawing breaks them.
inline bool fits (const TextBox& t, float scale)
{
    const int lines = std::max (1, t.maxLines);
    if (t.font.getHeight() * (float) lines > t.box.getHeight() + 0.5f)
        return false;
    const float width = t.box.getWidth() + 0.01f;
    if (lines == 1)
        return textWidthAt (t.font, t.text, scale) <= width;

    int used = 1;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (t.text, " ", ""))
    {
        const auto longer = line.isEmpty() ? word : line + " " + word;
        if (textWidthAt (t.font, longer, scale) <= width)
        {
            line = longer;
            continue;
        }
        if (textWidthAt (t.font, word, scale) > width || ++used > lines)
            return false;
        line = word;
    }
    return true;
}

inline juce::String describe (const juce::Component& c)
{
    if (auto* b = dynamic_cast<const juce::Button*> (&c))
        return "button \"" + b->getButtonText() + "\"";
    if (auto* l = dynamic_cast<const juce::Label*> (&c))
        return "label \"" + l->getText() + "\"";
    if (dynamic_cast<const juce::Slider*> (&c) != nullptr)
        return "slider at " + c.getBounds().toString();
    if (dynamic_cast<const juce::ComboBox*> (&c) != nullptr)
        return "combo box at " + c.getBounds().toString();
    if (! c.getName().isEmpty())
        return c.getName();
    return juce::String (typeid (c).name()) + " at " + c.getBounds().toString();
}

// The texts a slider's box shows across its range (the ends and the middle, typed-in text
// excluded).
inline juce::StringArray sliderTexts (juce::Slider& s)
{
    juce::StringArray texts;
    for (double v : { s.getMinimum(), s.getMaximum(), 0.5 * (s.getMinimum() + s.getMaximum()), s.getValue() })
        texts.addIfNotAlreadyThere (s.getTextFromValue (v));
    return texts;
}

// The texts a control shows and the boxes the look draws them into, in the coordinates of
// the control's parent. Buttons, toggles, labels, slider text boxes and combo boxes (every
// item) are measured; other components are not.
inline void collectTextBoxes (juce::Component& c, SkeuomorphicLookAndFeel& lf, std::vector<TextBox>& out)
{
    const auto at = c.getPosition().toFloat();
    const float w = (float) c.getWidth(), h = (float) c.getHeight();
    const auto what = describe (c);

    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        out.push_back ({ what, toggle->getButtonText(), SkeuomorphicLookAndFeel::getToggleButtonFont (c.getHeight()),
                         juce::Rectangle<float> (4.0f, 0.0f, std::max (w - 8.0f, 0.0f), h) + at, 1 });
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        // The base look's text area (its drawButtonText).
        const auto font = lf.getTextButtonFont (*button, c.getHeight());
        const int yIndent = std::min (4, button->proportionOfHeight (0.3f));
        const int corner = std::min (c.getHeight(), c.getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int indent = std::min (fontHeight, 2 + corner / 2);
        auto text = button->getButtonText();
        // A leading transport symbol is drawn as a shape about as wide as a capital.
        if (text.startsWithChar (0x25b6) || text.startsWithChar (0x25a0) || text.startsWithChar (0x25c4))
            text = "M" + text.substring (1);
        // Centred in the area less the vertical indents, one line may reach into the indents.
        out.push_back ({ what, text, font, juce::Rectangle<float> ((float) indent, 0.0f, w - 2.0f * (float) indent, h) + at,
                         std::max (1, std::min (2, (int) ((h - 2.0f * (float) yIndent) / font.getHeight()))) });
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
    {
        // positionComboBoxText's label, less the label's own border.
        const auto font = lf.getComboBoxFont (*combo);
        const juce::Rectangle<float> box (6.0f + 5.0f, 2.0f, std::max (0.0f, w - 22.0f - 10.0f), h - 4.0f);
        juce::StringArray texts;
        for (int i = 0; i < combo->getNumItems(); ++i)
            texts.add (combo->getItemText (i));
        if (combo->getNumItems() == 0 || combo->getSelectedId() == 0)
            texts.add (combo->getText());
        for (const auto& text : texts)
            if (text.isNotEmpty())
                out.push_back ({ what + " item \"" + text + "\"", text, font, box + at, 1 });
    }
    else if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        for (auto* child : slider->getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isVisible())
            {
                const auto inside = box->getBorderSize().subtractedFrom (box->getBounds()).toFloat();
                const auto area = juce::Rectangle<float> (inside.getX(), (float) box->getY(), inside.getWidth(),
                                                          (float) box->getHeight())
                                  + at;
                for (const auto& text : sliderTexts (*slider))
                    out.push_back ({ what + " value \"" + text + "\"", text, lf.getLabelFont (*box), area, 1 });
            }
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        // The label's drawing: as many lines as fit the height inside its border, but one
        // line may use the whole height.
        const auto font = lf.getLabelFont (*label);
        const auto inside = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
        if (label->getText().isNotEmpty())
            out.push_back ({ what, label->getText(), font, juce::Rectangle<float> (inside.getX(), 0.0f, inside.getWidth(), h) + at,
                             std::max (1, (int) (inside.getHeight() / font.getHeight())) });
    }
}

// Every text of the panel's visible controls that does not fit at the scale, described.
inline std::vector<std::string> textsNotFitting (juce::Component& panel, SkeuomorphicLookAndFeel& lf, float scale,
                                                 std::vector<TextBox> extra = {})
{
    std::vector<TextBox> boxes = std::move (extra);
    for (auto* child : panel.getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            collectTextBoxes (*child, lf, boxes);
    std::vector<std::string> faults;
    for (const auto& t : boxes)
        if (! fits (t, scale))
            faults.push_back ((t.what + ": needs " + juce::String (textWidthAt (t.font, t.text, scale), 1) + " of "
                               + t.box.toString() + " at font " + juce::String (t.font.getHeight(), 1) + " x"
                               + juce::String (scale, 2))
                                  .toStdString());
    return faults;
}

// Every pair of visible, non-empty children of the panel whose bounds intersect.
inline std::vector<std::string> overlappingControls (juce::Component& panel)
{
    std::vector<juce::Component*> shown;
    for (auto* child : panel.getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            shown.push_back (child);
    std::vector<std::string> faults;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                faults.push_back ((describe (*shown[i]) + " overlaps " + describe (*shown[j])).toStdString());
    return faults;
}

// Visible children reaching into the area (a painted title, say).
inline std::vector<std::string> controlsCovering (juce::Component& panel, juce::Rectangle<int> area)
{
    std::vector<std::string> faults;
    for (auto* child : panel.getChildren())
        if (child->isVisible() && child->getBounds().intersects (area))
            faults.push_back ((describe (*child) + " covers " + area.toString()).toStdString());
    return faults;
}
} // namespace layouttest

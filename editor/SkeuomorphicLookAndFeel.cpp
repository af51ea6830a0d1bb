/*
 * Paints the dark hardware look. The constructor sets the palette colours for labels, buttons,
 * combo boxes, menus, text editors, slider text boxes, alerts and tooltips. The drawing overrides
 * then paint their controls from the palette and the editor fonts with rounded corners, using
 * faceRect and verticalGradient for half-pixel-inset faces shaded from top to bottom. Disabled
 * controls are drawn with lowered alpha rather than other colours. The knob takes its proportions
 * from getKnobGeometry, and getSliderLayout decides how much of a knob's area its text box takes.
 */
#include "editor/SkeuomorphicLookAndFeel.h"

#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <algorithm>

namespace
{
const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };
constexpr float cornerRadius = 4.0f;

// Insets by the same amount on every side and clamps the size at zero, so a control smaller than
// twice the inset gets an empty face rather than a negative one. A width of 10 with an inset of
// 0.5 gives x 0.5 and width 9.
juce::Rectangle<float> faceRect (float inset, float width, float height)
{
    return { inset, inset, juce::jmax (width - 2.0f * inset, 0.0f), juce::jmax (height - 2.0f * inset, 0.0f) };
}

// A linear gradient running straight down at column x.
juce::ColourGradient verticalGradient (juce::Colour top, float topY, juce::Colour bottom, float bottomY, float x)
{
    return juce::ColourGradient (top, x, topY, bottom, x, bottomY, false);
}
} // namespace

SkeuomorphicLookAndFeel::SkeuomorphicLookAndFeel()
{
    using namespace Palette;
    // An alpha of 102 of 255 is 40 % for outlines; 128 is about half, for the alert and tooltip
    // frames.
    const auto accentOutline = accent.withAlpha ((juce::uint8) 102);
    const auto accentFrame = accent.withAlpha ((juce::uint8) 128);

    // clang-format off
    setColour (juce::Label::textColourId,                         cream);
    setColour (juce::TextButton::textColourOffId,                 cream);
    setColour (juce::TextButton::textColourOnId,                  nearBlack);
    setColour (juce::ComboBox::backgroundColourId,                darkGrey);
    setColour (juce::ComboBox::textColourId,                      cream);
    setColour (juce::ComboBox::outlineColourId,                   accentOutline);
    setColour (juce::ComboBox::arrowColourId,                     accent);
    setColour (juce::PopupMenu::backgroundColourId,               panel);
    setColour (juce::PopupMenu::textColourId,                     cream);
    setColour (juce::PopupMenu::highlightedBackgroundColourId,    accent);
    setColour (juce::PopupMenu::highlightedTextColourId,          nearBlack);
    setColour (juce::TextEditor::backgroundColourId,              nearBlack);
    setColour (juce::TextEditor::textColourId,                    cream);
    setColour (juce::TextEditor::outlineColourId,                 accentOutline);
    setColour (juce::TextEditor::focusedOutlineColourId,          accent);
    setColour (juce::Slider::textBoxBackgroundColourId,           nearBlack);
    setColour (juce::Slider::textBoxTextColourId,                 accent.brighter (0.2f));
    // A fully transparent outline hides the slider text box frame.
    setColour (juce::Slider::textBoxOutlineColourId,              juce::Colour (0x00000000));
    setColour (juce::Slider::rotarySliderFillColourId,            accent);
    setColour (juce::AlertWindow::backgroundColourId,             panel);
    setColour (juce::AlertWindow::textColourId,                   cream);
    setColour (juce::AlertWindow::outlineColourId,                accentFrame);
    setColour (juce::TooltipWindow::backgroundColourId,           panel);
    setColour (juce::TooltipWindow::textColourId,                 cream);
    setColour (juce::TooltipWindow::outlineColourId,              accentFrame);
    // clang-format on
}

//==============================================================================
void SkeuomorphicLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto r = faceRect (0.5f, (float) button.getWidth(), (float) button.getHeight());
    const bool on = button.getToggleState();
    // An unlit button is dark grey whatever colour the caller passes; only the on state uses
    // backgroundColour.
    const auto base = on ? backgroundColour : Palette::darkGrey;

    // When pressed, the top is not brightened and the bottom is darkened less, so the face looks
    // flatter.
    g.setGradientFill (verticalGradient (base.brighter (down ? 0.0f : 0.15f), 0.5f,
                                         base.darker (down ? 0.1f : 0.25f), r.getHeight() + 0.5f, 0.5f));
    g.fillRoundedRectangle (r, cornerRadius);

    const auto outline = on ? Palette::accent.brighter (0.4f) : Palette::dim;
    // Hover raises the outline from half to 0.9 alpha.
    g.setColour (outline.withAlpha (highlighted ? 0.9f : 0.5f));
    // The outline sits half a pixel further in and one pixel smaller than the face, so its 1 px
    // stroke stays within the face.
    g.drawRoundedRectangle ({ 1.0f, 1.0f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                            cornerRadius, 1.0f);
}

juce::Font SkeuomorphicLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Six pixels less than the button height, capped at 16: a 20 px button gets 14 and a 30 px one
    // 16.
    return getBodyFont ((float) juce::jmin (buttonHeight - 6, 16));
}

juce::Colour SkeuomorphicLookAndFeel::getLampColour (const juce::ToggleButton& button)
{
    // Any numeric property counts. It goes through a 64-bit integer to the 32-bit ARGB value, so a
    // double is truncated first.
    const auto& lit = button.getProperties()["lit"];
    if (lit.isInt() || lit.isInt64() || lit.isDouble())
        return juce::Colour ((juce::uint32) (juce::int64) lit);
    // The owner's tick colour (an instrument's colour, say) lights the lamp; the toolkit's own
    // default tick colour, set on the look rather than the button, does not.
    if (button.isColourSpecified (juce::ToggleButton::tickColourId))
        return button.findColour (juce::ToggleButton::tickColourId);
    return Palette::accent;
}

void SkeuomorphicLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                                bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto pad = faceRect (1.0f, w, h);
    const auto lamp = getLampColour (button);
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();

    const auto top = on ? lamp.brighter (0.15f) : Palette::darkGrey;
    const auto bottom = on ? lamp.darker (0.2f) : Palette::nearBlack;
    g.setGradientFill (verticalGradient (top, 1.0f, bottom, pad.getHeight() + 1.0f, 1.0f));
    // A disabled pad's gradient is filled at 0.45 opacity.
    g.setOpacity (enabled ? 1.0f : 0.45f);
    g.fillRoundedRectangle (pad, cornerRadius);

    const auto outline = on ? lamp.brighter (0.4f) : Palette::dim;
    // The alpha is the product of two factors: enabled and hovered gives 0.9, enabled and idle
    // 0.55, disabled and idle 0.275.
    g.setColour (outline.withAlpha ((enabled ? 1.0f : 0.5f) * (highlighted ? 0.9f : 0.55f)));
    g.drawRoundedRectangle ({ 1.5f, 1.5f, juce::jmax (pad.getWidth() - 1.0f, 0.0f),
                              juce::jmax (pad.getHeight() - 1.0f, 0.0f) },
                            cornerRadius, 1.2f);

    // A press lays translucent black over the whole pad, outline included, because it is drawn
    // after the outline.
    if (down)
    {
        g.setColour (black.withAlpha ((juce::uint8) 38));
        g.fillRoundedRectangle (pad, cornerRadius);
    }

    // A lit pad carries dark text and an unlit one cream at 217 of 255 alpha.
    auto text = on ? Palette::nearBlack : Palette::cream.withAlpha ((juce::uint8) 217);
    if (! enabled)
        text = text.withMultipliedAlpha (0.5f);
    g.setColour (text);
    g.setFont (getToggleButtonFont (button.getHeight()));
    // The text is inset 4 px on each side, and its width is clamped at zero for buttons narrower
    // than 8 px.
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (4, 0, juce::jmax (button.getWidth() - 8, 0), juce::jmax (button.getHeight(), 0)),
                juce::Justification::centred, true);
}

//==============================================================================
juce::Font SkeuomorphicLookAndFeel::getToggleButtonFont (int buttonHeight)
{
    // Sixty percent of the height less two, capped at 13: a 20 px button gets 10.8 and a 30 px one
    // 13.
    return getBoldFont (juce::jmin ((float) juce::jmax (buttonHeight - 2, 0) * 0.6f, 13.0f));
}

juce::Rectangle<int> SkeuomorphicLookAndFeel::getAlertIconArea (juce::Rectangle<int> alertBounds)
{
    // The alert window keeps an 80 px column left of its text, which starts 30 px down.
    constexpr int column = 80, top = 30, largest = 56;
    const auto inner = alertBounds.reduced (1);
    // Worked example: a 400 x 200 alert gives an inner area of 398 x 198 from y 1, so the size is
    // min(56, 374, 199 − 30 − 8 = 161) = 56. The icon then sits at x 1 + 12 = 13, y 30. Tiny
    // alerts clamp the size to zero.
    const int size = std::max (0, std::min ({ largest, inner.getWidth() - 24, inner.getBottom() - top - 8 }));
    return { inner.getX() + std::max (0, (column - size) / 2), top, size, size };
}

void SkeuomorphicLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                            const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // Without an icon, the base look's drawing is used unchanged.
    if (alert.getAlertType() == juce::MessageBoxIconType::NoIcon)
    {
        juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, textLayout);
        return;
    }

    // The base drawing without an icon, then the icon in the same colours as the base look.
    const auto cornerSize = 4.0f;
    // The outline is drawn first over the full bounds; the clip is then reduced by one pixel so
    // the fill and everything after it stay inside.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto iconRect = getAlertIconArea (alert.getLocalBounds()).toFloat();
    juce::Path icon;
    juce::Colour colour;
    char character;
    if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
    {
        character = '!';
        icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                          iconRect.getX(), iconRect.getBottom());
        // Rounded 5 px corners soften the triangle's points.
        icon = icon.createPathWithRoundedCorners (5.0f);
        colour = juce::Colour (0x66ff2a00);
    }
    else
    {
        // Any type other than warning and info, such as the question type, gets a circle with a
        // question mark.
        character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (iconRect);
        colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
    }
    juce::GlyphArrangement glyph;
    glyph.addFittedText (getBoldFont (iconRect.getHeight() * 0.9f), juce::String::charToString (character),
                         iconRect.getX(), iconRect.getY(), iconRect.getWidth(), iconRect.getHeight(),
                         juce::Justification::centred, 1);
    // The letter's outline is added to the icon path, and even-odd filling makes it a hole, so the
    // letter shows as a cut-out in a single fill.
    glyph.createPath (icon);
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);

    constexpr int iconColumn = 80;
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts right of the 80 px icon column and 30 px down, as in getAlertIconArea, and
    // ends 20 px above the button row.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconColumn, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

juce::Font SkeuomorphicLookAndFeel::getAlertWindowTitleFont() { return getBoldFont (18.0f); }
juce::Font SkeuomorphicLookAndFeel::getAlertWindowMessageFont() { return getBodyFont (15.0f); }
juce::Font SkeuomorphicLookAndFeel::getPopupMenuFont() { return getBodyFont (15.0f); }

//==============================================================================
void SkeuomorphicLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                            int, int, juce::ComboBox& box)
{
    const auto r = faceRect (0.5f, (float) width, (float) height);
    const bool enabled = box.isEnabled();

    g.setColour (Palette::nearBlack);
    g.fillRoundedRectangle (r, cornerRadius);
    // A black shade runs from 140 of 255 alpha at the top to clear at half height, giving the face
    // a sunken look.
    g.setGradientFill (verticalGradient (black.withAlpha ((juce::uint8) 140), 0.5f, black.withAlpha ((juce::uint8) 0),
                                         r.getHeight() * 0.5f + 0.5f, 0.5f));
    g.fillRoundedRectangle (r, cornerRadius);

    // The outline goes from 0.4 to 0.9 alpha while the box is held down, and is halved when
    // disabled.
    g.setColour (Palette::accent.withAlpha ((enabled ? 1.0f : 0.5f) * (isButtonDown ? 0.9f : 0.4f)));
    g.drawRoundedRectangle (r, cornerRadius, 1.0f);

    // The chevron sits a fixed 12 px from the right edge, vertically centred; the button rectangle
    // passed in is not used.
    const float cx = (float) width - 12.0f, cy = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.5f, cy - 1.8f);
    chevron.lineTo (cx, cy + 2.2f);
    chevron.lineTo (cx + 3.5f, cy - 1.8f);
    g.setColour (Palette::accent.withAlpha (enabled ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font SkeuomorphicLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Height less 8, capped at 16: a 20 px box gets 12 and a 24 px box 16.
    return getBodyFont ((float) juce::jmin (box.getHeight() - 8, 16));
}

void SkeuomorphicLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label keeps 6 px on the left and leaves 16 px on the right for the chevron, which sits
    // 12 px from the edge.
    label.setBounds (6, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font SkeuomorphicLookAndFeel::getLabelFont (juce::Label& label)
{
    const float height = label.getFont().getHeight();
    // Labels whose parent is a slider, i.e. slider text boxes, get the bold face; every other
    // label gets the body face. Both keep the label's own font height.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return getBoldFont (height);
    return getBodyFont (height);
}

//==============================================================================
void SkeuomorphicLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float minSliderPos, float maxSliderPos,
                                                juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the bar style is custom; every other linear style uses the base look.
    if (style != juce::Slider::LinearBar)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    const juce::Rectangle<float> r ((float) x + 0.5f, (float) y + 0.5f, juce::jmax ((float) width - 1.0f, 0.0f),
                                    juce::jmax ((float) height - 1.0f, 0.0f));
    g.setColour (Palette::nearBlack);
    g.fillRoundedRectangle (r, cornerRadius);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (r, cornerRadius);
        g.reduceClipRegion (clip);
        g.setColour (Palette::accent.withAlpha (enabled ? 0.22f : 0.08f));
        // The fill runs from the bar's left edge to sliderPos, and a position left of that edge
        // gives zero width. The rounded clip keeps the square fill inside the corners.
        g.fillRect (juce::Rectangle<float> (juce::jmin (sliderPos, r.getX()), r.getY(),
                                            juce::jmax (sliderPos - r.getX(), 0.0f), r.getHeight()));
    }

    g.setColour (Palette::accent.withAlpha (enabled ? 0.4f : 0.2f));
    g.drawRoundedRectangle (r, cornerRadius, 1.0f);

    g.setColour (enabled ? Palette::cream : Palette::dim.withAlpha (0.7f));
    g.setFont (getBoldFont (juce::jmin (r.getHeight() * 0.7f, 14.0f)));
    // The bar shows its value text after a fixed BPM prefix.
    g.drawText ("BPM  " + slider.getTextFromValue (slider.getValue()), r, juce::Justification::centred, true);
}

SkeuomorphicLookAndFeel::KnobGeometry SkeuomorphicLookAndFeel::getKnobGeometry (juce::Rectangle<int> area)
{
    // The knob area is inset 2 px on each side, with width and height clamped at zero.
    const juce::Rectangle<float> inner ((float) area.getX() + 2.0f, (float) area.getY() + 2.0f,
                                        (float) juce::jmax (area.getWidth() - 4, 0),
                                        (float) juce::jmax (area.getHeight() - 4, 0));
    const float d = juce::jmin (inner.getWidth(), inner.getHeight());
    KnobGeometry k;
    k.centre = inner.getCentre();
    k.radius = d / 2.0f;
    k.trackWidth = 0.22f * k.radius;
    // Worked example: a 64 x 64 area gives an inner side of 60, radius 30, track 6.6 and cap 30 −
    // 7.26 = 22.74, so ticks are drawn. The cap is 0.758 of the radius, so ticks need a radius
    // above about 18.5, meaning an area over about 41 px.
    k.capRadius = k.radius - 1.1f * k.trackWidth;
    k.hasTicks = k.capRadius > 14.0f;
    return k;
}

void SkeuomorphicLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float startAngle, float endAngle,
                                                juce::Slider& slider)
{
    const auto k = getKnobGeometry ({ x, y, width, height });
    const float r = k.radius, t = k.trackWidth, capR = k.capRadius;
    const float cx = k.centre.x, cy = k.centre.y;
    // sliderPos is proportional from 0 to 1, so 0.5 points midway between the start and end
    // angles.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const float e = slider.isEnabled() ? 1.0f : 0.45f;
    const juce::PathStrokeType arcStroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float arcRadius = r - t / 2.0f;

    g.setColour (black.withAlpha ((juce::uint8) 140));
    // The shadow disc is shifted down by 12 % of the radius.
    g.fillEllipse (cx - r, cy - r + 0.12f * r, 2.0f * r, 2.0f * r);

    juce::Path track;
    // The arc radius r − t/2 puts the stroke's outer edge on the shadow circle.
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (Palette::nearBlack.withAlpha ((juce::uint8) 230));
    g.strokePath (track, arcStroke);

    // With bipolar set, the value arc grows either way from the middle angle; otherwise it grows
    // from the start angle.
    const float arcStart = (bool) slider.getProperties()["bipolar"] ? (startAngle + endAngle) / 2.0f : startAngle;
    const float from = juce::jmin (angle, arcStart), to = juce::jmax (angle, arcStart);
    // A zero-length arc would still show its round caps as a dot; the middle of the range
    // computed two ways differs by a rounding step.
    if (to - from > 1.0e-4f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, from, to, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withMultipliedAlpha (e));
        g.strokePath (value, arcStroke);
    }

    // A radial gradient centred up and left of the cap's centre lights it from the top left.
    g.setGradientFill (juce::ColourGradient (Palette::darkGrey.brighter (0.35f), cx - 0.4f * capR, cy - 0.4f * capR,
                                             Palette::panel.darker (0.5f), cx + 0.5f * capR, cy + 0.5f * capR, true));
    g.fillEllipse (cx - capR, cy - capR, 2.0f * capR, 2.0f * capR);

    if (k.hasTicks)
    {
        g.setColour (black.withAlpha ((juce::uint8) 71));
        // The 28 ticks cover the outer tenth of the cap, starting at the top (angle zero) and
        // going clockwise, since x uses the sine and y the negated cosine.
        for (int i = 0; i < 28; ++i)
        {
            const float a = (float) i / 28.0f * juce::MathConstants<float>::twoPi;
            const float s = std::sin (a), c = std::cos (a);
            g.drawLine (cx + 0.9f * capR * s, cy - 0.9f * capR * c, cx + capR * s, cy - capR * c, 1.0f);
        }
    }

    g.setColour (Palette::accent.withAlpha (0.45f * e));
    // The ring is 6 % of the cap radius wide, never less than 1.4 px.
    g.drawEllipse (cx - capR, cy - capR, 2.0f * capR, 2.0f * capR, juce::jmax (0.06f * capR, 1.4f));

    // A soft white highlight centred up and left of the cap, fading out over 0.55 of the cap
    // radius.
    const float hx = cx - 0.35f * capR, hy = cy - 0.4f * capR, hr = 0.55f * capR;
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 76), hx, hy,
                                             white.withAlpha ((juce::uint8) 0), hx + hr, hy + hr, true));
    g.fillEllipse (hx - hr, hy - hr, 2.0f * hr, 2.0f * hr);

    // The pointer is a fifth of the cap radius wide, at least 3 px. It runs from 0.88 of the cap
    // radius inward to about 0.28 of it.
    const float r2 = 0.88f * capR, pw = juce::jmax (0.2f * capR, 3.0f);
    // Both bars are built pointing straight up from the origin, then rotated by the value angle
    // and moved to the knob centre.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (cx, cy);
    juce::Path shadowBar, pointerBar;
    // The shadow bar is 30 % wider and slightly longer than the pointer, so it shows as a dark rim
    // around it.
    shadowBar.addRoundedRectangle (-0.65f * pw, -r2, 1.3f * pw, 0.7f * r2, 0.65f * pw);
    pointerBar.addRoundedRectangle (-0.5f * pw, -r2, pw, 0.68f * r2, 0.5f * pw);
    g.setColour (black.withAlpha ((juce::uint8) 128));
    g.fillPath (shadowBar, toKnob);
    g.setColour (Palette::accent.withMultipliedAlpha (e));
    g.fillPath (pointerBar, toKnob);
}

juce::Label* SkeuomorphicLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // Only the height matters: the label is drawn through getLabelFont, in the bold face.
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::centred);
    // The text is centred: the label's usual 5 px sides only narrow the narrow boxes.
    label->setBorderSize ({ 1, 2, 1, 2 });
    // The outline shows in the accent colour while a value is being typed.
    label->setColour (juce::Label::outlineWhenEditingColourId, Palette::accent);
    return label;
}

juce::Slider::SliderLayout SkeuomorphicLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);
    // A knob without a text box keeps its whole area.
    if (slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag
        && slider.getTextBoxPosition() != juce::Slider::NoTextBox)
    {
        // The knob takes the full width above a text box of the slider's text box height, capped
        // at the slider height. A 100 px slider with a 20 px box gives an 80 px knob area, with
        // the box at y 80.
        const int w = slider.getWidth(), h = slider.getHeight();
        const int t = juce::jmin (h, slider.getTextBoxHeight());
        layout.sliderBounds = { 0, 0, w, h - t };
        layout.textBoxBounds = { 0, h - t, w, t };
    }
    return layout;
}

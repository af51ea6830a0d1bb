// The look of the standard controls: colour table, fonts, combo-box and knob layout, the lamp
// colours of toggles and the value arc of rotary knobs, probed in painted images.

#include "core/DuvaKAudioProcessor.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "editor/SkeuomorphicLookAndFeel.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Pixels that are clearly the given hue (saturated, not dark), as a painted lamp or arc shows it.
int countHue (const juce::Image& image, juce::Colour hueOf, juce::Rectangle<int> area = {})
{
    // The default argument is an empty rectangle, so a caller that passes no area has every pixel
    // of the image scanned.
    if (area.isEmpty())
        area = image.getBounds();
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Faint, grey and dark pixels are skipped (alpha under 40 of 255, saturation under
            // 0.5, brightness under 0.3), so antialiased fringes and near-black tracks never count
            // towards a hue.
            if (c.getAlpha() < 40 || c.getSaturation() < 0.5f || c.getBrightness() < 0.3f)
                continue;
            // Hue runs on a circle from 0 to 1, so the distance wraps: hues 0.98 and 0.01 differ
            // by 0.97 raw, min (0.97, 0.03) gives 0.03, and that counts as a match because it is
            // under 0.04.
            float d = std::abs (c.getHue() - hueOf.getHue());
            d = std::min (d, 1.0f - d);
            if (d < 0.04f)
                ++n;
        }
    return n;
}

// Each test gets a fresh look, and every component a test sets to it is detached with
// setLookAndFeel (nullptr) before the test ends.
class LookTest : public ::testing::Test
{
protected:
    SkeuomorphicLookAndFeel look;
};
} // namespace

TEST_F (LookTest, ColourTable)
{
    // Each case pairs a colour id with the exact ARGB the look must return. The top byte is alpha,
    // so 0x66ffd400 is a translucent form of 0xffffd400.
    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    // clang-format off
    const Case cases[] = {
        { juce::Label::textColourId,                      0xfff5f0e0 },
        { juce::TextButton::textColourOffId,              0xfff5f0e0 },
        { juce::TextButton::textColourOnId,               0xff0d0d0d },
        { juce::ComboBox::backgroundColourId,             0xff262626 },
        { juce::ComboBox::textColourId,                   0xfff5f0e0 },
        { juce::ComboBox::outlineColourId,                0x66ffd400 },
        { juce::ComboBox::arrowColourId,                  0xffffd400 },
        { juce::PopupMenu::backgroundColourId,            0xff1a1a1a },
        { juce::PopupMenu::textColourId,                  0xfff5f0e0 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffffd400 },
        { juce::PopupMenu::highlightedTextColourId,       0xff0d0d0d },
        { juce::TextEditor::backgroundColourId,           0xff0d0d0d },
        { juce::TextEditor::textColourId,                 0xfff5f0e0 },
        { juce::TextEditor::outlineColourId,              0x66ffd400 },
        { juce::TextEditor::focusedOutlineColourId,       0xffffd400 },
        { juce::Slider::textBoxBackgroundColourId,        0xff0d0d0d },
        { juce::Slider::textBoxTextColourId,              0xffffdb2a }, // accent brightened by 0.2
        { juce::Slider::textBoxOutlineColourId,           0x00000000 },
        { juce::Slider::rotarySliderFillColourId,         0xffffd400 },
        { juce::AlertWindow::backgroundColourId,          0xff1a1a1a },
        { juce::AlertWindow::textColourId,                0xfff5f0e0 },
        { juce::AlertWindow::outlineColourId,             0x80ffd400 },
        { juce::TooltipWindow::backgroundColourId,        0xff1a1a1a },
        { juce::TooltipWindow::textColourId,              0xfff5f0e0 },
        { juce::TooltipWindow::outlineColourId,           0x80ffd400 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Tracing the id in hex makes a failure name the colour id that differs.
        SCOPED_TRACE (juce::String::toHexString (c.id));
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb);
    }
    // Palette::dim is checked on the palette itself, not through findColour.
    EXPECT_EQ (Palette::dim.getARGB(), 0xff8a8270u);
}

TEST_F (LookTest, FontsBySize)
{
    juce::TextButton button;
    struct Case
    {
        juce::Font font;
        float height;
        const char* style;
    };
    juce::ComboBox box;
    box.setSize (120, 24);
    juce::ComboBox tallBox;
    tallBox.setSize (120, 40);
    // The text-button font follows the height passed in (28 gives 16, 16 gives 10). The combo-box
    // font stays at 16 for boxes 24 and 40 high, and every case must be Roboto Condensed.
    const Case cases[] = {
        { look.getTextButtonFont (button, 28), 16.0f, "Regular" },
        { look.getTextButtonFont (button, 16), 10.0f, "Regular" },
        { look.getComboBoxFont (box), 16.0f, "Regular" },
        { look.getComboBoxFont (tallBox), 16.0f, "Regular" },
        { look.getPopupMenuFont(), 15.0f, "Regular" },
        { look.getAlertWindowMessageFont(), 15.0f, "Regular" },
        { look.getAlertWindowTitleFont(), 18.0f, "Bold" },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        // The index names the failing case, since fonts have no short readable form.
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ (cases[i].font.getHeight(), cases[i].height);
        EXPECT_EQ (cases[i].font.getTypefaceName(), "Roboto Condensed");
        EXPECT_EQ (cases[i].font.getTypefaceStyle(), cases[i].style);
    }
}

TEST_F (LookTest, LabelsInSliderTextBoxesAreBold)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    slider.setSize (60, 60);
    // If several Label children existed, the last one found would be taken; the test needs just
    // one, the slider's value box.
    juce::Label* textBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;
    ASSERT_NE (textBox, nullptr);
    // The look gives the slider's value box a 12-pixel centred font and an accent outline while
    // editing, and getLabelFont makes it bold.
    EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 12.0f);
    EXPECT_EQ (textBox->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (textBox->findColour (juce::Label::outlineWhenEditingColourId), Palette::accent);
    EXPECT_EQ (look.getLabelFont (*textBox).getTypefaceStyle(), "Bold");

    juce::Label plain;
    plain.setFont (juce::Font (11.0f));
    // A label outside a slider keeps the height of the font it was given and gets the Regular
    // style.
    const auto font = look.getLabelFont (plain);
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
    slider.setLookAndFeel (nullptr);
}

TEST_F (LookTest, ComboBoxTextSitsLeftOfTheChevron)
{
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 120, 24);
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // In a 120 x 24 box the text label spans x 6 to 104, leaving the right 16 pixels to the
    // chevron.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 1, 98, 22));

    // The chevron is drawn around x = 108 in the accent; the text area holds none of it.
    const auto image = guitest::paintComponent (box);
    // The probe {103, 8, 11, 9} covers x 103 to 113 around the chevron and must hold more than 3
    // accent pixels. The text-area probe covering x 20 to 79 must hold none.
    EXPECT_GT (countHue (image, Palette::accent, { 103, 8, 11, 9 }), 3);
    EXPECT_EQ (countHue (image, Palette::accent, { 20, 6, 60, 12 }), 0);
    box.setLookAndFeel (nullptr);
}

TEST_F (LookTest, KnobGeometryAndTicks)
{
    // A 60 x 60 knob with a 14-pixel text box below: the knob area is 60 x 46.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
    slider.setLookAndFeel (&look);
    slider.setSize (60, 60);
    const auto layout = look.getSliderLayout (slider);
    // TextBoxBelow with a 14-pixel box takes the bottom 14 rows, so the knob keeps 60 x (60 - 14)
    // = 60 x 46.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 60, 46));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 46, 60, 14));

    struct Case
    {
        juce::Rectangle<int> area;
        float radius, capRadius;
        bool ticks;
    };
    // The expected radii equal half the shorter side less 2, clamped at zero: 46 / 2 - 2 = 21, 40
    // / 2 - 2 = 18, 4 / 2 - 2 = 0, and 2 / 2 - 2 goes below zero and is held at 0. Each cap radius
    // is about 0.758 of its radius (15.918 / 21, 13.644 / 18). Only the 60 x 46 area gets ticks.
    const Case cases[] = {
        { layout.sliderBounds, 21.0f, 15.918f, true },
        { { 0, 0, 40, 40 }, 18.0f, 13.644f, false },
        { { 0, 0, 4, 4 }, 0.0f, 0.0f, false },
        { { 0, 0, 2, 30 }, 0.0f, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto k = SkeuomorphicLookAndFeel::getKnobGeometry (c.area);
        EXPECT_NEAR (k.radius, c.radius, 1e-3);
        EXPECT_NEAR (k.capRadius, c.capRadius, 1e-3);
        EXPECT_EQ (k.hasTicks, c.ticks);
    }

    // A knob without a text box keeps its whole area.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // With NoTextBox the layout returns all 60 rows to the knob.
    EXPECT_EQ (look.getSliderLayout (slider).sliderBounds.getHeight(), 60);
    slider.setLookAndFeel (nullptr);
}

TEST_F (LookTest, ValueArcRunsFromStartOrFromTheMiddle)
{
    const auto red = juce::Colour (0xffff0000);
    struct Case
    {
        bool bipolar;
        double value; // of 0..1
        bool arcVisible;
    };
    // A plain knob draws its arc from the start, so value 0 shows none. A bipolar knob draws from
    // the middle, so 0.5 shows none and values on either side do.
    const Case cases[] = {
        { false, 0.0, false }, { false, 0.5, true }, { false, 1.0, true },
        { true, 0.5, false },  { true, 0.25, true }, { true, 0.8, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bipolar ? "bipolar " : "") + juce::String (c.value));
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setRange (0.0, 1.0);
        slider.setValue (c.value, juce::dontSendNotification);
        // The look reads the "bipolar" property from the slider's properties to choose where the
        // arc starts.
        slider.getProperties().set ("bipolar", c.bipolar);
        // A pure red fill sets the arc apart from the look's other colours, so countHue measures
        // only the arc.
        slider.setColour (juce::Slider::rotarySliderFillColourId, red);
        slider.setSize (60, 60);
        const auto image = guitest::paintComponent (slider);
        // More than 20 red pixels counts as a visible arc; on failure the streamed count shows how
        // far off it was.
        EXPECT_EQ (countHue (image, red) > 20, c.arcVisible) << countHue (image, red);
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (LookTest, DisabledKnobDimsItsArc)
{
    const auto red = juce::Colour (0xffff0000);
    // The brightest red of the value arc, which lies over the near-black track.
    auto brightestArcRed = [&] (bool enabled) {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setValue (slider.getMaximum(), juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, red);
        slider.setEnabled (enabled);
        slider.setSize (60, 60);
        const auto image = guitest::paintComponent (slider);
        slider.setLookAndFeel (nullptr);
        int brightest = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts as arc red only when its red channel is more than three times
                // both green and blue, which leaves out the grey and black parts.
                if (c.getRed() > 3 * c.getGreen() && c.getRed() > 3 * c.getBlue())
                    brightest = std::max (brightest, (int) c.getRed());
            }
        return brightest;
    };
    EXPECT_GT (brightestArcRed (true), 230);
    // 45 % of the arc over the translucent track: about half as bright.
    EXPECT_GT (brightestArcRed (false), 100);
    EXPECT_LT (brightestArcRed (false), 170);
}

TEST_F (LookTest, ToggleLampColours)
{
    const auto green = juce::Colour (0xff00c040);
    const auto blue = juce::Colour (0xff2060ff);
    struct Case
    {
        const char* what;
        std::optional<juce::Colour> lit, tick;
        juce::Colour expected;
    };
    // The lamp colour is chosen in order: the "lit" property first, then the owner's tickColourId,
    // and otherwise Palette::accent.
    const Case cases[] = {
        { "neither: amber", std::nullopt, std::nullopt, Palette::accent },
        { "lit: its colour", green, std::nullopt, green },
        { "tick colour set by the owner", std::nullopt, blue, blue },
        { "lit wins over the tick colour", green, blue, green },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ToggleButton toggle ("SYNC");
        toggle.setLookAndFeel (&look);
        if (c.lit)
            toggle.getProperties().set ("lit", (juce::int64) c.lit->getARGB());
        if (c.tick)
            toggle.setColour (juce::ToggleButton::tickColourId, *c.tick);
        toggle.setSize (80, 24);
        EXPECT_EQ (SkeuomorphicLookAndFeel::getLampColour (toggle), c.expected);

        toggle.setToggleState (true, juce::dontSendNotification);
        const auto lit = guitest::paintComponent (toggle);
        // The probe {3, 3, 10, 18} covers the lamp. Lit, it must show more than 100 pixels of the
        // chosen colour; off, it must show none.
        EXPECT_GT (countHue (lit, c.expected, { 3, 3, 10, 18 }), 100);

        toggle.setToggleState (false, juce::dontSendNotification);
        const auto off = guitest::paintComponent (toggle);
        EXPECT_EQ (countHue (off, c.expected, { 3, 3, 10, 18 }), 0);
        toggle.setLookAndFeel (nullptr);
    }
}

TEST_F (LookTest, DisabledToggleIsTranslucent)
{
    juce::ToggleButton toggle ("ROLL");
    toggle.setLookAndFeel (&look);
    toggle.setSize (80, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    // Pixel (6, 12) lies inside the lamp and is fully opaque while the toggle is enabled.
    EXPECT_EQ (guitest::paintComponent (toggle).getPixelAt (6, 12).getAlpha(), 255);
    toggle.setEnabled (false);
    // Disabled, the toggle is drawn at 0.45 opacity: 0.45 x 255 = 114.75, so 115 within 3.
    EXPECT_NEAR (guitest::paintComponent (toggle).getPixelAt (6, 12).getAlpha(), 115, 3); // 0.45
    toggle.setLookAndFeel (nullptr);
}

TEST_F (LookTest, TextButtonFaceAndOutline)
{
    juce::TextButton button ("EXPORT");
    button.setLookAndFeel (&look);
    button.setSize (100, 28);
    const auto off = guitest::paintComponent (button);
    // Off: the dark grey face, whatever the button colour.
    const auto face = off.getPixelAt (4, 14);
    EXPECT_LT (face.getBrightness(), 0.25f);
    EXPECT_EQ (face.getAlpha(), 255);

    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3080ff));
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = guitest::paintComponent (button);
    // Once toggled on, the face takes buttonOnColourId, so the left strip {3, 3, 12, 22} must show
    // more than 50 pixels of that blue.
    EXPECT_GT (countHue (on, juce::Colour (0xff3080ff), { 3, 3, 12, 22 }), 50);
    button.setLookAndFeel (nullptr);
}

TEST (EditorLook, InstalledOnTheEditorOnlyNeverAsTheDefault)
{
    DuvaKAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // Creating the editor must not replace the process-wide default look, which stays a
    // non-skeuomorphic one.
    EXPECT_EQ (dynamic_cast<SkeuomorphicLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // The editor's first child is taken as its content; it and each of its direct children must
    // resolve to the skeuomorphic look.
    auto* content = editor->getChildComponent (0);
    ASSERT_NE (content, nullptr);
    EXPECT_NE (dynamic_cast<SkeuomorphicLookAndFeel*> (&content->getLookAndFeel()), nullptr);
    for (auto* child : content->getChildren())
        EXPECT_NE (dynamic_cast<SkeuomorphicLookAndFeel*> (&child->getLookAndFeel()), nullptr);
}

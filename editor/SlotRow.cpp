#include "editor/SlotRow.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "model/InstrumentTable.h"

#include <cstring>

namespace
{
using Apvts = juce::AudioProcessorValueTreeState;

juce::Colour instColour (int inst)
{
    return juce::Colour (getInstInfo (inst).colour);
}
} // namespace

// The row's own picture, as JUCE's buffered component image keeps it, with one pass less:
// where the row has to be redrawn at one picture pixel per row pixel, the plate's pixels are
// copied in and only the controls are drawn over them. Clearing to transparent and blending
// the plate over that gave the same pixels at twice the cost, the largest share of a rack
// repaint after a kit load. Other pixel scales draw everything as before.
class SlotRow::PlateCache : public juce::CachedComponentImage
{
public:
    explicit PlateCache (SlotRow& r) noexcept : row (r) {}

    void paint (juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = row.getLocalBounds();
        const auto imageBounds = bounds * scale;

        if (image.isNull() || image.getBounds() != imageBounds)
        {
            image = juce::Image (juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()),
                                 juce::jmax (1, imageBounds.getHeight()), true);
            validArea.clear();
        }

        if (! validArea.containsRectangle (bounds))
        {
            juce::RectangleList<int> stale (bounds);
            stale.subtract (validArea);
            const bool copyPlate = imageBounds == bounds && ! bounds.isEmpty() && ! stale.isEmpty();
            if (copyPlate)
                copyPlateInto (stale);

            juce::Graphics imageGraphics (image);
            auto& context = imageGraphics.getInternalContext();
            context.addTransform (juce::AffineTransform::scale (scale));
            for (auto& r : validArea)
                context.excludeClipRectangle (r);
            if (! copyPlate)
            {
                context.setFill (juce::Colours::transparentBlack);
                context.fillRect (bounds, true);
                context.setFill (juce::Colours::black);
            }
            const juce::ScopedValueSetter<bool> plated (row.plateInBuffer, copyPlate);
            row.paintEntireComponent (imageGraphics, true);
        }

        validArea = bounds;
        g.setColour (juce::Colours::black.withAlpha (row.getAlpha()));
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                                     (float) bounds.getHeight() / (float) imageBounds.getHeight()),
                                false);
    }

    bool invalidateAll() override { validArea.clear(); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { validArea.subtract (area); return true; }
    void releaseResources() override { image = juce::Image(); }

private:
    void copyPlateInto (const juce::RectangleList<int>& stale)
    {
        const auto& plate = row.getPlate ((float) image.getWidth(), (float) image.getHeight(), 1.0f);
        const juce::Image::BitmapData from (plate, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (image, juce::Image::BitmapData::writeOnly);
        for (const auto& r : stale)
        {
            const auto area = r.getIntersection (image.getBounds());
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y),
                             (size_t) area.getWidth() * (size_t) to.pixelStride);
        }
    }

    SlotRow& row;
    juce::Image image;
    juce::RectangleList<int> validArea;

    JUCE_DECLARE_NON_COPYABLE (PlateCache)
};

SlotRow::SlotRow (DuvaKAudioProcessor& p, int instrument)
    : processor (p), inst (clampInst (instrument))
{
    const juce::String name = getInstInfo (inst).name;
    auto& apvts = processor.parameters;
    auto id = [this] (const char* suffix) { return makeSlotParamId (inst, suffix); };

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setFont (getBoldFont (13.0f));
    nameLabel.setColour (juce::Label::textColourId, instColour (inst));
    addAndMakeVisible (nameLabel);

    modeBox.addItem ("Sample", 1);
    modeBox.addItem ("Synth", 2);
    modeBox.addItem ("Hybrid", 3);
    modeBox.setTooltip ("Sample: plays loaded one-shots. Synth: the built-in drum synth. Hybrid: synth transient under a sample body.");
    addAndMakeVisible (modeBox);
    modeAttachment = std::make_unique<Apvts::ComboBoxAttachment> (apvts, id (ParamIds::mode), modeBox);

    struct SliderSetup { juce::Slider& slider; int boxWidth; juce::String tooltip; };
    const SliderSetup sliders[] = {
        { gainSlider, 44, name + " output gain." },
        { panSlider, 40, name + " stereo pan." },
        { velSenseSlider, 34, name + " velocity sensitivity: 100% plays each hit at its own detected/entered velocity "
                                     "(full dynamics); lower values flatten that out, and 0% plays every hit at full "
                                     "velocity regardless." },
    };
    for (const auto& s : sliders)
    {
        s.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        s.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, s.boxWidth, 16);
        s.slider.setTooltip (s.tooltip);
        addAndMakeVisible (s.slider);
    }
    gainAttachment = std::make_unique<Apvts::SliderAttachment> (apvts, id (ParamIds::gain), gainSlider);
    panAttachment = std::make_unique<Apvts::SliderAttachment> (apvts, id (ParamIds::pan), panSlider);
    velSenseAttachment = std::make_unique<Apvts::SliderAttachment> (apvts, id (ParamIds::velSense), velSenseSlider);

    muteButton.setTooltip ("Mute " + name + ".");
    soloButton.setTooltip ("Solo " + name + " (mutes every other instrument while any slot is soloed).");
    addAndMakeVisible (muteButton);
    addAndMakeVisible (soloButton);
    muteAttachment = std::make_unique<Apvts::ButtonAttachment> (apvts, id (ParamIds::mute), muteButton);
    soloAttachment = std::make_unique<Apvts::ButtonAttachment> (apvts, id (ParamIds::solo), soloButton);

    synthButton.setTooltip ("Open the full synth editor for this instrument.");
    synthButton.onClick = [this] { synthClicked(); };
    addAndMakeVisible (synthButton);

    rollButton.setToggleState (processor.lanes[inst], juce::dontSendNotification);
    rollButton.setColour (juce::ToggleButton::tickColourId, instColour (inst));
    rollButton.setTooltip ("Show/hide " + name + "'s lane in the piano roll. Hiding lanes you don't need gives the ones "
                           "you do more room to see.");
    rollButton.onClick = [this] { rollClicked(); };
    addAndMakeVisible (rollButton);

    // The window repaints everything after each document change (and on every tick of an
    // analysis), while a row's own picture changes only when one of its controls does: the
    // row keeps its picture, at the window's pixel scale, and redraws only what changed.
    setCachedComponentImage (new PlateCache (*this));

    infoLabel.setFont (getBodyFont (10.5f));
    infoLabel.setColour (juce::Label::textColourId, Palette::dim);
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    // The row leaves the info little width but two lines' height: no top and bottom margin,
    // so that "3 samples, velocity-layered" wraps instead of being cut.
    infoLabel.setBorderSize ({ 0, 2, 0, 2 });
    addAndMakeVisible (infoLabel);

    syncFromProcessor();
}

SlotRow::~SlotRow()
{
    // The attachments listen to the controls, so they go before them (reverse declaration).
    soloAttachment.reset();
    muteAttachment.reset();
    velSenseAttachment.reset();
    panAttachment.reset();
    gainAttachment.reset();
    modeAttachment.reset();
}

void SlotRow::resized()
{
    auto area = getLocalBounds().reduced (10, 3);
    auto take = [&area] (int width) { return area.removeFromLeft (width); };

    take (8);
    nameLabel.setBounds (take (108));
    modeBox.setBounds (take (86));
    take (6);
    muteButton.setBounds (take (22));
    take (2);
    soloButton.setBounds (take (22));
    take (6);
    rollButton.setBounds (take (40));
    take (8);
    gainSlider.setBounds (take (108));
    take (6);
    panSlider.setBounds (take (86));
    take (6);
    velSenseSlider.setBounds (take (66));
    take (8);
    synthButton.setBounds (take (56));
    take (8);
    infoLabel.setBounds (area);
}

void SlotRow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The copper plate's translucent gradient is most of a rack repaint, and it changes only
    // with the row's size and the window's scale: it is drawn once into an image at the
    // physical resolution and copied from there.
    if (! plateInBuffer)
    {
        const float scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto& plate = getPlate (w, h, scale);
        g.drawImageTransformed (plate, juce::AffineTransform::scale (w / (float) plate.getWidth(), h / (float) plate.getHeight()));
    }

    if (dragHover)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle ({ 1.5f, 1.5f, w - 3.0f, h - 3.0f }, 4.0f, 2.0f);
    }
}

const juce::Image& SlotRow::getPlate (float w, float h, float scale)
{
    const int pw = juce::jmax (1, juce::roundToInt (w * scale)), ph = juce::jmax (1, juce::roundToInt (h * scale));
    if (plateImage.isNull() || plateImage.getWidth() != pw || plateImage.getHeight() != ph)
    {
        plateImage = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics pg (plateImage);
        pg.addTransform (juce::AffineTransform::scale ((float) pw / w, (float) ph / h));
        drawRowPlate (pg, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, 4.0f);
        pg.setColour (instColour (inst).withAlpha ((juce::uint8) 0xd9));
        pg.fillRoundedRectangle ({ 2.0f, 4.0f, 4.0f, h - 8.0f }, 2.0f);
    }
    return plateImage;
}

bool SlotRow::isAudioFileName (const juce::String& path)
{
    const juce::String name = juce::File::createFileWithoutCheckingPath (path).getFileName();
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const juce::String ext = name.substring (dot).toLowerCase();
    for (const char* known : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" })
        if (ext == known)
            return true;
    return false;
}

juce::String SlotRow::describeBank (const SampleBank* bank)
{
    const int n = bank == nullptr ? 0 : (int) bank->layers.size();
    if (n == 0)
        return {};
    return juce::String (n) + (n == 1 ? " sample" : " samples, velocity-layered");
}

bool SlotRow::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (isAudioFileName (f))
            return true;
    return false;
}

void SlotRow::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SlotRow::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SlotRow::filesDropped (const juce::StringArray& paths, int, int)
{
    dragHover = false;
    repaint();

    juce::Array<juce::File> files;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            files.add (juce::File (path));
    if (files.isEmpty())
        return;

    // Decoding long files here would freeze the window; the processor decodes in the
    // background and installs the bank through the same operation kits and state use.
    ++pendingDrops;
    juce::Component::SafePointer<SlotRow> self (this);
    processor.setSlotSamplesInBackground (inst, files, [self] (bool loaded, const auto& refused)
    {
        if (self != nullptr)
            self->samplesLoaded (loaded, refused);
    });
}

void SlotRow::samplesLoaded (bool loaded, const std::vector<DuvaKAudioProcessor::FileProblem>& refused)
{
    pendingDrops = juce::jmax (0, pendingDrops - 1);
    if (loaded)
        modeBox.setSelectedId (1, juce::sendNotificationSync); // the slot plays what was dropped
    syncFromProcessor();
    repaint();
    if (refused.empty())
        return;

    auto message = DuvaKAudioProcessor::describeFileProblems (refused);
    message << "\n\n"
            << (loaded ? "The other files play as " + juce::String (getInstInfo (inst).name) + "'s samples."
                       : juce::String (getInstInfo (inst).name) + " keeps the sound it had.");
    showEditorMessage (loaded ? "Samples Left Out" : "Samples Not Loaded", message, *this, *this, getLookAndFeel());
}

juce::String SlotRow::describeSampleProblems (const std::vector<SampleProblem>& problems)
{
    if (problems.empty())
        return {};
    // The reason first: the row is narrow, and the tooltip holds the whole path.
    const auto& first = problems.front();
    juce::String text = first.reason.substring (0, 1).toUpperCase() + first.reason.substring (1) + ": "
                        + juce::File (first.path).getFileName();
    if (problems.size() > 1)
        text << " (+" << (int) problems.size() - 1 << " more)";
    return text;
}

void SlotRow::syncFromProcessor()
{
    rollButton.setToggleState (processor.lanes[inst], juce::dontSendNotification);

    // A saved sample that did not come back is said on the row it belongs to, in full in the
    // tooltip, for as long as the slot plays without it.
    const auto problems = processor.getSampleProblems (inst);
    juce::String text, tooltip;
    if (problems.empty())
    {
        text = describeBank (processor.engine.slots[inst].bank.load().get());
    }
    else
    {
        text = describeSampleProblems (problems);
        tooltip = "Samples that could not be loaded:";
        for (const auto& p : problems)
            tooltip << "\n" << p.path << ": " << p.reason;
        if (processor.engine.slots[inst].synthStandsIn.load())
            tooltip << "\nThe synth plays in their place until samples are dropped here.";
    }
    if (infoLabel.getText() != text || infoLabel.getTooltip() != tooltip)
    {
        infoLabel.setText (text, juce::dontSendNotification);
        infoLabel.setTooltip (tooltip);
        infoLabel.setColour (juce::Label::textColourId, problems.empty() ? Palette::dim : Palette::accent);
    }
}

void SlotRow::synthClicked()
{
    if (onOpenSynth)
        onOpenSynth (inst);
}

void SlotRow::rollClicked()
{
    processor.lanes[inst] = rollButton.getToggleState();
}

#pragma once

// The window the host sees. It owns one content component of a fixed base size and shows it
// uniformly scaled to the window: the host may resize it between 40 % and 200 % of the base
// size at the base aspect ratio, and the content is told each whole-percent zoom so that it
// can show it and remember it. The content lays itself out once, in base coordinates.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ZoomableEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    class Content : public juce::Component
    {
    public:
        // The zoom stored earlier; 0 or less means none.
        virtual int getSavedZoomPercent() = 0;
        // The zoom to open at when none is stored.
        virtual int getDefaultZoomPercent() { return 100; }
        // The whole-percent zoom now shown. `store` is false while the wrapper is being built,
        // so merely opening the window changes nothing that is saved.
        virtual void zoomChanged (int percent, bool store) = 0;
    };

    static constexpr int minPercent = 40;
    static constexpr int maxPercent = 200;

    // Room a window needs beyond the editor when nothing tells: a title bar above it.
    static constexpr int assumedTitleBarHeight = 40;

    // The user area (the part of the screen left free by task bars) the window should fit;
    // none when no screen is known. The default reads the display the editor is on, or the one
    // under the mouse while it is on none.
    using UserAreaSource = std::function<std::optional<juce::Rectangle<int>>()>;

    ZoomableEditor (juce::AudioProcessor& processor, std::unique_ptr<Content> content, juce::Colour background,
                    UserAreaSource userArea = {});
    ~ZoomableEditor() override;

    // Resizes the window to the percent (clamped to 40..200) of the base size, or to the
    // largest percent (in 5 % steps, as on opening) at which the window and its frame fit the
    // screen's user area, keeping its position. When the wrapper moves its top-level window (the
    // Standalone's), a window now reaching past the user area is moved back onto it; a host's
    // window is left where the host put it.
    void setZoomPercent (int percent);
    // Whether the top-level window is this program's to move: true in the Standalone.
    void setMovesTopLevelWindow (bool moves) noexcept { movesTopLevelWindow = moves; }
    // Once the window shows: shrinks a window whose real frame leaves it larger than the user
    // area and, when it moves its top-level window, brings that onto the user area. Runs by
    // itself once after opening; public for tests.
    void fitShownWindowToScreen();
    // The largest zoom, in 5 % steps, at which the base size plus the margins fits the user
    // area; -1 when no screen is known.
    int fitZoomToDisplay (int baseW, int baseH, int marginW, int marginH) const;

    Content& getContent() const noexcept { return *content; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // What the top-level window adds around the editor: its own frame (a Standalone's title
    // bar) and the system's, but at least a title bar's height.
    juce::Point<int> getWindowFrameSize() const;
    void keepTopLevelWindowOnScreen();
    void timerCallback() override;

    std::unique_ptr<Content> content;
    juce::Colour backgroundColour;
    int baseWidth = 1;
    int baseHeight = 1;
    int lastPercent = -1;
    bool constructed = false;
    UserAreaSource userAreaSource;
    bool movesTopLevelWindow = false;
    int showingChecksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomableEditor)
};

// The arithmetic of the wrapper, apart from any window or screen.
namespace ZoomMath
{
// The fit of fitZoomToDisplay for a given user area; -1 for an area without width or height.
int fitZoomToUserArea (juce::Rectangle<int> userArea, int baseW, int baseH, int marginW, int marginH);
// The zoom a new window opens at from the saved zoom (0 or less: none), the content's default
// and the fit to the display (-1: unknown), given the fit function of the margins used.
int chooseOpeningZoom (int savedPercent, int defaultPercent,
                       const std::function<int (int marginW, int marginH)>& fitWithMargins);
// The uniform scale shown for a window size: the larger ratio when the two differ by at most
// one pixel at the larger base side (a host rounding the aspect), else the smaller.
float scaleForWindow (int width, int height, int baseW, int baseH);
// The window size for a percent, clamped to 40..200.
juce::Point<int> windowSizeForPercent (int percent, int baseW, int baseH);
// The zoom a request is given: the request clamped to 40..200, lowered to the fit of the
// window plus its frame (the room the top-level window adds around it) to the user area, in
// 5 % steps and never below 40. With no usable user area, the clamped request.
int largestFittingPercent (int requested, std::optional<juce::Rectangle<int>> userArea, juce::Point<int> frame,
                           int baseW, int baseH);
// Where a window with these bounds (frame included) goes to lie within the user area: moved as
// little as possible, its top-left kept on the area when it is larger than the area.
juce::Point<int> positionWithinUserArea (juce::Rectangle<int> window, juce::Rectangle<int> userArea);
} // namespace ZoomMath

// The zoom steps of the SIZE menu: 50, 60, 70, 75, 80, 90, 100, 110, 125, 150, 175, 200. The
// index of a step plus one is its item id.
const std::vector<int>& getUiScaleOptions();
// Replaces the combo box's items by the zoom steps ("50%" ... "200%"), without notifying.
void fillUiScaleCombo (juce::ComboBox& combo);

// The scaling wrapper: opening size from the saved zoom and the screen, host resizes, the SIZE
// menu, and the zoom the main window stores. The screen's user area is injected, so the cases
// do not depend on the X server the tests run under.

#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/ZoomableEditor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct Report
{
    int percent;
    bool store;
    bool operator== (const Report& o) const { return percent == o.percent && store == o.store; }
};

std::ostream& operator<< (std::ostream& os, const Report& r)
{
    return os << "{" << r.percent << ", " << (r.store ? "store" : "no store") << "}";
}

class RecordingContent : public ZoomableEditor::Content
{
public:
    RecordingContent (int savedPercent, int defaultPercent) : saved (savedPercent), fallback (defaultPercent)
    {
        setSize (1280, 860);
    }
    int getSavedZoomPercent() override { return saved; }
    int getDefaultZoomPercent() override { return fallback; }
    void zoomChanged (int percent, bool store) override { reports.push_back ({ percent, store }); }

    int saved, fallback;
    std::vector<Report> reports;
};

ZoomableEditor::UserAreaSource areaOf (std::optional<juce::Rectangle<int>> area)
{
    return [area] { return area; };
}

class ZoomableEditorTest : public ::testing::Test
{
protected:
    std::unique_ptr<ZoomableEditor> open (int saved, int fallback, std::optional<juce::Rectangle<int>> userArea)
    {
        auto content = std::make_unique<RecordingContent> (saved, fallback);
        recorder = content.get();
        return std::make_unique<ZoomableEditor> (processor, std::move (content), juce::Colour (0xff0d0d0d),
                                                 areaOf (userArea));
    }

    DuvaKAudioProcessor processor;
    RecordingContent* recorder = nullptr;
};

const juce::Rectangle<int> fullHd (0, 0, 1920, 1040);
// A screen on which every zoom fits, for the cases about something else.
const juce::Rectangle<int> hugeScreen (0, 0, 8000, 5000);

// A top-level window as the Standalone's: a title bar above the editor, and a size that
// follows the editor's.
class FramingWindow : public juce::Component
{
public:
    static constexpr int titleBar = 30;
    explicit FramingWindow (juce::Component& editorToHold) : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, titleBar);
        childBoundsChanged (&editor);
    }
    void childBoundsChanged (juce::Component*) override
    {
        setSize (editor.getWidth(), editor.getHeight() + titleBar);
    }
    juce::Component& editor;
};
} // namespace

TEST (ZoomMath, FitToUserAreaInFivePercentSteps)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int marginW, marginH, expected;
    };
    // clang-format off
    const Case cases[] = {
        { fullHd,                            260, 110, 105 }, // min (930 / 860, 1660 / 1280) = 1.0814
        { fullHd,                              0,  40, 115 }, // min (1000 / 860, 1920 / 1280) = 1.1628
        { { 0, 0, 1280, 680 },               260, 110,  65 },
        { { 0, 0, 2560, 1440 },                0,  40, 160 },
        { { 0, 0, 300, 200 },                260, 110,  40 }, // never below 40, even when nothing fits
        { { 0, 0, 20000, 20000 },              0,   0, 200 }, // never above 200
        { { 100, 50, 1920, 1040 },           260, 110, 105 }, // the area's position does not matter
        { { 0, 0, 0, 1040 },                   0,   0,  -1 }, // no usable user area
        { { 0, 0, 1920, -5 },                  0,   0,  -1 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " margins " + juce::String (c.marginW) + "," + juce::String (c.marginH));
        EXPECT_EQ (ZoomMath::fitZoomToUserArea (c.area, 1280, 860, c.marginW, c.marginH), c.expected);
    }
}

TEST (ZoomMath, LargestFittingPercentKeepsTheWindowOnTheScreen)
{
    struct Case
    {
        const char* what;
        int requested;
        std::optional<juce::Rectangle<int>> area;
        juce::Point<int> frame;
        int expected;
    };
    const juce::Rectangle<int> wuxga (0, 0, 1920, 1200);
    // clang-format off
    const Case cases[] = {
        { "150 on 1920 x 1200: the largest that fits, 130",   150, wuxga,  { 0, 40 },  130 }, // 1160 / 860 = 1.349
        { "200 on 1920 x 1200: 130 too",                      200, wuxga,  { 0, 40 },  130 },
        { "125 fits as asked",                                125, wuxga,  { 0, 40 },  125 },
        { "a taller frame leaves less: 125",                  150, wuxga,  { 0, 100 }, 125 }, // 1100 / 860 = 1.279
        { "a narrow screen limits by width",                  150, juce::Rectangle<int> (0, 0, 1280, 1440), { 16, 40 }, 95 },
        { "the screen's position does not matter",            150, wuxga.withPosition (1920, 0), { 0, 40 }, 130 },
        { "nothing fits: still 40",                           100, juce::Rectangle<int> (0, 0, 300, 200), { 0, 40 }, 40 },
        { "a request below 40 is raised to 40",                10, wuxga,  { 0, 40 },   40 },
        { "no screen known: the request as asked",            150, std::nullopt,        { 0, 40 }, 150 },
        { "no screen known: still clamped to 200",            500, std::nullopt,        { 0, 40 }, 200 },
        { "a screen without user area: the request",          150, juce::Rectangle<int> (), { 0, 40 }, 150 },
        { "a huge screen: 200",                               200, hugeScreen,          { 0, 40 }, 200 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ZoomMath::largestFittingPercent (c.requested, c.area, c.frame, 1280, 860), c.expected);
    }
}

TEST (ZoomMath, WindowIsMovedOntoTheUserArea)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> window;
        juce::Point<int> expected;
    };
    const juce::Rectangle<int> area (0, 30, 1920, 1170); // a panel across the top
    // clang-format off
    const Case cases[] = {
        { "inside: stays",                         { 100, 100, 1300, 900 },  { 100, 100 } },
        { "bottom past the area: moved up",        { 100, 500, 1300, 900 },  { 100, 300 } },
        { "right past the area: moved left",       { 1000, 100, 1300, 900 }, { 620, 100 } },
        { "above the area: moved down",            { 100, 0, 1300, 900 },    { 100, 30 } },
        { "larger than the area: top-left on it",  { 200, 400, 2000, 1300 }, { 0, 30 } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ZoomMath::positionWithinUserArea (c.window, area), c.expected);
    }
    EXPECT_EQ (ZoomMath::positionWithinUserArea ({ 5, 6, 10, 10 }, {}), juce::Point<int> (5, 6));
}

TEST (ZoomMath, ScaleForWindowToleratesOnePixelOfAspectRounding)
{
    // 1000 x 672: 0.78125 against 0.78140, within a pixel, so the larger ratio is shown.
    EXPECT_FLOAT_EQ (ZoomMath::scaleForWindow (1000, 672, 1280, 860), 672.0f / 860.0f);
    EXPECT_EQ (juce::roundToInt (ZoomMath::scaleForWindow (1000, 672, 1280, 860) * 100.0f), 78);
    // A window far off the aspect shows the content whole: the smaller ratio.
    EXPECT_FLOAT_EQ (ZoomMath::scaleForWindow (1280, 1720, 1280, 860), 1.0f);
    EXPECT_FLOAT_EQ (ZoomMath::scaleForWindow (2560, 860, 1280, 860), 1.0f);
    EXPECT_EQ (ZoomMath::scaleForWindow (0, 0, 1280, 860), 0.0f);
}

TEST_F (ZoomableEditorTest, OpeningSizeFromSavedZoomAndScreen)
{
    struct Case
    {
        const char* what;
        int saved;
        std::optional<juce::Rectangle<int>> userArea;
        int width, height;
    };
    // clang-format off
    const Case cases[] = {
        { "fresh, 1920 x 1040: the default 80 %",           0, fullHd,                          1024,  688 },
        { "fresh, 1280 x 680: the fit (65 %) wins",          0, juce::Rectangle<int> (0, 0, 1280, 680), 832, 559 },
        { "saved 150 on 1920 x 1040: the fit, 115 %",      150, fullHd,                          1472,  989 },
        { "saved 150 on 2560 x 1440: 150 %",               150, juce::Rectangle<int> (0, 0, 2560, 1440), 1920, 1290 },
        { "saved 30: clamped to 40 %",                      30, fullHd,                           512,  344 },
        { "saved 500: clamped to 200 %, then the fit",     500, fullHd,                          1472,  989 },
        { "saved 500, huge screen: 200 %",                 500, juce::Rectangle<int> (0, 0, 8000, 5000), 2560, 1720 },
        { "negative saved counts as none",                 -20, fullHd,                          1024,  688 },
        { "no screen known: the default",                    0, std::nullopt,                    1024,  688 },
        { "no screen known: the saved zoom",               150, std::nullopt,                    1920, 1290 },
        { "a screen without user area: the saved zoom",    150, juce::Rectangle<int> (),         1920, 1290 },
        { "a tiny screen: 40 %",                             0, juce::Rectangle<int> (0, 0, 300, 200), 512, 344 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto editor = open (c.saved, 80, c.userArea);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // Opening reports once, and not for storing: merely opening changes nothing saved.
        ASSERT_EQ (recorder->reports.size(), 1u);
        EXPECT_FALSE (recorder->reports[0].store);
        EXPECT_EQ (recorder->reports[0].percent, juce::roundToInt (100.0f * (float) c.height / 860.0f));
    }
}

TEST_F (ZoomableEditorTest, ContentKeepsItsBaseBoundsAndIsScaledUniformly)
{
    auto editor = open (0, 100, hugeScreen);
    ASSERT_EQ (editor->getWidth(), 1280);
    editor->setZoomPercent (150);
    auto& content = editor->getContent();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1280, 860));
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (content.getBoundsInParent(), juce::Rectangle<int> (0, 0, 1920, 1290));
}

TEST_F (ZoomableEditorTest, BackgroundFillsTheWindowAroundTheContent)
{
    auto editor = open (0, 100, fullHd);
    editor->setSize (1280, 1000); // off the aspect: the content keeps its size, a margin below
    const auto image = guitest::paintComponent (*editor);
    EXPECT_EQ (image.getPixelAt (640, 950), juce::Colour (0xff0d0d0d));
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xff0d0d0d)); // the recorder paints nothing
    recorder->setOpaque (true);
    EXPECT_EQ (guitest::paintComponent (*editor).getPixelAt (640, 950), juce::Colour (0xff0d0d0d));
}

TEST_F (ZoomableEditorTest, ResizesReportEachNewWholePercentForStoring)
{
    auto editor = open (0, 80, hugeScreen);
    recorder->reports.clear();

    editor->setSize (1000, 672); // a host resize
    editor->setSize (1001, 672); // the same whole percent: no report
    editor->setZoomPercent (125);
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 1075);
    editor->setZoomPercent (10);
    EXPECT_EQ (editor->getWidth(), 512);
    editor->setZoomPercent (1000);
    EXPECT_EQ (editor->getWidth(), 2560);
    EXPECT_EQ (editor->getHeight(), 1720);

    const std::vector<Report> expected { { 78, true }, { 125, true }, { 40, true }, { 200, true } };
    EXPECT_EQ (recorder->reports, expected);

    // A size giving no positive scale changes neither the transform nor the report.
    const auto transform = editor->getContent().getTransform();
    editor->setSize (0, 0);
    EXPECT_EQ (editor->getContent().getTransform(), transform);
    EXPECT_EQ (recorder->reports.size(), expected.size());

    // Sizes outside the zoom limits (a host shrinking a window it takes down) are never
    // reported: the stored zoom would become 0 % and the next window open at the default.
    for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (200, 134), juce::Point<int> (3000, 2015) })
    {
        editor->setSize (size.x, size.y);
        EXPECT_EQ (recorder->reports.size(), expected.size()) << size.toString();
    }
    editor->setSize (1280, 860);
    EXPECT_EQ (recorder->reports.back(), (Report { 100, true }));
}

TEST_F (ZoomableEditorTest, AZoomLargerThanTheScreenTakesTheLargestThatFits)
{
    // 1920 x 1200 with a task bar: a user area of 1920 x 1170.
    auto editor = open (0, 80, juce::Rectangle<int> (0, 0, 1920, 1170));
    ASSERT_EQ (editor->getHeight(), 688);
    recorder->reports.clear();

    // No frame known (a host's window): a title bar's height is kept free. 1130 / 860 = 1.314.
    editor->setZoomPercent (150);
    EXPECT_EQ (editor->getHeight(), 860 * 130 / 100);
    // Asking again for more leaves the size as it is, but the content hears what it got, so
    // the SIZE box does not show the request.
    editor->setZoomPercent (200);
    const std::vector<Report> expected { { 130, true }, { 130, true } };
    EXPECT_EQ (recorder->reports, expected);

    // A window whose frame is taller than the assumed title bar leaves less room:
    // 1170 - 100 = 1070 over 860 = 1.244, so 120.
    FramingWindow window (*editor);
    window.setSize (window.getWidth(), window.getHeight() + 100 - FramingWindow::titleBar); // a 100 px frame
    editor->setZoomPercent (150);
    EXPECT_EQ (editor->getHeight(), 860 * 120 / 100);
    window.removeChildComponent (editor.get());
}

TEST_F (ZoomableEditorTest, AStandaloneWindowIsBroughtBackOntoTheScreen)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1200);
    auto editor = open (0, 80, area);
    FramingWindow window (*editor);
    window.setTopLeftPosition (300, 500);
    window.addToDesktop (0);

    // A host's window is the host's: it stays where it is, reaching past the screen.
    editor->setZoomPercent (125); // 1600 x 1075, the window 1105 high
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (300, 500, 1600, 1105));

    // The Standalone's is moved up and left as far as it reaches past the user area.
    editor->setMovesTopLevelWindow (true);
    editor->setZoomPercent (130);
    const int height = 860 * 130 / 100 + FramingWindow::titleBar;
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1920 - 1664, 1200 - height, 1664, height));

    // Once it shows, a window placed partly off the screen comes back.
    window.setTopLeftPosition (1000, 400);
    editor->fitShownWindowToScreen();
    EXPECT_EQ (window.getPosition(), juce::Point<int> (1920 - 1664, 1200 - height));

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
}

TEST_F (ZoomableEditorTest, HostResizeLimitsAndAspect)
{
    auto editor = open (0, 80, fullHd);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (constrainer->getMinimumWidth(), 512);
    EXPECT_EQ (constrainer->getMinimumHeight(), 344);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2560);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1720);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1280.0 / 860.0);

    // A drag to a size off the aspect and past the limit lands on the aspect, inside the limits.
    editor->setBoundsConstrained ({ 0, 0, 4000, 1000 });
    EXPECT_LE (editor->getWidth(), 2560);
    EXPECT_LE (editor->getHeight(), 1720);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1280.0 / 860.0, 0.01);
}

TEST (UiScaleOptions, StepsAndComboItems)
{
    const std::vector<int> steps { 50, 60, 70, 75, 80, 90, 100, 110, 125, 150, 175, 200 };
    EXPECT_EQ (getUiScaleOptions(), steps);
    EXPECT_EQ (&getUiScaleOptions(), &getUiScaleOptions());

    juce::ComboBox combo;
    combo.addItem ("stale", 99);
    int changes = 0;
    combo.onChange = [&] { ++changes; };
    combo.setSelectedId (99, juce::dontSendNotification);
    fillUiScaleCombo (combo);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (changes, 0);
    ASSERT_EQ (combo.getNumItems(), 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (combo.getItemId (i), i + 1);
        EXPECT_EQ (combo.getItemText (i), juce::String (steps[(size_t) i]) + "%");
    }
}

//==============================================================================
// The main window's side: the SIZE menu and the zoom kept by the processor.
class MainWindowZoomTest : public ::testing::Test
{
protected:
    std::unique_ptr<ZoomableEditor> open (juce::Rectangle<int> userArea = hugeScreen)
    {
        auto content = std::make_unique<DuvaKAudioProcessorEditor> (processor);
        window = content.get();
        auto editor = std::make_unique<ZoomableEditor> (processor, std::move (content), juce::Colour (0xff0d0d0d),
                                                        areaOf (userArea));
        sizeCombo = findSizeCombo();
        return editor;
    }

    juce::ComboBox* findSizeCombo()
    {
        for (auto* child : window->getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                if (combo->getNumItems() == 12 && combo->getItemText (0) == "50%")
                    return combo;
        return nullptr;
    }

    DuvaKAudioProcessor processor;
    DuvaKAudioProcessorEditor* window = nullptr;
    juce::ComboBox* sizeCombo = nullptr;
};

TEST_F (MainWindowZoomTest, OpensAtTheDefaultWithoutStoringIt)
{
    auto editor = open();
    EXPECT_EQ (editor->getWidth(), 1024);
    ASSERT_NE (sizeCombo, nullptr);
    EXPECT_EQ (sizeCombo->getText(), "80%");
    EXPECT_EQ (sizeCombo->getSelectedId(), 5);
    EXPECT_EQ (processor.uiScalePercent.load(), 0);
}

TEST_F (MainWindowZoomTest, SizeMenuResizesAndHostResizeShowsThePercent)
{
    auto editor = open();
    ASSERT_NE (sizeCombo, nullptr);

    sizeCombo->setSelectedId (9, juce::sendNotificationSync); // 125%
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 1075);
    EXPECT_EQ (sizeCombo->getSelectedId(), 9);
    EXPECT_EQ (processor.uiScalePercent.load(), 125);

    editor->setSize (1000, 672);
    EXPECT_EQ (sizeCombo->getText(), "78%");
    EXPECT_EQ (sizeCombo->getSelectedId(), 0);
    EXPECT_EQ (processor.uiScalePercent.load(), 78);
}

TEST_F (MainWindowZoomTest, SizeMenuTakesTheLargestSizeThatFitsTheScreen)
{
    auto editor = open (juce::Rectangle<int> (0, 0, 1920, 1200));
    ASSERT_NE (sizeCombo, nullptr);
    EXPECT_EQ (sizeCombo->getText(), "80%"); // the opening size keeps the default

    for (const int id : { 10, 12 }) // 150%, then 200%: neither fits, 130 % does
    {
        sizeCombo->setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (editor->getWidth(), 1664);
        EXPECT_EQ (editor->getHeight(), 1118);
        EXPECT_EQ (sizeCombo->getText(), "130%");
        EXPECT_EQ (sizeCombo->getSelectedId(), 0);
        EXPECT_EQ (processor.uiScalePercent.load(), 130);
    }
    sizeCombo->setSelectedId (7, juce::sendNotificationSync); // 100% fits
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (sizeCombo->getSelectedId(), 7);

    // Reopened on the same screen, the stored size is the one shown before.
    processor.uiScalePercent.store (130);
    auto reopened = open (juce::Rectangle<int> (0, 0, 1920, 1200));
    EXPECT_EQ (reopened->getHeight(), 1118);
}

TEST_F (MainWindowZoomTest, ReopensAtTheStoredZoom)
{
    {
        auto editor = open();
        sizeCombo->setSelectedId (8, juce::sendNotificationSync); // 110%
    }
    auto editor = open();
    EXPECT_EQ (editor->getWidth(), 1408);
    EXPECT_EQ (sizeCombo->getText(), "110%");
}

TEST_F (MainWindowZoomTest, StoredZoomTravelsWithTheStateAsUiScale)
{
    auto editor = open();
    sizeCombo->setSelectedId (10, juce::sendNotificationSync); // 150%, fitted to 115 on opening elsewhere

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* params = xml->getChildByName (processor.parameters.state.getType().toString());
    ASSERT_NE (params, nullptr);
    EXPECT_EQ (params->getStringAttribute ("uiScale"), "150");

    DuvaKAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (restored.uiScalePercent.load(), 150);
}

#pragma once

// The two pictures of the main window that no resource file holds: a dark brushed-metal sheet
// (grain, specks, floor shade, stains, scratches, edge wear, gouges; mostly transparent, laid
// over the panels) and a painted nameplate (glow, overspray, drop shadow, grit, drips). Both
// come from a seeded generator whose draws are taken in a fixed order, so the same arguments
// give the same pixels on every machine and every run.
//
// Each image is width x height logical pixels rendered at `scale`: its pixel size is
// max(1, round(scale x width)) by max(1, round(scale x height)).

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

juce::Image makeBackgroundTexture (int width, int height, float scale, int seed);

// A fully transparent image when the text has no outline (empty or blank).
juce::Image makeNameplateTexture (const juce::String& text, const juce::Font& font, juce::Colour colour, int width,
                                  int height, float scale, int seed);

// The same images, generated once per process for each set of arguments and shared by every
// editor that asks (message thread). The pixels are shared: draw the image, never into it.
juce::Image getSharedBackgroundTexture (int width, int height, float scale, int seed);
juce::Image getSharedNameplateTexture (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                       int width, int height, float scale, int seed);

// One paint drip of the nameplate: it runs down from `start`.
struct NameplateDrip
{
    juce::Point<float> start;
    float length = 0.0f;
    float width = 0.0f;
};

// The drips among the candidate outline points: taken in order of x (equal x keep their
// order); a point closer than 26 to the right of the last drip is passed over, any other drips
// with chance 0.16. Draws from the generator exactly as the nameplate does.
std::vector<NameplateDrip> chooseNameplateDrips (std::vector<juce::Point<float>> candidates, juce::Random& random);

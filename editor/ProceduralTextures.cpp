/*
 * Generates the editor's procedural bitmaps: a worn background and a spray-painted nameplate. The
 * background is per-pixel grain and specks plus vector-drawn stains, scratches, edge wear and
 * gouges. The nameplate builds a text outline, then adds glow, overspray, a shadow, a gradient
 * fill, grit and drips. Both builders size the image by the scale factor but draw their vector
 * parts in logical coordinates, taking every random choice from one seeded juce::Random in a fixed
 * order. The shared getters wrap the builders in a process-wide, locked cache keyed by every
 * argument.
 */
#include "editor/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr int maxPixelSide = 16384; // far beyond any window; keeps a wild scale from exhausting memory

// Converts a logical size to pixels, for example 100 at scale 2 gives 200. A result under 0.5, or
// a NaN, gives 1, so an image is never zero-sized; the result is capped at maxPixelSide.
int pixelSize (int logical, float scale)
{
    const double v = (double) scale * (double) logical;
    if (! (v >= 0.5))
        return 1;
    return (int) std::min ((double) maxPixelSide, std::round (v));
}

juce::Image makeClearImage (int width, int height, float scale)
{
    // The true argument clears the image to transparent before anything is drawn.
    return juce::Image (juce::Image::ARGB, pixelSize (width, scale), pixelSize (height, scale), true,
                        juce::NativeImageType());
}

// Pixel writes of the grain: the colour premultiplied by its alpha, straight into the bitmap.
struct PixelWriter
{
    // The bitmap data stays open for the writer's lifetime. drawGrainAndSpecks lets it go out of
    // scope before drawWear opens a Graphics on the same image.
    explicit PixelWriter (juce::Image& image) : data (image, juce::Image::BitmapData::writeOnly) {}

    void set (int x, int y, juce::Colour c)
    {
        // For ARGB images, the premultiplied pixel is stored directly; other formats go through
        // setPixelColour.
        if (data.pixelFormat == juce::Image::ARGB)
        {
            auto pixel = c.getPixelARGB(); // premultiplies: (c * a + 0x7f) >> 8
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = pixel;
        }
        else
        {
            data.setPixelColour (x, y, c);
        }
    }

    juce::Image::BitmapData data;
};

// All randomness for one texture goes through this object, so the order of calls fixes the result
// for a given seed.
struct Generator
{
    explicit Generator (int seed) : random ((juce::int64) seed) {}
    float nf() { return random.nextFloat(); }
    int nextInt (int n) { return random.nextInt (n); }
    bool nextBool() { return random.nextBool(); }
    juce::Random random;
};

void drawGrainAndSpecks (juce::Image& image, Generator& gen)
{
    // Grain and specks work in pixel units of the scaled image, unlike drawWear, which works in
    // logical units.
    const int W = image.getWidth(), H = image.getHeight();
    PixelWriter pixels (image);

    std::vector<float> rowOffset ((size_t) H);
    float s = 0.0f;
    for (int j = 0; j < H; ++j)
    {
        // Each row offset keeps 85% of the previous one plus fresh noise, so brightness drifts
        // slowly from row to row.
        s = (gen.nf() - 0.5f) * 0.9f + s * 0.85f;
        rowOffset[(size_t) j] = s;
    }

    for (int j = 0; j < H; ++j)
    {
        float t = 0.0f;
        for (int i = 0; i < W; ++i)
        {
            // Within a row, 90% of the previous value is carried over, which draws short
            // horizontal streaks.
            t = (gen.nf() - 0.5f) * 0.6f + t * 0.9f;
            const float v = rowOffset[(size_t) j] * 0.55f + t * 0.75f;
            // Alpha grows with the magnitude of v and is capped at 0.075. For example, v = 0.5
            // gives white at 0.0275, and v = -0.5 gives black at 0.044, since dark pixels get 1.6
            // times the alpha.
            const float a = std::min (std::abs (v) * 0.055f, 0.075f);
            pixels.set (i, j, v > 0.0f ? white.withAlpha (a) : black.withAlpha (1.6f * a));
        }
    }

    // One speck per 700 pixels, computed in 64 bits; a 1000 by 700 image gets 1000 specks, about
    // 70% of them dark.
    const int specks = (int) (((juce::int64) W * (juce::int64) H) / 700);
    for (int n = 0; n < specks; ++n)
    {
        const int i = gen.nextInt (W);
        const int j = gen.nextInt (H);
        const float k = gen.nf();
        const float q = gen.nf();
        pixels.set (i, j, k < 0.7f ? black.withAlpha (q * 0.3f + 0.35f) : white.withAlpha (q * 0.1f + 0.08f));
    }
}

// Draws in logical coordinates; the caller's scale transform maps them to pixels.
void drawWear (juce::Graphics& g, Generator& gen, float width, float height)
{
    g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 0), 0.0f, 0.62f * height,
                                             juce::Colour (0x120b04).withAlpha ((juce::uint8) 107), 0.0f, height,
                                             false));
    // The bottom 40% darkens toward the lower edge, starting fully transparent at 62% of the
    // height.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.6f * height, width, 0.4f * height));

    for (int n = 0; n < 14; ++n) // stains
    {
        const float x = gen.nf() * width;
        const float y = gen.nf() * height;
        const float r = gen.nf() * 90.0f + 25.0f;
        const juce::Colour c = gen.nextBool() ? juce::Colour (0xff6b3a10) : black;
        const float a = gen.nf() * 0.07f + 0.05f;
        g.setGradientFill (juce::ColourGradient (c.withAlpha (a), x, y, c.withAlpha ((juce::uint8) 0), x + r, y, true));
        // Each stain is a radial fade from its centre, filled into an ellipse 2r wide and 1.5r
        // tall.
        g.fillEllipse (x - r, y - 0.75f * r, 2.0f * r, 1.5f * r);
    }

    for (int n = 0; n < 140; ++n) // scratches
    {
        const float x0 = gen.nf() * width;
        const float y0 = gen.nf() * height;
        const float l1 = gen.nf();
        const float l2 = gen.nf();
        // The product of two uniform values skews lengths short: they range from 12 to 272 with a
        // mean near 77.
        const float length = l1 * l2 * 260.0f + 12.0f;
        const float k = gen.nf();
        float angle = (gen.nf() - 0.5f) * 0.9f;
        // A quarter of the scratches are turned by 1.4 radians away from the near-horizontal
        // spread of about plus or minus 0.45.
        if (k < 0.25f)
            angle += 1.4f;
        const float x1 = x0 + std::cos (angle) * length;
        const float y1 = y0 + std::sin (angle) * length;
        const float w = gen.nf();
        g.setColour (w < 0.65f ? white.withAlpha (gen.nf() * 0.1f + 0.045f) : black.withAlpha (0.25f));
        const float thickness = gen.nf() * 0.5f + 0.5f;
        g.drawLine (x0, y0, x1, y1, thickness);
        if (gen.nf() < 0.3f)
        {
            g.setColour (black.withAlpha ((juce::uint8) 56));
            g.drawLine (x0, y0 + 0.9f, x1, y1 + 0.9f, 0.5f);
        }
    }

    for (int n = 0; n < 90; ++n) // edge wear
    {
        const bool alongTopOrBottom = gen.nextBool();
        const float p = gen.nf();
        // Each edge mark sits 10 to 14 px in from one of the four edges, chosen by the two coin
        // flips.
        const float inset = gen.nf() * 4.0f + 10.0f;
        const bool nearEdge = gen.nextBool();
        float x, y;
        if (alongTopOrBottom)
        {
            x = p * width;
            y = nearEdge ? inset : height - inset;
        }
        else
        {
            x = nearEdge ? inset : width - inset;
            y = p * height;
        }
        const float length = gen.nf() * 7.0f + 1.5f;
        const float thickness = gen.nf() * 1.8f + 0.8f;
        const float a = gen.nf() * 0.18f + 0.1f;
        g.setColour (juce::Colour (0xff9a917a).withAlpha (a));
        // Marks run along the edge they sit on: horizontal dashes at the top and bottom, vertical
        // ones at the sides.
        g.fillRect (alongTopOrBottom ? juce::Rectangle<float> (x, y, length, thickness)
                                     : juce::Rectangle<float> (x, y, thickness, length));
    }

    for (int n = 0; n < 18; ++n) // gouges
    {
        const float x = gen.nf() * width;
        const float y = gen.nf() * height;
        const float length = gen.nf() * 22.0f + 6.0f;
        const float angle = gen.nf() * twoPi;
        const float ex = x + std::cos (angle) * length, ey = y + std::sin (angle) * length;
        g.setColour (black.withAlpha ((juce::uint8) 115));
        g.drawLine (x, y, ex, ey, 1.3f);
        g.setColour (white.withAlpha ((juce::uint8) 33));
        g.drawLine (x + 0.7f, y + 0.9f, ex + 0.7f, ey + 0.9f, 0.6f);
    }
}

// A Graphics transform is only applied for a finite, positive scale. Otherwise the vector layers
// are skipped, while pixelSize has still produced a valid image.
bool canDrawScaled (float scale) { return std::isfinite (scale) && scale > 0.0f; }
} // namespace

//==============================================================================
juce::Image makeBackgroundTexture (int width, int height, float scale, int seed)
{
    auto image = makeClearImage (width, height, scale);
    Generator gen (seed);
    drawGrainAndSpecks (image, gen);

    // With an unusable scale, the background keeps its grain and specks and only the wear layer is
    // left out.
    if (canDrawScaled (scale))
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawWear (g, gen, (float) width, (float) height);
    }
    return image;
}

juce::Image makeNameplateTexture (const juce::String& text, const juce::Font& font, juce::Colour colour, int width,
                                  int height, float scale, int seed)
{
    auto image = makeClearImage (width, height, scale);

    juce::GlyphArrangement glyphs;
    // The text is fitted into the box inset 8 px at the sides, 6 px at the top and 22 px at the
    // bottom, on one line, with no horizontal squashing.
    glyphs.addFittedText (font, text, 8.0f, 6.0f, (float) width - 16.0f, (float) height - 28.0f,
                          juce::Justification::centred, 1, 1.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    const auto bounds = letters.getBounds();
    const float bx = bounds.getX(), by = bounds.getY(), bw = bounds.getWidth(), bh = bounds.getHeight();

    std::vector<juce::Point<float>> outline;
    // The segment end points of the flattened path serve as sample points along the letter
    // outlines.
    for (juce::PathFlatteningIterator it (letters); it.next();)
        outline.push_back ({ it.x2, it.y2 });
    // Empty text or an unusable scale returns the cleared image without creating the generator.
    if (outline.empty() || ! canDrawScaled (scale))
        return image;

    Generator gen (seed);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // Seven strokes, 17.8 px down to 3.4 px wide, each at alpha 7/255, so the glow builds up
    // toward the letters.
    for (int i = 7; i >= 1; --i) // glow, widest first
    {
        g.setColour (colour.withAlpha ((juce::uint8) 7));
        g.strokePath (letters, juce::PathStrokeType (2.4f * (float) i + 1.0f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }

    for (int n = 0; n < 420; ++n) // overspray
    {
        const auto& p = outline[(size_t) gen.nextInt ((int) outline.size())];
        const float angle = gen.nf() * twoPi;
        // Raising the value to the power 2.2 crowds dots toward the outline within 20 px; cubing q
        // skews dot radii small, from 0.35 to 2.15.
        const float distance = std::pow (gen.nf(), 2.2f) * 20.0f;
        const float q = gen.nf();
        const float size = q * q * q * 1.8f + 0.35f;
        const float a = gen.nf() * 0.6f + 0.25f;
        const float cx = p.x + std::cos (angle) * distance, cy = p.y + std::sin (angle) * distance;
        g.setColour (colour.withAlpha (a));
        g.fillEllipse (cx - size, cy - size, 2.0f * size, 2.0f * size);
    }

    g.setColour (black.withAlpha ((juce::uint8) 115));
    // The shadow is offset by 1.5 and 2 px and drawn before the fill, so the fill covers all but
    // its lower-right fringe.
    g.fillPath (letters, juce::AffineTransform::translation (1.5f, 2.0f));

    g.setGradientFill (juce::ColourGradient (colour.brighter (0.12f), 0.0f, by, colour.darker (0.1f), 0.0f, by + bh,
                                             false));
    g.fillPath (letters);

    // Samples are drawn in the letter bounds and those outside the letters are rejected, so fewer
    // than 260 grit dots are usually drawn.
    for (int n = 0; n < 260; ++n) // grit, inside the letters only
    {
        const float x = gen.nf() * bw + bx;
        const float y = gen.nf() * bh + by;
        if (! letters.contains (x, y, 1.0f))
            continue;
        const float a = gen.nf() * 0.22f + 0.1f;
        g.setColour (black.withAlpha (a));
        const float s = gen.nf() * 0.9f + 0.3f;
        g.fillEllipse (x - s, y - s, 2.0f * s, 2.0f * s);
    }

    // Drips run from outline points in the lowest band of the letters that have paint just above.
    const float limit = by + bh - 0.22f * bh;
    std::vector<juce::Point<float>> candidates;
    for (const auto& p : outline)
        if (p.y >= limit && letters.contains (p.x, p.y - 2.0f, 1.0f))
            candidates.push_back (p);
    // The drip choice continues the same random sequence, so it too is fixed by the seed.
    for (const auto& drip : chooseNameplateDrips (std::move (candidates), gen.random))
    {
        const auto p = drip.start;
        const float length = drip.length, w = drip.width;
        g.setColour (colour.darker (0.04f));
        // The drip body starts 2 px above the start point, inside the letter; a bulb and a small
        // highlight finish its lower end.
        g.fillRoundedRectangle (p.x - w / 2.0f, p.y - 2.0f, w, length, w / 2.0f);
        g.fillEllipse (p.x - 0.95f * w, p.y + length - 1.1f * w, 1.9f * w, 2.3f * w);
        g.setColour (white.withAlpha ((juce::uint8) 56));
        g.fillEllipse (p.x - 0.45f * w, p.y + length - 0.6f * w, 0.55f * w, 0.7f * w);
    }
    return image;
}

std::vector<NameplateDrip> chooseNameplateDrips (std::vector<juce::Point<float>> candidates, juce::Random& random)
{
    // Stable: points of equal x keep their outline order, so the picture never depends on the
    // sort implementation.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const juce::Point<float>& a, const juce::Point<float>& b) { return a.x < b.x; });
    std::vector<NameplateDrip> drips;
    float lastX = -100.0f;
    for (const auto& p : candidates)
    {
        // Because of short-circuiting, a random number is drawn only when the point is at least 26
        // px past the last accepted drip. For points at x = 10, 20 and 40, after 10 is taken, 20
        // is skipped without a draw and 40 gets one; each draw passes about 16% of the time.
        if (p.x - lastX < 26.0f || random.nextFloat() > 0.16f)
            continue;
        lastX = p.x;
        NameplateDrip drip;
        drip.start = p;
        // Drip lengths range from 9 to 31 and widths from 1.7 to 3.3 logical pixels.
        drip.length = random.nextFloat() * 22.0f + 9.0f;
        drip.width = random.nextFloat() * 1.6f + 1.7f;
        drips.push_back (drip);
    }
    return drips;
}

//==============================================================================
namespace
{
// Process-wide: every editor instance draws the same pictures, so they are generated once.
// Deleted with the other DeletedAtShutdown objects, before the toolkit's image machinery goes.
class TextureCache : public juce::DeletedAtShutdown
{
public:
    // Clearing the singleton pointer on destruction keeps getInstance from returning the deleted
    // object.
    ~TextureCache() override { clearSingletonInstance(); }

    template <typename Make>
    juce::Image get (const juce::String& key, Make&& make)
    {
        // The lock is held while make runs, so concurrent requests for a missing key generate it
        // once. Requests for other keys wait during generation.
        const juce::ScopedLock lock (cacheLock);
        auto found = images.find (key);
        if (found != images.end())
            return found->second;
        // juce::Image is reference-counted, so the returned image shares its pixels with the
        // cached entry.
        auto image = make();
        images.emplace (key, image);
        return image;
    }

    JUCE_DECLARE_SINGLETON (TextureCache, false)

private:
    juce::CriticalSection cacheLock;
    std::map<juce::String, juce::Image> images;
};

JUCE_IMPLEMENT_SINGLETON (TextureCache)

juce::String keyOf (std::initializer_list<juce::var> parts)
{
    // The key is each part's string form followed by '|', so every argument that shapes the
    // picture separates cache entries.
    juce::String key;
    for (const auto& p : parts)
        key << p.toString() << '|';
    return key;
}
} // namespace

juce::Image getSharedBackgroundTexture (int width, int height, float scale, int seed)
{
    // Scale is part of the key, so each display scale gets its own pixel-sized image.
    const auto key = keyOf ({ "background", width, height, (double) scale, seed });
    auto make = [&] { return makeBackgroundTexture (width, height, scale, seed); };
    // When no cache instance is available, the texture is built and returned uncached.
    if (auto* cache = TextureCache::getInstance())
        return cache->get (key, make);
    return make();
}

juce::Image getSharedNameplateTexture (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                       int width, int height, float scale, int seed)
{
    // Typeface name, style, height, horizontal scale and colour all go into the key, so a change
    // to any of them makes a new nameplate.
    const auto key = keyOf ({ "nameplate", text, font.getTypefaceName(), font.getTypefaceStyle(),
                              (double) font.getHeight(), (double) font.getHorizontalScale(), colour.toString(), width,
                              height, (double) scale, seed });
    auto make = [&] { return makeNameplateTexture (text, font, colour, width, height, scale, seed); };
    if (auto* cache = TextureCache::getInstance())
        return cache->get (key, make);
    return make();
}

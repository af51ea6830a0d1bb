#include "core/StateFormat.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr std::uint32_t stateMagic = 0x21324356; // "VC2!" little-endian
constexpr int maxXmlNesting = 64;

std::uint32_t readLittleEndian32 (const unsigned char* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
           | ((std::uint32_t) p[3] << 24);
}

// Characters up to and including the next occurrence of the terminator (the rest of the text
// when there is none).
juce::String::CharPointerType skipPast (juce::String::CharPointerType p, const char* terminator)
{
    const auto end = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (end < 0)
        return p.findTerminatingNull();
    return p + (end + (int) std::strlen (terminator));
}
} // namespace

int estimateXmlNesting (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            p = skipPast (p + 4, "-->");
            continue;
        }
        if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            p = skipPast (p + 9, "]]>");
            continue;
        }

        // The parser skips blanks after '<' and accepts any name character first (digits too),
        // so everything that is not a closing tag, a declaration or an instruction counts as
        // opening: counting too many is safe, too few is not.
        auto q = p + 1;
        while (! q.isEmpty() && juce::CharacterFunctions::isWhitespace (*q))
            ++q;
        if (q.isEmpty())
            break;
        if (*q == '/')
        {
            depth = std::max (0, depth - 1);
            p = skipPast (q + 1, ">");
        }
        else if (*q == '?')
        {
            p = skipPast (q + 1, "?>");
        }
        else if (*q == '!')
        {
            p = q + 1; // declarations are refused before parsing
        }
        else
        {
            // An opening tag: read to its end, quotes respected, and see whether it closes itself.
            p = q;
            juce::juce_wchar quote = 0, last = 0;
            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                if (! juce::CharacterFunctions::isWhitespace (c))
                    last = c;
            }
            if (last != '/')
                deepest = std::max (deepest, ++depth);
        }
    }
    return deepest;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    // Nothing of ours declares a document type; the parser expands a declaration's entities
    // recursively and without limit, so one entity naming itself would exhaust the stack.
    if (estimateXmlNesting (text) > maxXmlNesting || text.containsIgnoreCase ("<!DOCTYPE"))
        return {};
    // A processing instruction after the declaration, followed by text, sends the parser round
    // in a loop for ever; nothing of ours writes one.
    const int body = text.trimStart().startsWith ("<?") ? text.indexOf ("?>") : 0;
    if (body < 0 || text.indexOf (body, "<?") >= 0)
        return {};
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (readLittleEndian32 (bytes) != stateMagic)
        return {};
    const std::uint32_t length = readLittleEndian32 (bytes + 4);
    if (length == 0 || length > 0x7fffffffu)
        return {};

    const int available = std::min (sizeInBytes - 8, (int) length);
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    if (! juce::CharPointer_UTF8::isValidString (text, available))
        return {};
    return parseXmlText (juce::String::fromUTF8 (text, available));
}

double readNumber (const juce::XmlElement& e, juce::StringRef name, double fallback, double lo, double hi)
{
    if (! e.hasAttribute (name))
        return fallback;
    const auto v = parseLeadingNumber (e.getStringAttribute (name));
    if (! v || ! std::isfinite (*v))
        return fallback;
    return std::clamp (*v, lo, hi);
}

float readFloat (const juce::XmlElement& e, juce::StringRef name, float fallback, float lo, float hi)
{
    return (float) readNumber (e, name, (double) fallback, (double) lo, (double) hi);
}

int readInteger (const juce::XmlElement& e, juce::StringRef name, int fallback, int lo, int hi)
{
    return (int) std::trunc (readNumber (e, name, (double) fallback, (double) lo, (double) hi));
}

bool readFlag (const juce::XmlElement& e, juce::StringRef name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}

SynthPatch readPatchXml (const juce::XmlElement& patch, SynthPatch start)
{
    for (int i = 0; i < numSynthParams; ++i)
    {
        const SynthParamSpec& row = getSynthParamSpec (i);
        start[i] = readFloat (patch, row.id, start[i], row.minValue, row.maxValue);
    }
    clampPatch (start);
    return start;
}

void writePatchXml (juce::XmlElement& patch, const SynthPatch& values)
{
    for (int i = 0; i < numSynthParams; ++i)
        patch.setAttribute (getSynthParamSpec (i).id, (double) values[i]);
}

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
    // From UTF-8 explicitly: a narrow string would go through the ANSI code page on Windows and
    // miss every path with a character outside it.
    std::error_code ec;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), ec);
}

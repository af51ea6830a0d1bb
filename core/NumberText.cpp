#include "core/NumberText.h"

#include <charconv>
#include <string>

std::optional<double> parseLeadingNumber (const juce::String& text, int* length)
{
    const juce::String trimmed = text.trimStart();
    const std::string s = trimmed.toStdString();
    const char* first = s.data();
    const char* const last = first + s.size();
    // from_chars takes a minus sign but no plus sign.
    if (first != last && *first == '+' && (first + 1 == last || first[1] != '-'))
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    if (error != std::errc() || end == first)
        return std::nullopt;
    // A number is ASCII: its bytes are its characters.
    if (length != nullptr)
        *length = text.length() - trimmed.length() + (int) (end - s.data());
    return value;
}

#pragma once

// The files compiled into the plug-in, found by the identifier made from the file name with
// everything but letters, digits and the dot dropped and the dot replaced by an underscore
// ("RobotoCondensed-Regular.ttf" is "RobotoCondensedRegular_ttf").

struct EmbeddedResource
{
    const void* data = nullptr; // lives as long as the library; stable, so usable as a cache key
    int size = 0;

    bool isValid() const noexcept { return data != nullptr && size > 0; }
};

// An empty resource for an unknown identifier.
EmbeddedResource getEmbeddedResource (const char* identifier);

namespace EmbeddedResourceIds
{
inline constexpr const char* robotoCondensedRegular = "RobotoCondensedRegular_ttf";
inline constexpr const char* robotoCondensedBold = "RobotoCondensedBold_ttf";
inline constexpr const char* permanentMarker = "PermanentMarker_400Regular_ttf";
inline constexpr const char* blackOpsOne = "BlackOpsOne_400Regular_ttf";
inline constexpr const char* rubikMonoOne = "RubikMonoOne_400Regular_ttf";
inline constexpr const char* logo = "qfa_logo_png";
} // namespace EmbeddedResourceIds

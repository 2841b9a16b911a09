#pragma once
// The figures the scene chooses levels of detail by: the tolerance around
// a wanted area (the hysteresis of the distance choice) and the share of an
// object's area its shadow levels are chosen for.

// The tolerance of a level chosen for the wanted area.
inline float LevelAreaTolerance(float wanted) { return 1.5f * wanted + 200.0f; }

// Shadow-buffer levels are chosen for 1/32 of the object's area,
// shadow-volume levels for 1/16.
constexpr float ShadowBufferAreaShare = 1.0f / 32.0f;
constexpr float ShadowVolumeAreaShare = 1.0f / 16.0f;

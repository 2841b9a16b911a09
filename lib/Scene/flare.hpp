#pragma once
// The fixed values of the flares the scene draws over bright lights: the
// sun's lens flare, a chain of sixteen sprites on the line from the sun
// through the screen centre, and the single glare sprite of a point light.

namespace Flare {
// Overall alpha and brightness factor.
constexpr float Intensity = 0.9f;
// Normalised screen distance from the centre where the edge fade begins,
// and where the flare has faded out.
constexpr float EdgeStart = 0.75f, EdgeEnd = 1.0f;
// The brightness range over which a point light's flare grows, and the size
// factors at its ends (then times 0.1).
constexpr float SizeMinBrightness = 0.1f, SizeMaxBrightness = 0.5f;
constexpr float SizeMin = 1.0f, SizeMax = 8.0f, SizeScale = 0.1f;
// The occlusion test rectangle relative to the pixels per unit of tangent.
constexpr float OcclusionSize = 0.025f;
// Below this brightness nothing is drawn.
constexpr float MinBrightness = 0.001f;
// Lights nearer than this depth draw nothing.
constexpr float MinDepth = 0.1f;

constexpr int Count = 16;
// Where flare i lies: main + (centre - main) x position.
constexpr float Positions[Count] = {0,     -0.2f, -0.1f, 0.25f,  0.275f, 0.3f,  0.4f, 0.5f,
                                    0.65f, 0.7f,  0.725f, 0.75f, 0.875f, 0.885f, 1.0f, 1.1f};
// Alpha and size factors of each flare.
constexpr float Alpha(int i) { return i == 0 ? 1.0f : 0.5f; }
constexpr float Size(int i) { return i == 0 ? 0.5f : 1.0f; }

// The preloaded core textures: the glare, then the sixteen flares.
constexpr int GlareTexture = 37, FirstTexture = 38;
// The preloaded core sprite materials, without and with the visibility test.
constexpr int PlainMaterial = 3, OcclusionMaterial = 4;
// Draw flags of the flare sprites.
constexpr unsigned DrawFlags = 575752;
// Texture widths are relative to this many pixels.
constexpr float TextureUnit = 64.0f;
} // namespace Flare

#pragma once
// Helpers of the picture pipeline that the mipmap filters are made of.

#include <cstdint>

#include "img/zolvatex/picture.hpp"

namespace zolvatex {

// The sRGB tables of the gamma-correct halving: a channel value to linear
// light in 1/256 units (0..65280), and back (by steps of 32 linear units).
int32_t GammaToLinear(uint32_t channel);
uint32_t LinearToGamma(int64_t linValue);

// Fade factor of a level: 1.0 for sides of 128 and more, stepping down to
// 0.0 at 1x1.
float MipmapFadeFactor(int32_t width, int32_t height);

// Renormalises the normal vectors stored in red, green and blue, flattened
// toward (0, 0, 1) by factor < 1. Alpha is unchanged.
void NormalizeNormals(Picture &picture, float factor);

// Mixes gradient noise into alpha with the given weights, then equalises
// the alpha histogram.
void AlphaNoise(Picture &picture, float alphaWeight, float noiseWeight);

} // namespace zolvatex

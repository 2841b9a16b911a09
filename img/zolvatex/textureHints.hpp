#pragma once
// The per-texture conversion settings that the writers and the writer choice
// read: allowed formats, the size limit, the mipmap filter, the DXT error
// metric and the channel swizzle. A default-constructed value holds the
// default hints (the answer for names that no hints item matches).

#include <array>
#include <cstdint>
#include <string>

#include "img/zolvatex/dxtCompress.hpp"

namespace zolvatex {

enum class MipmapFilter : int32_t {
  Default = 0,
  FadeOut = 1,
  NormalizeNormalMap = 2,
  NormalizeNormalMapFade = 3,
  NormalizeNormalMapAlpha = 4,
  AlphaNoise = 5,
  NormalizeNormalMapNoise = 6,
};

enum class TexFormat : int32_t {
  Default = 0,
  ARGB1555 = 1,
  ARGB4444 = 2,
  ARGB8888 = 3,
  AI88 = 4,
  DXT1 = 5,
  DXT2 = 6,
  DXT3 = 7,
  DXT4 = 8,
  DXT5 = 9,
  P8 = 10,
};

enum class ErrorMetrics : int32_t { Eye = 0, Distance = 1, DistanceXY = 2 };

// Source of a stored channel: a channel (0-3), its complement 255 - channel
// (4-7) or the constant 255 (8).
enum class ChannelSwizzle : int32_t {
  A = 0, R = 1, G = 2, B = 3,
  InvA = 4, InvR = 5, InvG = 6, InvB = 7,
  One = 8,
};

struct TextureHints {
  std::string _name;
  int32_t _limitSize = 65536;
  bool _enableDXT = true;
  bool _enableDynRange = true;
  MipmapFilter _mipmapFilter = MipmapFilter::Default;
  TexFormat _format = TexFormat::Default;
  ErrorMetrics _errorMode = ErrorMetrics::Eye;
  // Sources of the stored alpha, red, green and blue channels.
  std::array<ChannelSwizzle, 4> _channelSwizzle{ChannelSwizzle::A, ChannelSwizzle::R, ChannelSwizzle::G,
                                                ChannelSwizzle::B};
  bool _virtualSwizzle = true;
  bool _autoreduce = false;

  bool IdentitySwizzle() const {
    return _channelSwizzle[0] == ChannelSwizzle::A && _channelSwizzle[1] == ChannelSwizzle::R &&
           _channelSwizzle[2] == ChannelSwizzle::G && _channelSwizzle[3] == ChannelSwizzle::B;
  }
  DxtErrorMetric Metric() const {
    switch (_errorMode) {
    case ErrorMetrics::Distance: return DxtMetricDistance;
    case ErrorMetrics::DistanceXY: return DxtMetricDistanceXY;
    default: return DxtMetricEye;
    }
  }
};

} // namespace zolvatex

// Sample arrays seen through a two-part SampleRegion split at a chosen point,
// so every codec is exercised across the split.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib/NetTransport/vonCodec.hpp"

template <class Sample>
SampleRegion VoiceSplitRegion(std::vector<Sample> &samples, size_t split)
{
  SampleRegion region;
  region.data1 = samples.data();
  region.count1 = int32_t(split);
  region.data2 = samples.data() + split;
  region.count2 = int32_t(samples.size() - split);
  return region;
}

inline double VoiceRms(const std::vector<int16_t> &samples, size_t from, size_t to)
{
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

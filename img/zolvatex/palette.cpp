/*
 * Reduces a picture to at most 256 colours and turns its pixels into palette indices; a separate
 * step forces alpha to 0 or 255 tile by tile. The functions share state only through the Picture:
 * its two planes, the palette array and the entry count. BuildPalette writes the entries,
 * SortPalette reorders them and renumbers an existing index plane to match, and MapToPalette
 * indexes pixels against the palette as it then stands. The median cut works on distinct colours
 * with their counts and does not see the planes.
 */
#include "img/zolvatex/palette.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// Source position of the median cut's check line.
constexpr const char *SingularRangeFile = "img/Picture/picture";
constexpr int SingularRangeLine = 3779;
constexpr const char *SingularRangeMessage = "Singular color range";

struct CountedColour {
  uint32_t rgb;
  uint32_t count;
};

constexpr float ChannelWeight[3] = {0.299f, 0.587f, 0.114f};
// An axis narrower than this is not worth cutting: a spread of 4 in 8-bit steps (4/255, about
// 0.0157) is too small, a spread of 5 (about 0.0196) is enough.
constexpr float MinExtent = 1.0f / 63.0f;

inline float Channel(uint32_t rgb, int axis) { return float((rgb >> (16 - 8 * axis)) & 0xFF) / 255.0f; }

// One cluster of the median cut. Bounds and mean are unweighted channel values from 0 to 1; the
// channel weights enter only into the error and the choice of axis.
struct Box {
  float min[3], max[3], mean[3];
  double weight = 0;
  double error = 0;
  std::vector<uint32_t> colours; // indices into the counted colour list

  bool Splittable() const {
    for (int a = 0; a < 3; ++a)
      if (max[a] - min[a] >= MinExtent) return true;
    return false;
  }
};

Box MakeBox(const std::vector<CountedColour> &all, std::vector<uint32_t> colours) {
  Box box;
  box.colours = std::move(colours);
  double sum[3] = {0, 0, 0};
  // The bounds start inverted so that the first colour sets both.
  for (int a = 0; a < 3; ++a) box.min[a] = 1.0f, box.max[a] = 0.0f;
  for (uint32_t i : box.colours) {
    const CountedColour &c = all[i];
    box.weight += c.count;
    for (int a = 0; a < 3; ++a) {
      float v = Channel(c.rgb, a);
      box.min[a] = std::min(box.min[a], v);
      box.max[a] = std::max(box.max[a], v);
      sum[a] += double(c.count) * v;
    }
  }
  for (int a = 0; a < 3; ++a) box.mean[a] = box.weight > 0 ? float(sum[a] / box.weight) : 0.0f;
  // A second pass is needed because the error is measured from the finished mean. It is a sum over
  // pixels, not an average, so large clusters tend to be cut first.
  for (uint32_t i : box.colours) {
    const CountedColour &c = all[i];
    double e = 0;
    for (int a = 0; a < 3; ++a) {
      double d = (double(box.mean[a]) - Channel(c.rgb, a)) * ChannelWeight[a];
      e += d * d;
    }
    box.error += e * c.count;
  }
  return box;
}

// Starts with one box of all colours and replaces one box by two in each successful round, until
// the allowed number is reached or no box is wide enough. The result can therefore be shorter than
// allowed.
std::vector<uint32_t> MedianCut(const std::vector<CountedColour> &all, size_t allowed) {
  std::vector<Box> boxes;
  {
    std::vector<uint32_t> every(all.size());
    for (uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    boxes.push_back(MakeBox(all, std::move(every)));
  }
  while (boxes.size() < allowed) {
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].Splittable() && (pick < 0 || boxes[i].error > boxes[size_t(pick)].error)) pick = int(i);
    if (pick < 0) break;
    Box &box = boxes[size_t(pick)];
    float ext[3];
    for (int a = 0; a < 3; ++a) {
      float e = box.max[a] - box.min[a];
      // Narrow axes count as 0 so that their weight cannot win. With a blue spread of 10 and a
      // green one of 4, the weighted values would be 1.14 against 2.35 and green would be cut;
      // zeroed, green loses to blue.
      ext[a] = e < MinExtent ? 0.0f : e * ChannelWeight[a];
    }
    int axis = 2;
    if (ext[1] > ext[0] && ext[1] > ext[2]) axis = 1;
    else if (ext[0] > ext[1] && ext[0] > ext[2]) axis = 0;
    // The cut is at the weighted mean, not at the middle colour: a channel value of 10 seen three
    // times and 90 seen once gives 30, which separates the two.
    const float split = box.mean[axis];
    std::vector<uint32_t> low, high;
    for (uint32_t i : box.colours) (Channel(all[i].rgb, axis) >= split ? high : low).push_back(i);
    if (low.empty() || high.empty()) {
      FailedCheck(SingularRangeFile, SingularRangeLine, SingularRangeMessage);
      // Collapse to the mean so that the box is never chosen again.
      for (int a = 0; a < 3; ++a) box.min[a] = box.max[a] = box.mean[a];
      continue;
    }
    // Both halves are finished before the slot is overwritten, since box refers to that slot. The
    // push_back may move the boxes, so box must not be used after it.
    Box first = MakeBox(all, std::move(low));
    Box second = MakeBox(all, std::move(high));
    boxes[size_t(pick)] = std::move(first);
    boxes.push_back(std::move(second));
  }
  std::vector<uint32_t> palette;
  palette.reserve(boxes.size());
  for (const Box &b : boxes) {
    uint32_t ch[3];
    for (int a = 0; a < 3; ++a)
      ch[a] = uint32_t(std::clamp(std::floor(b.mean[a] * 255.0f + 0.5f), 0.0f, 255.0f));
    palette.push_back(MakeArgb(255, ch[0], ch[1], ch[2]));
  }
  return palette;
}

inline uint32_t RgbDistance(uint32_t a, uint32_t b) {
  int32_t dr = int32_t(ArgbR(a)) - int32_t(ArgbR(b));
  int32_t dg = int32_t(ArgbG(a)) - int32_t(ArgbG(b));
  int32_t db = int32_t(ArgbB(a)) - int32_t(ArgbB(b));
  return uint32_t(dr * dr + dg * dg + db * db);
}

// Alpha is ignored, so an opaque 0xFFFF00FF counts as a key as well.
inline bool IsKey(uint32_t entry) { return (entry & 0x00FFFFFF) == 0x00FF00FF; }

} // namespace

void BuildPalette(Picture &picture) {
  picture.MakePixels();
  const size_t n = picture.PixelCount();
  const uint32_t *px = picture.Pixels();
  bool transparent = false;
  std::vector<uint32_t> rgb(n);
  for (size_t i = 0; i < n; ++i) {
    transparent |= ArgbA(px[i]) < 193;
    rgb[i] = px[i] & 0x00FFFFFF;
  }
  // Sorting puts equal colours side by side, so each run becomes one entry with its length as the
  // count.
  std::sort(rgb.begin(), rgb.end());
  std::vector<CountedColour> colours;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && rgb[j] == rgb[i]) ++j;
    colours.push_back(CountedColour{rgb[i], uint32_t(j - i)});
    i = j;
  }
  // The key takes the last of the 256 places, hence one colour fewer.
  const size_t allowed = transparent ? 255 : 256;
  std::vector<uint32_t> entries;
  if (colours.size() <= allowed) {
    for (const CountedColour &c : colours) entries.push_back(0xFF000000u | c.rgb);
  } else {
    entries = MedianCut(colours, allowed);
  }
  if (transparent) entries.push_back(PaletteTransparentKey);
  uint32_t *pal = picture.Palette();
  std::fill(pal, pal + 256, 0u);
  std::copy(entries.begin(), entries.end(), pal);
  picture.SetPaletteCount(int32_t(entries.size()));
}

bool SortPalette(Picture &picture) {
  const int32_t count = picture.PaletteCount();
  uint32_t *pal = picture.Palette();
  for (int32_t i = 0; i < count; ++i)
    if (pal[i] == PaletteTransparentKeyAlt) pal[i] = PaletteTransparentKey;

  // Positions are sorted instead of colours, so that the old index of each entry is still known
  // when remap is filled.
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) order[size_t(i)] = i;
  auto sum = [](uint32_t c) { return ArgbR(c) + ArgbG(c) + ArgbB(c); };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    uint32_t sa = sum(pal[a]), sb = sum(pal[b]);
    if (sa != sb) return sa > sb;
    return (pal[a] & 0x00FFFFFF) > (pal[b] & 0x00FFFFFF);
  });

  uint32_t sorted[256] = {};
  uint8_t remap[256] = {};
  int32_t newCount = 0;
  for (int32_t k = 0; k < count; ++k) {
    uint32_t c = pal[order[size_t(k)]];
    // Only equality of all 32 bits merges. An opaque 0xFFFF00FF and the key 0x00FF00FF tie in the
    // ordering but stay two entries.
    if (newCount == 0 || sorted[newCount - 1] != c) sorted[newCount++] = c;
    remap[order[size_t(k)]] = uint8_t(newCount - 1);
  }

  if (picture.HasIndices()) {
    uint8_t *idx = picture.Indices();
    const size_t n = picture.PixelCount();
    // All indices are checked before the first is changed, so a failure leaves the index plane and
    // the palette order as they were.
    for (size_t i = 0; i < n; ++i) {
      if (idx[i] >= count) {
        Platform::FlushStandardOutput();
        std::fputs(PaletteColourErrorMessage, stderr);
        return false;
      }
    }
    for (size_t i = 0; i < n; ++i) idx[i] = remap[idx[i]];
  }
  std::copy(sorted, sorted + 256, pal);
  picture.SetPaletteCount(newCount);
  return true;
}

void MapToPalette(Picture &picture) {
  // This must come before CreateIndices, which overwrites the index plane that the pixels may
  // still have to be read from.
  picture.MakePixels();
  picture.Unpremultiply();
  const int32_t count = picture.PaletteCount();
  const uint32_t *pal = picture.Palette();

  // The index of transparent pixels: the key, or the colour nearest to it.
  uint8_t keyIndex = 0;
  {
    int32_t key = -1;
    for (int32_t k = 0; k < count && key < 0; ++k)
      if (IsKey(pal[k])) key = k;
    if (key < 0) {
      uint32_t best = UINT32_MAX;
      for (int32_t k = 0; k < count; ++k) {
        uint32_t d = RgbDistance(pal[k], PaletteTransparentKey);
        if (d < best) best = d, key = k;
      }
    }
    keyIndex = uint8_t(std::max(key, 0));
  }

  auto nearest = [&](uint32_t c) -> uint8_t {
    // The exact match includes alpha, so a half-transparent pixel misses an opaque entry of its
    // own colour here and finds it at distance 0 below.
    for (int32_t k = 0; k < count; ++k)
      if (pal[k] == c) return uint8_t(k);
    uint32_t best = UINT32_MAX;
    int32_t index = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (IsKey(pal[k])) continue;
      uint32_t d = RgbDistance(pal[k], c);
      if (d < best) best = d, index = k;
    }
    return uint8_t(index);
  };

  picture.CreateIndices();
  uint8_t *idx = picture.Indices();
  const uint32_t *px = picture.Pixels();
  // The palette is fixed during the loop, so the result depends on the pixel value alone and
  // repeated colours skip the search.
  std::unordered_map<uint32_t, uint8_t> cache;
  const size_t n = picture.PixelCount();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = px[i];
    if (ArgbA(c) < 48) {
      idx[i] = keyIndex;
      continue;
    }
    auto it = cache.find(c);
    if (it == cache.end()) it = cache.emplace(c, nearest(c)).first;
    idx[i] = it->second;
  }
}

Picture PrepareDxt1Alpha(const Picture &picture) {
  Picture out = picture;
  out.MakePixels();
  const int32_t w = out.Width(), h = out.Height();
  uint32_t *px = out.Pixels();
  bool needed = false;
  for (size_t i = 0; i < out.PixelCount() && !needed; ++i) needed = ArgbA(px[i]) < 240;
  if (!needed) return out;

  for (int32_t ty = 0; ty < h; ty += 8) {
    for (int32_t tx = 0; tx < w; tx += 8) {
      const int32_t ex = std::min(tx + 8, w), ey = std::min(ty + 8, h);
      uint32_t counts[256] = {};
      uint32_t sum = 0;
      for (int32_t y = ty; y < ey; ++y)
        for (int32_t x = tx; x < ex; ++x) {
          uint32_t a = ArgbA(px[size_t(y) * size_t(w) + size_t(x)]);
          ++counts[a];
          sum += a;
        }
      // For a full tile of alpha 128 the sum is 8192 and the target 32; level 128 brings all 64
      // pixels at once, so the threshold is 128 and the whole tile becomes opaque. Pixels of equal
      // alpha are never separated.
      const uint32_t target = sum >> 8;
      uint32_t threshold = 1, acc = 0;
      // Stopping at 1 keeps the threshold above 0, so a pixel of alpha 0 cannot become opaque.
      for (uint32_t level = 255; level >= 1; --level) {
        acc += counts[level];
        if (acc >= target) {
          threshold = level;
          break;
        }
      }
      for (int32_t y = ty; y < ey; ++y)
        for (int32_t x = tx; x < ex; ++x) {
          uint32_t &c = px[size_t(y) * size_t(w) + size_t(x)];
          c = (c & 0x00FFFFFF) | (ArgbA(c) < threshold ? 0u : 0xFF000000u);
        }
    }
  }
  return out;
}

} // namespace zolvatex

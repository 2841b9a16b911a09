#pragma once
// The per-texture conversion settings that the writers and the writer choice
// read: allowed formats, the size limit, the mipmap filter, the DXT error
// metric and the channel swizzle. A default-constructed value holds the
// default hints (the answer for names that no hints item matches).
//
// The hints list is read from a configuration file whose path the registry
// holds (textureHintsConfig.cpp); every texture written looks up its hints by
// its file name. A second list, the texture information of a modelling tool,
// gives per-name size limits for one-file conversions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "img/zolvatex/dxtCompress.hpp"

class ParamEntry;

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

struct TextureHints : SerializeClass {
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
  // Transfers the keys of one item class in their fixed order; a missing key
  // takes its item default, an enumerated key outside its table fails. The
  // first key that fails to transfer is logged with its statement and ends
  // the transfer; the keys after it keep their values.
  LSError Serialize(ParamArchive &ar) override;

  DxtErrorMetric Metric() const {
    switch (_errorMode) {
    case ErrorMetrics::Distance: return DxtMetricDistance;
    case ErrorMetrics::DistanceXY: return DxtMetricDistanceXY;
    default: return DxtMetricEye;
    }
  }
};

// Item defaults of the keys that differ from the default hints.
constexpr int32_t TextureHintsItemLimitSize = 4096;

// ---- the hints list ------------------------------------------------------

// The newest "convertVersion" this converter accepts.
constexpr int32_t TextureConvertVersion = 8;

// Results of LoadTextureHintsConfig.
enum TextureHintsConfigResult : int32_t {
  HintsConfigOk = 0,
  HintsConfigNoRegistry = 1, // no path in the registry
  HintsConfigNotFound = 2,   // the file gave no root entry
  HintsConfigNewer = 4,      // the file asks for a newer converter
};

// Where the registry keeps the hints configuration path.
constexpr const char *TextureConfigRegistryKey = "HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane";
constexpr const char *TextureConfigRegistryValue = "configPath";
// The path text of the messages until a path is read.
constexpr const char *TextureConfigRegistryText = "HKEY_LOCAL_MACHINE/Software\\Kelmstor\\Glimvane";

// The registry value "configPath", when present and not empty.
std::optional<std::string> LoadTextureConfigPath();
// Reads the registry, parses the configuration (text or binary) and loads
// the hints list. pathText becomes the configuration path once one is read.
int32_t LoadTextureHintsConfig(std::string &pathText);
// LoadTextureHintsConfig; on a failure prints its message and a line end to
// standard output and returns false.
bool CheckTextureConfig();
// Replaces the hints list from the class "textureHints" of a root class.
void LoadTextureHintsList(const ParamEntry &root);
// The list as loaded (file order); empty until a configuration is loaded.
const std::vector<TextureHints> &TextureHintsList();
void ClearTextureHintsList();

// The hints of the file a path names: the first item whose name pattern
// matches the file name, else the default hints.
const TextureHints &FindTextureHints(const char *path);

// The file name of a path: the text after its last '\' or '/', or after a
// leading drive letter and ':'.
const char *TexturePathFileName(const char *path);

// ---- texture information --------------------------------------------------

// One 40-byte record of "TexInfo.bin".
struct TexInfoRecord {
  static constexpr size_t NameSize = 32;
  static constexpr size_t RecordSize = 40;
  std::string name; // at most 32 characters
  uint16_t unused16 = 0;
  int16_t sizeLimit = 1024;
  uint32_t unused32 = 0;
};

constexpr const char *TexInfoRegistryKey = "HKEY_LOCAL_MACHINE\\Software\\Pellor\\Sarnifex";
constexpr const char *TexInfoRegistryValue = "Final Txt Source";
constexpr int16_t TexInfoDefaultSizeLimit = 1024;

// The path of "TexInfo.bin" from the registry; empty when the key is missing.
std::string FindTexInfoPath();
// Reads the list when its file is newer than the list in memory.
void LoadTexInfoList();
// The record of a name (compared ignoring case); a name not in the list gets
// a new record (in memory only) with the size limit 1024.
TexInfoRecord &FindTexInfo(const char *name);
// The size limit of the record for the file name of a path.
int32_t TexInfoSizeLimit(const char *path);
const std::vector<TexInfoRecord> &TexInfoList();
// Forgets the list and its time (the next load reads the file again).
void ClearTexInfoList();

} // namespace zolvatex

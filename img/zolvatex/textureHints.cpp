// The hints list: transfer of the items from the configuration tree and the
// lookup by file name.
#include <cstdio>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "Es/Strings/wildcard.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

std::vector<TextureHints> &HintsList() {
  static std::vector<TextureHints> list;
  return list;
}

const TextureHints &DefaultHints() {
  static const TextureHints hints;
  return hints;
}

struct EnumName {
  const char *name;
  int32_t value;
};

constexpr EnumName MipmapFilterNames[] = {
    {"Default", 0}, {"FadeOut", 1}, {"NormalizeNormalMap", 2}, {"NormalizeNormalMapFade", 3},
    {"NormalizeNormalMapAlpha", 4}, {"AlphaNoise", 5}, {"NormalizeNormalMapNoise", 6},
};
constexpr EnumName FormatNames[] = {
    {"Default", 0}, {"ARGB1555", 1}, {"ARGB4444", 2}, {"ARGB8888", 3}, {"AI88", 4}, {"DXT1", 5},
    {"DXT2", 6},    {"DXT3", 7},     {"DXT4", 8},     {"DXT5", 9},     {"P8", 10},
};
constexpr EnumName ErrorMetricsNames[] = {{"Eye", 0}, {"Distance", 1}, {"DistanceXY", 2}};
constexpr EnumName SwizzleNames[] = {
    {"A", 0}, {"R", 1}, {"G", 2}, {"B", 3}, {"1-A", 4}, {"1-R", 5}, {"1-G", 6}, {"1-B", 7}, {"1", 8},
};

// Reads the keys of one item class. Each transfer answers false when the
// key is present but cannot be read as its type; a missing key takes the
// default.
class HintsReader {
public:
  explicit HintsReader(const ParamEntry &item) : _item(item) {}

  bool Text(const char *key, std::string &value, const char *def) {
    ParamEntryPtr entry = Find(key);
    if (!entry) {
      value = def;
      return true;
    }
    if (entry->IsClass() || entry->IsArray()) return false;
    value = entry->GetValue().Data();
    return true;
  }
  bool Int(const char *key, int32_t &value, int32_t def) {
    ParamEntryPtr entry = Find(key);
    if (!entry) {
      value = def;
      return true;
    }
    if (entry->IsClass() || entry->IsArray()) return false;
    value = entry->GetInt();
    return true;
  }
  bool Bool(const char *key, bool &value, bool def) {
    int32_t v = 0;
    if (!Int(key, v, def ? 1 : 0)) return false;
    value = v != 0;
    return true;
  }
  // Enumerated keys are written by name; a name outside the table fails.
  template <class E, size_t N>
  bool Enum(const char *key, E &value, E def, const EnumName (&table)[N]) {
    ParamEntryPtr entry = Find(key);
    if (!entry) {
      value = def;
      return true;
    }
    if (entry->IsClass() || entry->IsArray()) return false;
    RString name = entry->GetValue();
    for (const EnumName &row : table) {
      if (stricmp(row.name, name.Data()) == 0) {
        value = E(row.value);
        return true;
      }
    }
    return false;
  }

private:
  ParamEntryPtr Find(const char *key) const {
    if (!_item.IsClass()) return ParamEntryPtr();
    return _item.FindEntry(key);
  }
  const ParamEntry &_item;
};

} // namespace

bool TextureHints::Serialize(const ParamEntry &item) {
  HintsReader ar(item);
  // A key that is not even a class cannot hold any key.
  if (!item.IsClass()) {
    LogErrorLine("%s", "ar.Serialize(\"name\",_name,0)");
    return false;
  }
#define HINTS_TRANSFER(call, text)                                                                            \
  if (!(call)) {                                                                                              \
    LogErrorLine("%s", text);                                                                                 \
    return false;                                                                                             \
  }
  HINTS_TRANSFER(ar.Text("name", _name, ""), "ar.Serialize(\"name\",_name,0)");
  HINTS_TRANSFER(ar.Int("limitSize", _limitSize, TextureHintsItemLimitSize),
                 "ar.Serialize(\"limitSize\",_limitSize,0,4096)");
  HINTS_TRANSFER(ar.Bool("enableDXT", _enableDXT, true), "ar.Serialize(\"enableDXT\",_enableDXT,0,true)");
  HINTS_TRANSFER(ar.Bool("dynRange", _enableDynRange, true), "ar.Serialize(\"dynRange\",_enableDynRange,0,true)");
  HINTS_TRANSFER(ar.Enum("mipmapFilter", _mipmapFilter, MipmapFilter::Default, MipmapFilterNames),
                 "ar.SerializeEnum(\"mipmapFilter\",_mipmapFilter,0,Default)");
  HINTS_TRANSFER(ar.Enum("format", _format, TexFormat::Default, FormatNames),
                 "ar.SerializeEnum(\"format\",_format,0,Default)");
  HINTS_TRANSFER(ar.Enum("errorMetrics", _errorMode, ErrorMetrics::Eye, ErrorMetricsNames),
                 "ar.SerializeEnum(\"errorMetrics\",_errorMode,0,Eye)");
  static const char *const swizzleKeys[4] = {"channelSwizzleA", "channelSwizzleR", "channelSwizzleG",
                                             "channelSwizzleB"};
  static const char *const swizzleTexts[4] = {
      "ar.SerializeEnum(\"channelSwizzleA\",_channelSwizzle[0],0,A)",
      "ar.SerializeEnum(\"channelSwizzleR\",_channelSwizzle[1],0,R)",
      "ar.SerializeEnum(\"channelSwizzleG\",_channelSwizzle[2],0,G)",
      "ar.SerializeEnum(\"channelSwizzleB\",_channelSwizzle[3],0,B)",
  };
  for (int i = 0; i < 4; ++i) {
    HINTS_TRANSFER(ar.Enum(swizzleKeys[i], _channelSwizzle[i], ChannelSwizzle(i), SwizzleNames), swizzleTexts[i]);
  }
  HINTS_TRANSFER(ar.Bool("virtualSwizzle", _virtualSwizzle, true),
                 "ar.Serialize(\"virtualSwizzle\",_virtualSwizzle,0,true)");
  HINTS_TRANSFER(ar.Bool("autoreduce", _autoreduce, false), "ar.Serialize(\"autoreduce\",_autoreduce,0,false)");
#undef HINTS_TRANSFER
  return true;
}

void LoadTextureHintsList(const ParamEntry &root) {
  std::vector<TextureHints> &list = HintsList();
  list.clear();
  ParamEntryPtr hints = root.IsClass() ? root.FindEntry("textureHints") : ParamEntryPtr();
  if (!hints || !hints->IsClass()) return;
  int entries = hints->GetEntryCount();
  ParamEntryPtr items = hints->FindEntry("items");
  if (items && !items->IsClass() && !items->IsArray()) {
    int32_t count = items->GetInt();
    // Every item is a class of this one: a count above its entries names
    // classes that cannot exist, so it is not allocated.
    if (count < 0) count = 0;
    if (count > entries) {
      LogErrorLine("textureHints: items = %d, but only %d entries", count, entries);
      count = entries;
    }
    list.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "Item%d", i);
      ParamEntryPtr item = hints->FindEntry(name);
      if (!item) {
        LogErrorLine("textureHints: no class %s", name);
        continue;
      }
      list[size_t(i)].Serialize(*item);
    }
    return;
  }
  list.resize(size_t(entries));
  for (int i = 0; i < entries; ++i) {
    ParamEntryPtr item = hints->GetEntry(i);
    if (item) list[size_t(i)].Serialize(*item);
  }
}

const std::vector<TextureHints> &TextureHintsList() { return HintsList(); }
void ClearTextureHintsList() { HintsList().clear(); }

const char *TexturePathFileName(const char *path) {
  const char *name = path;
  if (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':') name = path + 2;
  return FileNamePart(name);
}

const TextureHints &FindTextureHints(const char *path) {
  const char *name = TexturePathFileName(path);
  for (const TextureHints &hints : HintsList())
    if (WildcardMatch(name, hints._name.c_str())) return hints;
  return DefaultHints();
}

} // namespace zolvatex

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

// The loader, the lookup and the clear call share this one list, built on first use.
// FindTextureHints returns references into it, so a load or a clear ends the validity of those
// that point at items.
std::vector<TextureHints> &HintsList() {
  static std::vector<TextureHints> list;
  return list;
}

// Built from the member initializers and not by Serialize, so its size limit is 65536, while an
// item that omits limitSize gets 4096.
const TextureHints &DefaultHints() {
  static const TextureHints hints;
  return hints;
}

// Name tables of the enumerated keys (ending at an empty name).
const EnumNameEntry *MipmapFilterNames() {
  static const EnumNameEntry names[] = {
      {0, "Default"},      {1, "FadeOut"},    {2, "NormalizeNormalMap"},      {3, "NormalizeNormalMapFade"},
      {4, "NormalizeNormalMapAlpha"}, {5, "AlphaNoise"}, {6, "NormalizeNormalMapNoise"}, {-1, ""},
  };
  return names;
}
// The numbers must equal the TexFormat values. A format added to the enum needs a row ahead of the
// end row, or its name fails the key.
const EnumNameEntry *FormatNames() {
  static const EnumNameEntry names[] = {
      {0, "Default"}, {1, "ARGB1555"}, {2, "ARGB4444"}, {3, "ARGB8888"}, {4, "AI88"}, {5, "DXT1"},
      {6, "DXT2"},    {7, "DXT3"},     {8, "DXT4"},     {9, "DXT5"},     {10, "P8"},  {-1, ""},
  };
  return names;
}
const EnumNameEntry *ErrorMetricsNames() {
  static const EnumNameEntry names[] = {{0, "Eye"}, {1, "Distance"}, {2, "DistanceXY"}, {-1, ""}};
  return names;
}
// A complement row such as "1-B" loads as 7, InvB: a blue of 40 then stands for 255 - 40 = 215.
const EnumNameEntry *SwizzleNames() {
  static const EnumNameEntry names[] = {
      {0, "A"}, {1, "R"}, {2, "G"}, {3, "B"}, {4, "1-A"}, {5, "1-R"}, {6, "1-G"}, {7, "1-B"}, {8, "1"}, {-1, ""},
  };
  return names;
}

// An enumerated key: a name outside the table loads as EnumValueNotFound,
// which no hint may hold, so it fails the key (and leaves its default).
template <class E>
LSError TransferEnum(ParamArchive &ar, const char *key, E &value, E def, const EnumNameEntry *names) {
  LSError result = ar.SerializeEnum(key, value, 0, names, def);
  // An unknown name can arrive here with LSOK, so the value is tested too. With format = "DXT7"
  // the hint goes back to Default and the LSStructure result makes Serialize stop at that key.
  if (result == LSOK && static_cast<int32_t>(value) == EnumValueNotFound) {
    value = def;
    return LSStructure;
  }
  return result;
}

} // namespace

// The order of the keys decides what a failed item keeps. If format holds an unknown name, the
// keys from name to mipmapFilter are already set, _format is Default, and errorMetrics, the
// swizzles, virtualSwizzle and autoreduce keep the values the object had before the call.
LSError TextureHints::Serialize(ParamArchive &ar) {
// Runs the call once and, on a result other than LSOK, returns from Serialize itself. The text is
// a separate literal, so a changed key or default has to be changed there as well.
#define HINTS_TRANSFER(call, text)                                                                            \
  do {                                                                                                        \
    LSError hintsResult = (call);                                                                             \
    if (hintsResult != LSOK) {                                                                                \
      ReportFailedStatement(text);                                                                            \
      return hintsResult;                                                                                     \
    }                                                                                                         \
  } while (0)
  // The name passes through an RString, copied in before the call and back after it. The copy back
  // precedes the result check because the macro may return.
  RString name(_name.c_str());
  LSError nameResult = ar.Serialize("name", name, 0, RString());
  _name = name.Data();
  HINTS_TRANSFER(nameResult, "ar.Serialize(\"name\",_name,0)");
  HINTS_TRANSFER(ar.Serialize("limitSize", _limitSize, 0, TextureHintsItemLimitSize),
                 "ar.Serialize(\"limitSize\",_limitSize,0,4096)");
  HINTS_TRANSFER(ar.Serialize("enableDXT", _enableDXT, 0, true), "ar.Serialize(\"enableDXT\",_enableDXT,0,true)");
  HINTS_TRANSFER(ar.Serialize("dynRange", _enableDynRange, 0, true),
                 "ar.Serialize(\"dynRange\",_enableDynRange,0,true)");
  HINTS_TRANSFER(TransferEnum(ar, "mipmapFilter", _mipmapFilter, MipmapFilter::Default, MipmapFilterNames()),
                 "ar.SerializeEnum(\"mipmapFilter\",_mipmapFilter,0,Default)");
  HINTS_TRANSFER(TransferEnum(ar, "format", _format, TexFormat::Default, FormatNames()),
                 "ar.SerializeEnum(\"format\",_format,0,Default)");
  HINTS_TRANSFER(TransferEnum(ar, "errorMetrics", _errorMode, ErrorMetrics::Eye, ErrorMetricsNames()),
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
    HINTS_TRANSFER(TransferEnum(ar, swizzleKeys[i], _channelSwizzle[i], ChannelSwizzle(i), SwizzleNames()),
                   swizzleTexts[i]);
  }
  HINTS_TRANSFER(ar.Serialize("virtualSwizzle", _virtualSwizzle, 0, true),
                 "ar.Serialize(\"virtualSwizzle\",_virtualSwizzle,0,true)");
  HINTS_TRANSFER(ar.Serialize("autoreduce", _autoreduce, 0, false), "ar.Serialize(\"autoreduce\",_autoreduce,0,false)");
#undef HINTS_TRANSFER
  return LSOK;
}

namespace {
// One item through a load entry over its class.
void LoadHintsItem(TextureHints &hints, const ParamEntryPtr &item) {
  if (!item->IsClass()) {
    // A key that is not a class holds no keys.
    ReportFailedStatement("ar.Serialize(\"name\",_name,0)");
    return;
  }
  // The result goes no further: Serialize has reported the failure, and the item stays in the list
  // with the keys read so far.
  ParamArchiveLoadEntry ar(item);
  (void)hints.Serialize(ar);
}
} // namespace

void LoadTextureHintsList(const ParamEntry &root) {
  std::vector<TextureHints> &list = HintsList();
  // Clearing first drops old items even when the new root has no textureHints class, and it makes
  // the resize below construct new slots, so a failed transfer cannot leave values of an earlier
  // load.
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
    // With items = 5 beside Item0 and Item1 there are 3 entries, so count becomes 3 and the loop
    // logs Item2 as missing.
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
      LoadHintsItem(list[size_t(i)], item);
    }
    return;
  }
  list.resize(size_t(entries));
  for (int i = 0; i < entries; ++i) {
    // Slots follow the order of the entries, which is the order FindTextureHints tries them in.
    ParamEntryPtr item = hints->GetEntry(i);
    if (item) LoadHintsItem(list[size_t(i)], item);
  }
}

const std::vector<TextureHints> &TextureHintsList() { return HintsList(); }
void ClearTextureHintsList() { HintsList().clear(); }

const char *TexturePathFileName(const char *path) {
  const char *name = path;
  // path[1] is read only when path[0] is a letter, so an empty path is not read past its
  // terminator. C:wall.paa becomes wall.paa.
  if (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':') name = path + 2;
  return FileNamePart(name);
}

const TextureHints &FindTextureHints(const char *path) {
  const char *name = TexturePathFileName(path);
  // The first match wins, so a broad pattern listed before a narrow one hides it for names that
  // both match.
  for (const TextureHints &hints : HintsList())
    if (WildcardMatch(name, hints._name.c_str())) return hints;
  return DefaultHints();
}

} // namespace zolvatex

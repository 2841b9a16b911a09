/*
 * Maps texture formats and names to labels, level sizes, texture types and source factories, and
 * lays out the level list of a simple source. GetTexTypeFromName builds on the path helpers: it
 * takes the bare name and its extension, walks back to the last underscore and passes that suffix
 * on for matching. The path helpers return pointers into the caller's string, which must outlive
 * them. Names are compared case-sensitively.
 */
#include "lib/Engine/textureSource.hpp"

#include <cstring>
#include <initializer_list>

#include "Es/Framework/appFrame.hpp"
#include "img/TextureFile/textureFormat.hpp"

const EnumNameEntry PacFormatNames[] = {
    {PacP8, "P8"},         {PacAI88, "AI88"},     {PacRGB565, "RGB565"}, {PacARGB1555, "ARGB1555"},
    {PacARGB4444, "ARGB4444"}, {PacARGB8888, "ARGB8888"}, {PacDXT1, "DXT1"}, {PacDXT2, "DXT2"},
    {PacDXT3, "DXT3"},     {PacDXT4, "DXT4"},     {PacDXT5, "DXT5"},     {PacUnknown, "Unknown"},
    {-1, ""},
};

const char *PacFormatShortName(int32_t format) {
  static const char *const labels[] = {"P8",   "88",   "o565", "1555", "4444", "8888",
                                       "DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
  // labels is indexed by the format value, so its order must follow the enum up to PacDXT5.
  if (format < 0 || format > PacDXT5) return "xxxx";
  return labels[format];
}

int32_t PacFormatFromCode(uint16_t code) {
  using namespace TextureFile;
  switch (code) {
  case PacCodeAI88: return PacAI88;
  case PacCodeARGB1555: return PacARGB1555;
  case PacCodeARGB4444: return PacARGB4444;
  default:
    // DXT codes are taken as consecutive, like the enum values: the code for DXT3 gives PacDXT1 +
    // 2.
    if (code >= PacCodeDxtNumber(1) && code <= PacCodeDxtNumber(5)) return PacDXT1 + (code - PacCodeDxtNumber(1));
    return PacFormatNoCode;
  }
}

// Bytes without row padding. A 4x4 block takes 8 bytes in DXT1 and 16 in the other DXT formats, so
// 8x8 gives 32 and 64.
int32_t PacLevelSize(int32_t format, int32_t w, int32_t h) {
  switch (format) {
  case PacARGB8888: return 4 * w * h;
  case PacDXT1: return w * h / 2;
  case PacDXT2:
  case PacDXT3:
  case PacDXT4:
  case PacDXT5: return w * h;
  default: return 2 * w * h;
  }
}

const char *GetFileNameStart(const char *path) {
  const char *start = path;
  // Skips the drive so that a path without a backslash, such as c:wall_co.paa, still yields
  // wall_co.paa.
  if (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':') start = path + 2;
  if (const char *slash = std::strrchr(start, '\\')) start = slash + 1;
  return start;
}

const char *GetFileExtension(const char *path) {
  const char *name = GetFileNameStart(path);
  const char *dot = std::strrchr(name, '.');
  // Only the name is searched, so a dot in a folder does not count. Without a dot the result is an
  // empty string, not null.
  return dot ? dot : name + std::strlen(name);
}

namespace {

// A prefix test; the dot that ends the patterns forces a whole tag, so "_co." accepts _co.paa but
// not _color.paa.
bool SuffixIs(const char *suffix, const char *pattern) {
  return std::strncmp(suffix, pattern, std::strlen(pattern)) == 0;
}

bool SuffixIsAny(const char *suffix, std::initializer_list<const char *> patterns) {
  for (const char *p : patterns)
    if (SuffixIs(suffix, p)) return true;
  return false;
}

} // namespace

TexType GetTexTypeFromSuffix(const char *suffix, const char *fileName) {
  if (SuffixIsAny(suffix, {"_co.", "_ca."})) return TexTypeColor;
  if (SuffixIsAny(suffix, {"_detail.", "_cdt.", "_dt.", "_mco."})) return TexTypeDetail;
  if (SuffixIsAny(suffix, {"_no.", "_non.", "_nopx.", "_noex.", "_nohq.", "_novhq.", "_nofhq.", "_nof.", "_nofex.",
                           "_ns.", "_nsex.", "_nshq.", "_normalmap."}))
    return TexTypeNormalMap;
  if (SuffixIs(suffix, "_mask.")) return TexTypeMask;
  if (SuffixIs(suffix, "_mc.")) return TexTypeMC;
  if (SuffixIs(suffix, "_as.")) return TexTypeAS;
  if (SuffixIsAny(suffix, {"_sm.", "_smdi."})) return TexTypeSM;
  if (SuffixIs(suffix, "_dtsmdi.")) return TexTypeDTSMDI;
  if (SuffixIs(suffix, "_sky.")) return TexTypeMask;
  if (SuffixIs(suffix, "_lco.")) {
    // Satellite tiles (s_ plus seven characters, then _lco) are colour maps.
    if (fileName && std::strncmp(fileName, "s_", 2) == 0 && suffix - fileName == 9) return TexTypeColor;
    return TexTypeMask;
  }
  return TexTypeColor;
}

TexType GetTexTypeFromName(const char *path) {
  const char *name = GetFileNameStart(path);
  const char *ext = GetFileExtension(path);
  // The last underscore before the extension wins: wall_old_nohq.paa is matched as _nohq.paa.
  for (const char *p = ext; p > name;) {
    --p;
    if (*p == '_') return GetTexTypeFromSuffix(p, name);
  }
  return TexTypeColor;
}

ITextureSourceFactory *SelectTextureSourceFactory(const char *name) {
  if (!name || !*name) return nullptr;
  // Tested before the extension because arguments may contain dots: a name ending in
  // color(1,1,1,0.5) would seem to have the extension .5).
  if (name[0] == '#') return TextureSourceProcFactoryInstance();
  const char *ext = GetFileExtension(name);
  if (std::strcmp(ext, ".pac") == 0 || std::strcmp(ext, ".paa") == 0) return TextureSourcePacFactoryInstance();
  if (std::strcmp(ext, ".jpg") == 0 || std::strcmp(ext, ".jpeg") == 0) return TextureSourceJPEGFactoryInstance();
  LogReportLine("Unrecognized texture type '%s': '%s'", ext, name);
  return nullptr;
}

bool TextureSourceSimple::Init(PacLevelMem *levels, int maxLevels) {
  int count = 0;
  const int limit = _nMipmaps < maxLevels ? _nMipmaps : maxLevels;
  for (int i = 0; i < limit; ++i) {
    PacLevelMem &mip = levels[i];
    mip._w = int16_t(_w >> i);
    mip._h = int16_t(_h >> i);
    mip._pitch = 0;
    mip._sFormat = mip._dFormat = uint8_t(_format);
    mip._start = -1;
    count = i + 1;
    // Checked after counting, so the first level with a side below 2 is kept as the last: AI88
    // 16x4 gives 16x4, 8x2 and 4x1.
    if (mip._w < 2 || mip._h < 2) break;
    // Needs the DXT formats last in the enum. The level that reaches 4 still counts: 32x32 gives
    // 32, 16, 8 and 4.
    if (_format >= PacDXT1 && (mip._w <= 4 || mip._h <= 4)) {
      LogDebugLine("Warning: Texture is DXT compressed, but its mipmap resolution is smaller than %d.", 4);
      break;
    }
  }
  // Replaces the requested count with the levels written, so a small maxLevels also limits later
  // calls.
  _nMipmaps = count;
  return true;
}

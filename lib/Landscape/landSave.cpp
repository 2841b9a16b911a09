// The binary world file.
#include "lib/Landscape/landscape.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/FileServer/fileServer.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Landscape/landSaveTransfer.hpp"
#include "lib/Mission/locations.hpp"

namespace LandSaveSource {
// Save writes these four bytes without a terminator and Load compares as many. A mismatch becomes
// LSNoFile, which Landscape::LoadData takes as the cue to try the editable reader.
constexpr const char *Magic = "OPRW";
constexpr const char *BadVersionText = "Bad version %d in landscape %s";
constexpr const char *TookText = "%s took %d ms";
constexpr const char *LoadTerrainName = "Load Terrain";
constexpr const char *BadLandTextureText = "Bad land texture on %d,%d";
constexpr const char *MountTypeName = "Mount";
// Texture files are asked for ahead of their use with this priority.
constexpr int TexturePreloadPriority = 1000;
} // namespace LandSaveSource

namespace {

int GForcedSaveVersion = 0;
// While null, LocalDate falls back to the platform clock.
Landscape::LocalDateFunction GLocalDate = nullptr;

const char *LandSaveText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The geography record of versions below 19: the two low bits (water) move
// to bits 5 and 6 and are recoded.
uint16_t LandSaveRecodeGeography(uint32_t v) {
  // The mask 0xFF9C clears bits 0, 1, 5 and 6, so what stood in bits 5 and 6 before is dropped.
  // Example: 0x62 has low bits 2; the mask leaves 0, Recode[2] gives 1 and 2 << 5 gives 0x40, so
  // the result is 0x41.
  static constexpr uint32_t Recode[4] = {0, 0, 1, 3};
  return uint16_t((v & 0xFF9C) | Recode[v & 3] | ((v & 3) << 5));
}

// A terrain-vertex byte grid as the landscape holds it, or zeros when it
// holds none of the terrain's size.
void LandSaveVertexBytes(SerializeBinStream &f, const AutoArray<uint8_t> &grid, int range) {
  // The file has no mark for a missing grid, so a full-sized block must be written in either case;
  // otherwise the reader would take the next part for this one.
  const int32_t n = range * range;
  if (grid.Size() == n) {
    f.TransferBuffer(grid, true);
    return;
  }
  std::vector<uint8_t> zeros(static_cast<size_t>(n), 0);
  f.SaveCompressed(zeros.data(), n);
}

// The texture segment of a name's file title "p_XXX-ZZZ_...", and whether
// the title's part after the segment (up to the first '.') avoids 'n' (such
// a texture can stand for its segment).
bool LandSaveSegment(const char *name, int &x, int &z, bool &canonical) {
  // Example: "land\p_012-345_s.ext" gives x 12, z 345 and canonical true; "p_012-345_n.ext" gives
  // the same segment but canonical false. When the answer is false, the three outputs are not set
  // and must not be used.
  const char *title = name;
  // A drive prefix such as "c:" is cut first, since a name without a backslash would otherwise
  // keep it in the title.
  if (std::strlen(title) >= 2 && title[1] == ':') title += 2;
  if (const char *slash = std::strrchr(title, '\\')) title = slash + 1;
  // The length test must come before the tests by position, which read up to title[9].
  if (std::strlen(title) < 10) return false;
  if (title[0] != 'p' || title[1] != '_' || title[5] != '-' || title[9] != '_') return false;
  for (int i : {2, 3, 4, 6, 7, 8})
    if (title[i] < '0' || title[i] > '9') return false;
  x = (title[2] - '0') * 100 + (title[3] - '0') * 10 + (title[4] - '0');
  z = (title[6] - '0') * 100 + (title[7] - '0') * 10 + (title[8] - '0');
  canonical = true;
  // Starts at the underscore after the digits and ends at the first '.', so an 'n' in the
  // extension does not count.
  for (const char *c = title + 9; *c && *c != '.'; ++c)
    if (*c == 'n' || *c == 'N') canonical = false;
  return true;
}

// For every texture the index it maps to: the canonical texture of its
// segment (the last of the segment without 'n'), else itself.
std::vector<int> LandSaveTextureMap(const std::vector<RStringB> &names) {
  // Two passes, because the texture that stands for a segment may come later in the list than the
  // ones it replaces. Example: for one segment with titles ending "_n", "_s", "_t" at 0, 1, 2, the
  // last without 'n' is 2, so the map is 2, 2, 2.
  const int n = int(names.size());
  std::vector<int> map(static_cast<size_t>(n)), segment(static_cast<size_t>(n), -1);
  std::unordered_map<int, int> canonical; // segment key -> texture index
  for (int i = 0; i < n; ++i) {
    map[size_t(i)] = i;
    int x, z;
    bool stands;
    if (!LandSaveSegment(LandSaveText(names[size_t(i)]), x, z, stands)) continue;
    // Both parts have three digits and so stay below 1000, which makes the key unique: 012-345
    // gives 12345. Keys are not negative, so -1 can mean no segment.
    const int key = x * 1000 + z;
    segment[size_t(i)] = key;
    if (stands) canonical[key] = i;
  }
  for (int i = 0; i < n; ++i) {
    if (segment[size_t(i)] < 0) continue;
    // A segment whose textures all contain 'n' has no entry here, and each of them keeps its own
    // index.
    auto it = canonical.find(segment[size_t(i)]);
    if (it != canonical.end()) map[size_t(i)] = it->second;
  }
  return map;
}

// Gives a grid that is read whole exactly n elements, keeping its storage
// when it has that size already.
template <class Type>
void LandSaveSizeGrid(AutoArray<Type> &grid, int32_t n) {
  // Elements of a grid that already fits keep their old values, so the caller must overwrite all
  // of them.
  if (grid.Size() == n) return;
  grid.Clear();
  grid.Resize(n);
}

// Month and day are both 0 when the local time cannot be determined.
void LandSavePlatformDate(int &month, int &day) {
  Platform::CalendarTime time{};
  if (!Platform::FileTimeToLocalCalendar(Platform::SystemTimeAsFileTime(), time)) {
    month = day = 0;
    return;
  }
  month = time.month, day = time.day;
}

} // namespace

// ---- switches ----------------------------------------------------------------------------------

void Landscape::ForceSaveVersionForTests(int version) { GForcedSaveVersion = version; }

// Passing null brings back the platform clock.
void Landscape::SetLocalDateFunction(LocalDateFunction function) { GLocalDate = function; }

int LandscapeBinaryTransfer::SaveVersion() {
  // A forced version counts only from FirstVersion to just below CurrentVersion; any other value,
  // such as CurrentVersion itself, selects CurrentVersion. OldVersion can thus be loaded but is
  // not written through here.
  return GForcedSaveVersion >= FirstVersion && GForcedSaveVersion < CurrentVersion ? GForcedSaveVersion
                                                                                   : CurrentVersion;
}

// ---- entry points ------------------------------------------------------------------------------

bool Landscape::LoadBinary(QIStream &in, const ParamEntry *cls) {
  SerializeBinStream f(&in);
  SerializeBin(f, cls);
  // False means just that the magic did not match. A refused version or a damaged file also
  // answers true, so a caller that needs to know whether the world is complete must look at the
  // stream's error itself.
  return f.GetError() != LSNoFile;
}

void Landscape::SaveBinary(QOStream &out) {
  SerializeBinStream f(&out);
  SerializeBin(f, nullptr);
}

void Landscape::SerializeBin(SerializeBinStream &f, const ParamEntry *cls) {
  // One entry for both directions; the class matters for loading alone, which is why SaveBinary
  // can pass null.
  if (f.IsSaving())
    LandscapeBinaryTransfer::Save(*this, f, LandscapeBinaryTransfer::SaveVersion());
  else
    LandscapeBinaryTransfer::Load(*this, f, cls);
}

// ---- stream helpers ----------------------------------------------------------------------------

bool LandscapeBinaryTransfer::ReadExact(SerializeBinStream &f, void *data, uint32_t size) {
  // After an earlier error nothing is read and data is left untouched, so the first error is the
  // one that stays.
  if (f.GetError() != LSOK) return false;
  if (f.LoadBytesLeft() < size || f.GetLoadStream()->Read(data, int(size)) != int(size)) {
    // A short read may have filled part of the buffer; zeroing it keeps half-read values from the
    // caller.
    std::memset(data, 0, size);
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  return true;
}

bool LandscapeBinaryTransfer::ReadCount(SerializeBinStream &f, int32_t &count, uint32_t entrySize) {
  count = 0;
  if (!ReadExact(f, &count, sizeof count)) return false;
  // The product is taken in 64 bits because 0x20000000 entries of 12 bytes would wrap in 32. With
  // 100 bytes left, at most 8 peaks of 12 bytes pass. Callers size their arrays by the count, so
  // it has to be bounded by the file first.
  if (count < 0 || uint64_t(count) * entrySize > f.LoadBytesLeft()) {
    count = 0;
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  return true;
}

bool LandscapeBinaryTransfer::TransferArray(SerializeBinStream &f, void *data, int32_t n) {
  if (f.IsSaving()) {
    // When saving, n is in bytes and the answer is true; write errors stay with the stream.
    f.SaveCompressed(data, n);
    return true;
  }
  if (f.GetError() != LSOK) return false;
  // A raw array must be there in full; compressed forms stop at their size.
  if (n < SerializeBinStream::CompressThreshold) return ReadExact(f, data, uint32_t(n));
  f.LoadCompressed(data, n);
  // Running out of input inside a compressed block shows on the stream, not necessarily in the
  // serializer, so it is turned into a format error here.
  if (f.GetError() == LSOK && f.GetLoadStream()->Failed()) f.SetError(LSUnsupportedFormat);
  return f.GetError() == LSOK;
}

// ---- saving ------------------------------------------------------------------------------------

void LandscapeBinaryTransfer::Save(Landscape &land, SerializeBinStream &f, int32_t version) {
  namespace S = LandSaveSource;
  char magic[4];
  std::memcpy(magic, S::Magic, 4);
  f.TransferBinary(magic, 4);
  f.Version(version, version);
  // Load makes the same choice from the version it reads. It must be made before the first
  // compressed block on both sides, or the blocks could not be unpacked.
  f.UseLZO(version >= LzoVersion);

  int32_t landRange = land._landRange, terrainRange = land._terrainRange;
  {
    // The terrain's arrays compress on other processors while the rest is
    // written; the largest starts first.
    const int32_t vertices = terrainRange * terrainRange;
    // Each size test here repeats the one made where the array is written: a grid of another size
    // is replaced by zeros there, and compressing it ahead would be wasted. The arrays must stay
    // unchanged until they are written below.
    if (land._heights.Size() == vertices)
      f.CompressAhead(land._heights.Data(), int32_t(land._heights.Size() * sizeof(*land._heights.Data())));
    if (version >= GrassMapVersion && land._grassStored.Size() == vertices)
      f.CompressAhead(land._grassStored.Data(), vertices);
    if (version >= PrimaryMapVersion && land._primaryTexture.Size() == vertices)
      f.CompressAhead(land._primaryTexture.Data(), vertices);
  }
  float grid = land._landGrid;
  // Each range goes out twice because Load reads four numbers, a pair for the land and a pair for
  // the terrain, and hands them to SetDimensions.
  f.Transfer(landRange);
  f.Transfer(landRange);
  f.Transfer(terrainRange);
  f.Transfer(terrainRange);
  f.Transfer(grid);

  land._geography.SerializeBin(f);
  land._environment.SerializeBin(f);

  // The Mount peaks, highest first.
  AutoArray<Vector3P> peaks = land.GetMountPeaks();
  int32_t peakCount = int32_t(peaks.Size());
  f.Transfer(peakCount);
  for (Vector3P &peak : peaks) {
    // Copied into three plain floats so that an entry takes exactly the 12 bytes that Load
    // expects.
    float xyz[3] = {peak.X(), peak.Y(), peak.Z()};
    f.TransferBinary(xyz, sizeof xyz);
  }

  land._texIndex.SerializeBin(f);
  const int32_t squares = landRange * landRange;
  if (version <= LastObsoleteGridVersion) {
    // Load skips this block unread, so zeros are enough, but the block itself must be there to
    // keep the following parts in place.
    std::vector<uint16_t> zeros(static_cast<size_t>(squares), 0);
    f.SaveCompressed(zeros.data(), squares * int32_t(sizeof(uint16_t)));
  }
  if (version >= GrassMapVersion) LandSaveVertexBytes(f, land._grassStored, terrainRange);
  if (version >= PrimaryMapVersion) LandSaveVertexBytes(f, land._primaryTexture, terrainRange);

  // While the heights compress on another processor, the rest of the file
  // is made in memory on this one; it follows the heights.
  QOStrStream tailBytes;
  SerializeBinStream tail(&tailBytes);
  if (f.CompressesAhead()) {
    // The tail stream starts without the header's settings; without the same version and
    // compression its blocks would differ from what the header of f promises.
    tail.SetVersion(f.GetVersion());
    tail.UseLZO(f.IsUsingLZO());
    SaveTail(land, tail, version);
  }

  const int32_t start = GetAppTimeMs();
  const int32_t vertices = terrainRange * terrainRange;
  if (land._heights.Size() == vertices) {
    f.TransferBuffer(land._heights, true);
  } else {
    std::vector<float> zeros(static_cast<size_t>(vertices), 0.0f);
    f.SaveCompressed(zeros.data(), vertices * int32_t(sizeof(float)));
  }
  LogDebugLine(S::TookText, S::LoadTerrainName, int(GetAppTimeMs() - start));

  if (!f.CompressesAhead()) {
    SaveTail(land, f, version);
    return;
  }
  // An error already on f is kept, as it came first.
  if (tail.GetError() != LSOK && f.GetError() == LSOK) f.SetError(tail.GetError());
  if (tailBytes.DataSize() > 0) f.GetSaveStream()->Write(tailBytes.Data(), tailBytes.DataSize());
}

void LandscapeBinaryTransfer::SaveTail(Landscape &land, SerializeBinStream &f, int32_t version) {
  int32_t textureCount = land._terrainMaterials.Size();
  f.Transfer(textureCount);
  for (int i = 0; i < textureCount; ++i) {
    const TexMaterial *material = land._terrainMaterials[i];
    // An empty slot is written as an empty name, not left out, because the squares refer to
    // textures by position.
    RStringB name = material ? material->GetName() : RStringB("");
    f.Transfer(name);
    // Load reads one byte after every name, whatever the version, so it has to be written.
    uint8_t major = 0;
    f.Transfer(major);
  }

  SaveObjects(land, f, version);
}

// ---- loading -----------------------------------------------------------------------------------

void LandscapeBinaryTransfer::Load(Landscape &land, SerializeBinStream &f, const ParamEntry *cls) {
  namespace S = LandSaveSource;
  // Runs before the magic is checked, so the class has been applied even when the file turns out
  // to be of another form.
  if (cls) land.InitWorld(*cls);

  // Magic: anything else is not this form.
  char magic[4] = {};
  QIStream &in = *f.GetLoadStream();
  if (in.Read(magic, 4) != 4 || std::memcmp(magic, S::Magic, 4) != 0) {
    // Up to four bytes are consumed by now; a caller that tries another reader must seek back, as
    // Landscape::LoadData does.
    f.SetError(LSNoFile);
    return;
  }
  int32_t version = -1;
  // The comma expression stores the version before the second test uses it. That test refuses the
  // versions between OldVersion and FirstVersion, which the range check alone lets through.
  const bool known = f.Version(OldVersion, CurrentVersion) && (version = f.GetVersion(), true) &&
                     (version == OldVersion || version >= FirstVersion);
  // A version 3 file takes its land grid from the world class: without one
  // it cannot be read.
  if (!known || (version == OldVersion && !cls)) {
    ShowWarningMessage(S::BadVersionText, f.GetVersion(), LandSaveText(land._worldFileName));
    f.SetError(LSStructure);
    return;
  }
  f.UseLZO(version >= LzoVersion);
  const bool old = version == OldVersion;

  // Dimensions, refused by the landscape when they are not usable.
  int32_t ranges[4] = {};
  float grid = 0;
  if (!ReadExact(f, ranges, sizeof ranges)) return;
  if (old) {
    ParamEntryPtr entry = cls->FindEntry("LandGrid");
    grid = entry ? entry->GetFloat() : 0.0f;
  } else if (!ReadExact(f, &grid, sizeof grid)) {
    return;
  }
  // Everything below depends on this: the ranges give the size of each following block, and the
  // grids filled below are sized here.
  if (!land.SetDimensions(ranges[0], ranges[1], ranges[2], ranges[3], grid)) {
    f.SetError(LSUnsupportedFormat);
    return;
  }
  land.CreateObjectListCaches();
  land.SetWorldVersion(version);
  land._streamValue = version;
  land._streamFlags = f.IsUsingLZO() ? 1 : 0;
  const int landRange = land._landRange, terrainRange = land._terrainRange;
  const int32_t squares = landRange * landRange;

  // Geography and environment.
  if (old) {
    std::vector<int32_t> values(static_cast<size_t>(squares));
    if (!TransferArray(f, values.data(), squares * int32_t(sizeof(int32_t)))) return;
    for (int z = 0; z < landRange; ++z)
      for (int x = 0; x < landRange; ++x) {
        const uint32_t v = uint32_t(values[size_t(z * landRange + x)]);
        // Keeps bits 0 to 2, drops bit 3 and moves the higher bits down by one. Example: 0x1B
        // gives 3 | 8 = 0x0B, which the recoding further down then turns into 0x6B.
        land.SetGeographyAt(x, z, uint16_t((v & 7) | ((v >> 4) << 3)));
      }
  } else {
    land._geography.SerializeBin(f);
    // The roadway marks follow the grid just read (in part, on an error).
    land.RefreshRoadwaySquares();
  }
  if (f.GetError() != LSOK) return;
  if (version < GeographyRecodeVersion)
    for (int z = 0; z < landRange; ++z)
      for (int x = 0; x < landRange; ++x) land.SetGeographyAt(x, z, LandSaveRecodeGeography(land._geography(x, z)));
  if (old) {
    std::vector<uint8_t> values(static_cast<size_t>(squares));
    if (!TransferArray(f, values.data(), squares)) return;
    for (int z = 0; z < landRange; ++z)
      for (int x = 0; x < landRange; ++x) land._environment.Set(x, z, values[size_t(z * landRange + x)]);
  } else {
    land._environment.SerializeBin(f);
  }
  if (f.GetError() != LSOK) return;

  // Mount peaks.
  int32_t peakCount = 0;
  if (!ReadCount(f, peakCount, 3 * sizeof(float))) return;
  if (peakCount > 0) {
    // The type is requested only when there are peaks to use it.
    Ref<LocationType> mount = GLocationTypes().New(S::MountTypeName);
    for (int i = 0; i < peakCount; ++i) {
      float xyz[3];
      if (!ReadExact(f, xyz, sizeof xyz)) return;
      Ref<Location> location = new Location(mount, Vector3P(xyz[0], xyz[1], xyz[2]), 0, 0, 0);
      // The importance of a peak is its height, the second coordinate.
      location->_importance = xyz[1];
      land._locations.AddLocation(location);
    }
  }
  // Done once after all peaks are added, and also when there are none, since the class may have
  // changed the locations.
  land.RebuildLocationDistances();

  // Texture indices and the obsolete grid.
  if (old) {
    std::vector<uint16_t> values(static_cast<size_t>(squares));
    if (!TransferArray(f, values.data(), squares * int32_t(sizeof(uint16_t)))) return;
    for (int z = 0; z < landRange; ++z)
      for (int x = 0; x < landRange; ++x) land._texIndex.Set(x, z, values[size_t(z * landRange + x)]);
  } else {
    land._texIndex.SerializeBin(f);
  }
  if (f.GetError() != LSOK) return;
  if (version <= LastObsoleteGridVersion) {
    // The old form holds 4 bytes per square here, later ones 2; a wrong size would shift
    // everything that follows.
    f.SkipCompressed(squares * int32_t(old ? sizeof(int32_t) : sizeof(uint16_t)), true);
    if (f.GetError() == LSOK && in.Failed()) f.SetError(LSUnsupportedFormat);
    if (f.GetError() != LSOK) return;
  }

  // Grass, primary layers, heights.
  const int32_t vertices = terrainRange * terrainRange;
  // Remembered until the end, where a world without a stored grass map has it cleared before the
  // refresh.
  bool grassLoaded = false;
  // The grids were sized by SetDimensions: the arrays read whole into them
  // keep their storage.
  if (version >= GrassMapVersion) {
    LandSaveSizeGrid(land._grassStored, vertices);
    if (!TransferArray(f, land._grassStored.Data(), vertices)) return;
    grassLoaded = true;
  } else {
    land._grassStored.Clear();
  }
  if (version >= PrimaryMapVersion) {
    LandSaveSizeGrid(land._primaryTexture, vertices);
    if (!TransferArray(f, land._primaryTexture.Data(), vertices)) return;
  } else {
    land.InitPrimaryLayers(false);
  }
  const int32_t start = GetAppTimeMs();
  LandSaveSizeGrid(land._heights, vertices);
  if (!TransferArray(f, land._heights.Data(), vertices * int32_t(sizeof(float)))) return;
  LogDebugLine(S::TookText, S::LoadTerrainName, int(GetAppTimeMs() - start));

  // Textures: the square index is 16 bits, and every entry takes at least
  // its terminator and major.
  int32_t textureCount = 0;
  if (!ReadCount(f, textureCount, 2)) return;
  if (textureCount > Landscape::MaxTextureIndex) {
    f.SetError(LSUnsupportedFormat);
    return;
  }
  std::vector<RStringB> names(static_cast<size_t>(textureCount));
  std::vector<int> majors(static_cast<size_t>(textureCount));
  for (int i = 0; i < textureCount; ++i) {
    f.Transfer(names[size_t(i)]);
    uint8_t major = 0;
    // The byte is present in older versions too and must be consumed, even though OldFileMajor
    // replaces its value there.
    if (f.GetError() != LSOK || !ReadExact(f, &major, 1)) return;
    majors[size_t(i)] = version < MajorVersion ? OldFileMajor : major;
  }
  const std::vector<int> map = LandSaveTextureMap(names);
  if (GFileServer) {
    for (int i = 0; i < textureCount; ++i) {
      const char *name = LandSaveText(names[size_t(i)]);
      // Replaced textures are not requested, since no material is made for them. The request is
      // released at once: its purpose is to have the file read ahead of SetTexture.
      if (map[size_t(i)] == i && std::strchr(name, '.') && Platform::IsSafeDataName(name))
        GFileServer->ReleaseRequest(GFileServer->RequestFile(S::TexturePreloadPriority, RString(name), 0, 0xFFFFFFFFu));
    }
    GFileServer->ProcessAllRequests();
  }
  land._terrainMaterials.Clear();
  land._terrainMaterials.Resize(textureCount);
  // Replaced entries stay empty, so the loop below must move every square that uses one to the
  // texture standing for it.
  for (int i = 0; i < textureCount; ++i)
    if (map[size_t(i)] == i) land.SetTexture(i, LandSaveText(names[size_t(i)]), majors[size_t(i)]);
  for (int z = 0; z < landRange; ++z)
    for (int x = 0; x < landRange; ++x) {
      const int index = land._texIndex(x, z);
      // One bad index does not fail the load. With 5 textures, index 5 is logged and becomes 0.
      if (index >= textureCount) {
        LogDebugLine(S::BadLandTextureText, x, z);
        land._texIndex.Set(x, z, 0);
      } else if (map[size_t(index)] != index) {
        land._texIndex.Set(x, z, uint16_t(map[size_t(index)]));
      }
    }
  // Drops the material of a world loaded before; without a class it stays empty.
  land._baseTerrainMaterial = Ref<TexMaterial>();
  if (cls) land.InitBaseTerrainMaterial();

  // The object part.
  AutoArray<StaticClassRecord> records;
  // The old form fills no records, so CreateStaticEntities gets an empty list for it.
  if (old) {
    if (!LoadOldObjects(land, f)) return;
  } else if (!LoadObjects(land, f, version, records)) {
    return;
  }
  // Must follow the object part, because it goes through the objects of every square.
  if (version < OwnMapObjectsVersion) land.BuildMapObjects();
  land.CreateStaticEntities(records);

  // After-load steps.
  land.RegisterStaticEntities();
  if (!grassLoaded) land.ClearGrassMap();
  land.InitTerrainDerived();
  land.InitTerrainSynth();
  land.RefreshGrassMap();
  land.FlushSegments();
  // Reached only after every part was read; each early return above leaves the flag as it was.
  land._binaryLoaded = true;
}

void LandscapeBinaryTransfer::LocalDate(int &month, int &day) {
  if (GLocalDate)
    GLocalDate(month, day);
  else
    LandSavePlatformDate(month, day);
}

#pragma once
// The steps of the binary world file's transfer ("OPRW"), shared by the two
// sources that hold them: the header, the grids, the heights and the textures
// (landSave.cpp), and the model names, class records, indexes and the three
// blocks of roads, object lists and map-object lists (landSaveObjects.cpp).
//
// One routine serves both directions; only the object part differs: saving
// builds the blocks in memory streams so that the index can go ahead of
// them, loading reads the index and leaves the lists in the file.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Landscape/landscape.hpp"

class SerializeBinStream;
class ParamEntry;

struct LandscapeBinaryTransfer {
  static constexpr int32_t CurrentVersion = 24;
  // Version 3 (the old form) and 15 .. 24 are read.
  static constexpr int32_t OldVersion = 3;
  static constexpr int32_t FirstVersion = 15;
  // From this version the compressed arrays use LZO.
  static constexpr int32_t LzoVersion = 23;
  // Fields that come and go with the version.
  static constexpr int32_t LastObsoleteGridVersion = 20;
  static constexpr int32_t GrassMapVersion = 18;
  static constexpr int32_t PrimaryMapVersion = 22;
  static constexpr int32_t MajorVersion = 17;
  static constexpr int32_t GeographyRecodeVersion = 19;
  static constexpr int32_t ClassRecordVersion = 15;
  static constexpr int32_t MapObjectIndexVersion = 6;
  static constexpr int32_t ReservedBytesVersion = 13;
  static constexpr int32_t RoadBlockVersion = 7;
  static constexpr int32_t OwnMapObjectsVersion = 6;
  // The major a file below MajorVersion gives every texture.
  static constexpr int OldFileMajor = 255;

  // The version the saving direction writes (ForceSaveVersionForTests).
  static int SaveVersion();
  // The local date (SetLocalDateFunction, else the platform clock).
  static void LocalDate(int &month, int &day);

  // landSave.cpp: the whole file in the stream's direction.
  static void Save(Landscape &land, SerializeBinStream &f, int32_t version);
  // What follows the heights: the terrain's material names and the objects.
  static void SaveTail(Landscape &land, SerializeBinStream &f, int32_t version);
  static void Load(Landscape &land, SerializeBinStream &f, const ParamEntry *cls);

  // landSaveObjects.cpp: the object part after the textures.
  static void SaveObjects(Landscape &land, SerializeBinStream &f, int32_t version);
  // Model names, class records, indexes, road block (versions 15 .. 24);
  // false when the stream's error is set.
  static bool LoadObjects(Landscape &land, SerializeBinStream &f, int32_t version,
                          AutoArray<StaticClassRecord> &records);
  // Model names and the plain object list of version 3.
  static bool LoadOldObjects(Landscape &land, SerializeBinStream &f);

  // Reads an int32 count that must not exceed the bytes left divided by the
  // least size of one entry; a bad count sets error 4 and answers false.
  static bool ReadCount(SerializeBinStream &f, int32_t &count, uint32_t entrySize);
  // A plain value that must be there in full; error 4 when the data ends.
  static bool ReadExact(SerializeBinStream &f, void *data, uint32_t size);
  // A compressed array of n bytes in the stream's direction; loading checks
  // that a raw array is there in full.
  static bool TransferArray(SerializeBinStream &f, void *data, int32_t n);
};

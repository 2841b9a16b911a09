/*
 * Gives back the cache's use of an object list, renews map lists that are used again, and turns
 * stored offsets into byte ranges. The container's Delete takes an entry out of its age list
 * before it calls ReleaseUse, so a release may drop the list from the landscape. The range
 * functions share the quad-tree order of the offsets: a square ends where its successor starts.
 */
#include "lib/Landscape/objectListCache.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {
// Source position of the cache's release check.
constexpr const char *CacheSourceFile = "lib/landSave";
constexpr int CacheReleaseLine = 112;
constexpr const char *SquareKnownExpression = "x>=0 && z>=0";
} // namespace

int MapObjectListFull::GetMemoryUsed() const {
  size_t size = sizeof(*this) + sizeof(void *) * _objects.capacity();
  for (const auto &object : _objects) size += object->GetMemoryUsed();
  return int(size);
}

void CacheTraits<ObjectListFull>::ReleaseUse(ObjectListFull &list) {
  // Both start at -1, so a square that DoRelease does not fill in fails the tests below.
  int x = -1, z = -1;
  if (list.GetUsed() != 1) {
    list.AddUsed(-1);
    if (list.GetUsed() == 0) list.DoRelease(x, z);
    return;
  }
  list.AddUsed(-1);
  list.DoRelease(x, z);
  if (list.GetUsed() > 0) {
    // Somebody took a use while the objects went: the list stays.
    LogReportLine("RefCount %d for %d, %d", list.GetUsed(), x, z);
    LogErrorLine("Release expected to be done");
    return;
  }
  if (!(x >= 0 && z >= 0)) FailedAssertion(CacheSourceFile, CacheReleaseLine, SquareKnownExpression);
  if (list.GetUsed() != 0) {
    LogReportLine("RefCount %d for %d,%d", list.GetUsed(), x, z);
    LogErrorLine("refCount expected to be zero");
  }
  // Only the list that really sits in that square is dropped from it.
  if (list.Size() == 0 && x >= 0 && z >= 0 && GLandscape && x < GLandscape->GetLandRange() &&
      z < GLandscape->GetLandRange() && GLandscape->GetObjectList(x, z) == &list)
    GLandscape->DeleteObjectList(x, z);
}

bool ObjectListCache::CheckIntegrity() const {
  for (int age = 2; age >= 0; --age) {
    for (const ObjectListFull *list = List(age).First(); list; list = List(age).Next(list)) {
      bool primary = false;
      for (int i = 0; i < list->Size() && !primary; ++i) primary = (*list)[i]->GetObjectIdRaw().IsObject();
      // An empty list has no primary object either and fails here.
      if (!primary) {
        LogReportLine("No primary object found");
        return false;
      }
    }
  }
  return true;
}

void MapObjectListCache::Refresh(MapObjectListFull *entry) {
  if (entry->GetFrameStored() == FrameStoreTraits::GetFrameId()) {
    int32_t size = _lists.Remove(entry);
    _lists.Add(entry, size);
    return;
  }
  Remove(entry);
  // Neither Remove nor AddWithoutUse touches the use count. Delete in their place could give back
  // the last use and clear the list.
  AddWithoutUse(entry);
}

bool ObjectRectIndex::GetRange(int x, int z, int32_t &start, int32_t &end) const {
  start = _offsets(x, z);
  // In the default 1 x 1 grid, square (0, 0) ends here with start -1 and end -1, which IsEmpty
  // counts as empty.
  if (x >= _offsets.GetWidth() - 1 && z >= _offsets.GetHeight() - 1) {
    end = _endOffset;
    return false;
  }
  int nx = x, nz = z;
  if (!_offsets.NextInGrid(nx, nz)) {
    end = _endOffset;
    return false;
  }
  end = _offsets(nx, nz);
  return true;
}

bool ObjectRectIndex::IsEmpty(int x, int z) const {
  int32_t start, end;
  GetRange(x, z, start, end);
  return start >= end;
}

bool ObjectRectIndex::CheckIntegrity() const {
  // Starting from 0 makes an unset offset of -1 fail as well, so a grid fresh from Dim is reported
  // at 0,0.
  int32_t previous = 0;
  int x = 0, z = 0;
  do {
    int32_t offset = _offsets(x, z);
    if (offset < previous) {
      LogReportLine("Offsets not monotone %d,%d", x, z);
      return false;
    }
    if (offset > _endOffset) {
      LogReportLine("Offsets too large %d,%d", x, z);
      return false;
    }
    previous = offset;
  } while (_offsets.NextInGrid(x, z));
  return true;
}

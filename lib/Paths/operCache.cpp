/*
 * Keeps one operative field per land square, found through a map by square and aged through a list
 * that carries the cache's reference. A request either refreshes the stored field or trims the
 * list, builds a new field and enters it in both. Removals pass through RemoveField, which keeps
 * map, list and reference in step.
 */
#include "lib/Paths/operCache.hpp"

#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Landscape/landscape.hpp"

OperCache::OperCache(Landscape *landscape)
    : _landscape(landscape),
      _map(std::max(landscape ? landscape->GetLandRange() : 1, 1), std::max(landscape ? landscape->GetLandRange() : 1, 1),
           nullptr) {
  RegisterFreeOnDemandMemory(this);
}

OperCache::~OperCache() {
  while (OperField *field = _fields.First()) RemoveField(field);
}

OperField *OperCache::FindField(int x, int z) const {
  if (!_landscape || !OperSquareInsideMap(*_landscape, x, z)) return nullptr;
  return _map.Get(x, z);
}

OperField *OperCache::GetField(int x, int z, uint32_t buildFlags) {
  if (!_landscape || !OperSquareInsideMap(*_landscape, x, z)) return nullptr;
  // The flags matter only for a missing field; a stored one is returned whatever flags it was
  // built with.
  if (OperField *field = _map.Get(x, z)) {
    _fields.Touch(field);
    field->SetLastUsed(GetAppTimeMs());
    return field;
  }
  const int held = _fields.Count();
  if (held > FirstLimit - 1) FreeUnused(FirstAge, FirstLimit);
  if (held > SecondLimit - 1) FreeUnused(SecondAge, SecondLimit);
  if (held > HardLimit - 1)
    if (OperField *oldest = _fields.First()) RemoveField(oldest);

  Ref<OperField> field;
  {
    Ref<OperFieldFull> full = new OperFieldFull(x, z, buildFlags);
    uint16_t value = 0;
    // A field with the same kinds in every cell is swapped for a simple one, counted at 52 instead
    // of 2164.
    if (full->IsUniform(value)) field = new OperFieldSimple(x, z, value);
    else field = full.GetRef();
  }
  // The list holds the cache's reference.
  field->AddRef();
  _fields.Add(field, int32_t(field->GetMemoryUsed()));
  _map.Set(x, z, field);
  field->SetLastUsed(GetAppTimeMs());
  return field;
}

int32_t OperCache::RemoveField(OperField *field) {
  if (!field || field->GetGeneration() < 0) return 0;
  if (_map.Get(field->X(), field->Z()) == field) _map.Set(field->X(), field->Z(), nullptr);
  // The size is taken before Release, which may destroy the field.
  const int32_t size = _fields.Remove(field);
  field->Release();
  return size;
}

void OperCache::FreeUnused(float seconds, int keep) {
  // At 100000 ms, 60 seconds give 40000: a field last used at 39999 goes, one used at 40000 ends
  // the loop.
  const int32_t limit = GetAppTimeMs() - int32_t(std::lround(double(seconds) * 1000.0));
  while (_fields.Count() > keep) {
    OperField *oldest = _fields.First();
    if (!oldest || oldest->GetLastUsed() >= limit) return;
    RemoveField(oldest);
  }
}

uint32_t OperCache::FreeOne() {
  OperField *oldest = _fields.First();
  return oldest ? uint32_t(RemoveField(oldest)) : 0;
}

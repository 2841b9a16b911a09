#include "lib/Landscape/landscape.hpp"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Landscape/cloudField.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/World/world.hpp"

constinit Landscape *GLandscape = nullptr;

namespace {

// The halvings of v while it is above 1: floor(log2 v) for v >= 1.
int LandscapeRangeLog(int v) {
  int log = 0;
  while (v > 1) {
    v >>= 1;
    ++log;
  }
  return log;
}

// Makes a per-vertex grid count zeroed elements (all bits zero: 0 and 0.0f).
// A grid that already has count elements keeps its storage, so loading a
// world of the same size allocates nothing here.
template <class Type> void ZeroVertexGrid(AutoArray<Type> &grid, int count) {
  static_assert(std::is_trivially_copyable_v<Type>);
  if (grid.Size() != count) {
    grid.Clear();
    grid.Resize(count);
  }
  if (count > 0) std::memset(grid.Data(), 0, sizeof(Type) * size_t(count));
}

} // namespace

Landscape::Landscape(Engine *engine, World *world, bool flag) : _flag(flag) {
  _geography.Dim(DefaultRange, DefaultRange, 0);
  _environment.Dim(DefaultRange, DefaultRange, 0);
  _texIndex.Dim(DefaultRange, DefaultRange, 0);
  _objects.Dim(DefaultRange, DefaultRange, nullptr);
  _mapObjects.Dim(DefaultRange, DefaultRange, nullptr);
  [[maybe_unused]] bool sized = SetDimensions(DefaultRange, DefaultRange, DefaultRange, DefaultRange, DefaultLandGrid);
  Init(engine, world);
  InitWorld(*(Pars() >> "CfgWorlds" >> "DefaultWorld"));
  InitPrimaryTextureMapping();
  InitClutter();
  CreateCloudLayerState();
  for (float &height : _heights) height = InitialHeight;
}

Landscape::~Landscape() {
  CheckTracked();
  ReleaseObjectIndex();
  ReleaseStreamedObjectLists();
  _staticEntities.Clear();
  _collectedWorldEntries.Clear();
  ClearObjectGrids();
  DestroyCloudLayerState();
  ClearCaches();
  DestroyTerrainSynth();
  DestroyLandCache();
  DestroyClutterState();
  DestroyClutterCaches();
  _heights.Clear();
  _primaryTexture.Clear();
  FreeGrassMap();
  _vertexExtra.Clear();
  _terrainMaterials.Clear();
  DestroyLockCache();
  DestroyObjectListCaches();
  _locations.Clear();
  _mountPeaks.Clear();
  if (GLandscape == this) GLandscape = nullptr;
}

// ---- set-up ----

void (*Landscape::RemoveNonPrimaryObjectsHook)(Landscape &landscape) = nullptr;

void Landscape::RemoveNonPrimaryObjects() {
  if (RemoveNonPrimaryObjectsHook) RemoveNonPrimaryObjectsHook(*this);
}

void Landscape::Init(Engine *engine, World *world) {
  _engine = engine;
  _world = world;
  _terrainMaterials.Clear();
  InitCaches();
  CreateLandCache();
  CreateClutterCaches();
  CreateWeather();
  _tideLevel = 0;
  _seaLevel = 0;
  _enableTerrainSynth = false;
  _seaOscillationRate = DefaultSeaOscillationRate;
}

// ---- grids and sizes ----

bool Landscape::SetDimensions(int lx, int lz, int tx, int tz, float grid) {
  bool valid = true;
  if (lx != lz) {
    ShowErrorMessage("Landscape dimensions %dx%d not rectangular", lx, lz);
    valid = false;
  }
  if (lx != (1 << LandscapeRangeLog(lx))) {
    ShowErrorMessage("Landscape dimensions %dx%d not power of 2", lx, lz);
    valid = false;
  }
  if (tx != tz) {
    ShowErrorMessage("Terrain dimensions %dx%d not rectangular", tx, tz);
    valid = false;
  }
  if (tx != (1 << LandscapeRangeLog(tx))) {
    ShowErrorMessage("Terrain dimensions %dx%d not power of 2", tx, tz);
    valid = false;
  }
  // Grids sized lx x lz but indexed with lx on both axes, a mask of -1,
  // squares that static ids cannot name, a terrain coarser than the land
  // grid, or an infinite cell size would corrupt every later access: such
  // sizes are refused and the landscape is left as it was.
  if (!valid || lx < 1 || lx > MaxLandRange || tx < lx || tx > MaxTerrainRange || !std::isfinite(grid) ||
      !(grid > 0.0f))
    return false;

  DestroyRoadNet();
  ReleaseObjectIndex();
  ClearCaches();
  // The lists are destroyed while the ranges still describe their grids.
  _staticEntities.Clear();
  _collectedWorldEntries.Clear();
  ClearObjectGrids();

  _landRange = lx;
  _landRangeMask = lx - 1;
  _landRangeLog = LandscapeRangeLog(lx);
  _terrainRange = tx;
  _terrainRangeMask = tx - 1;
  _terrainRangeLog = LandscapeRangeLog(tx);
  _terrainRangeLogCopy = _terrainRangeLog;
  _invLandRange = 1.0f / static_cast<float>(lx);

  // The synthesized source reads the height array that is replaced here.
  DestroyTerrainSynth();
  ResizeGrids();
  SetLandGrid(grid);
  return true;
}

void Landscape::ResizeGrids() {
  _geography.Dim(_landRange, _landRange, 0);
  _environment.Dim(_landRange, _landRange, 0);
  _texIndex.Dim(_landRange, _landRange, 0);
  _objects.Dim(_landRange, _landRange, nullptr);
  ResetObjectListSummaries();
  _mapObjects.Dim(_landRange, _landRange, nullptr);
  // No list and empty geography records: no square is marked.
  _roadwayRowWords = (_landRange + 63) / 64;
  _roadwaySquares.assign(size_t(_landRange) * size_t(_roadwayRowWords), 0);
  _roadwayNear.assign(_roadwaySquares.size(), 0);
  const int vertices = _terrainRange * _terrainRange;
  ZeroVertexGrid(_heights, vertices);
  ZeroVertexGrid(_primaryTexture, vertices);
  ClearGrassMap();
  ZeroVertexGrid(_vertexExtra, vertices);
  _maxHeight = 0;
}

void Landscape::SetLandGrid(float grid) {
  _landGrid = grid;
  _invLandGrid = 1.0f / grid;
  UpdateRoadwayNearReach();
  _terrainGrid = grid / static_cast<float>(1 << (_terrainRangeLog - _landRangeLog));
  _invTerrainGrid = 1.0f / _terrainGrid;
  UpdateTerrainLodBias();
}

bool Landscape::UpdateTerrainLodBias() {
  if (!_world) return false;
  float viewDistance = 0, terrainGrid = 0;
  _world->GetViewDistanceLimits(viewDistance, terrainGrid, _world->GetMode());
  SaturateMin(terrainGrid, viewDistance / 60.0f);
  const float bias = std::log2(terrainGrid / _terrainGrid * 0.8f);
  if (bias == _terrainLodBias) return false;
  _terrainLodBias = bias;
  ClearLandCache();
  return true;
}

// ---- per-square grids ----

void Landscape::ClearObjectGrids() {
  // Cached lists leave the caches before the grids destroy them.
  ReleaseStreamedObjectLists();
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      if (ObjectListFull *list = _objects(x, z)) {
        list->SetRoadwayOwner(nullptr);
        delete list;
      }
      if (MapObjectListFull *list = _mapObjects(x, z)) delete list;
    }
  _objects.Clear();
  _mapObjects.Clear();
  ResetObjectListSummaries();
  // Without lists the geography records say, all at once.
  RefreshRoadwaySquares();
}

// ---- world-side lists ----

void Landscape::CollectWorldEntries() {
  _collectedWorldEntries.Clear();
  World *world = _world;
  if (!world) return;
  auto offer = [&](Object *object, const Vector3P &position) {
    if (object && world->AcceptWorldEntry(object)) _collectedWorldEntries.Add(LandscapeWorldEntry{object, position});
  };
  for (int i = 0; i < _staticEntities.Size(); ++i) offer(_staticEntities[i].object, _staticEntities[i].position);
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (object->GetObjectType() != Object::Primary) continue;
        LODShapeWithShadow *shape = object->GetShape();
        if (!shape || shape->_className.GetLength() == 0) continue;
        offer(object, object->GetPosition());
      }
    }
  _collectedWorldEntries.Realloc(_collectedWorldEntries.Size());
}

// ---- caches ----

void Landscape::ClearCaches() {
  delete _operCache;
  _operCache = nullptr;
  delete _suppressCache;
  _suppressCache = nullptr;
  ReleaseStreamedObjectLists();
  if (_lockCache && !_lockCache->IsEmpty())
    FailedAssertion(LockCacheSource::ClearFile, LockCacheSource::ClearLine, LockCacheSource::ClearExpression);
  ClearLandCache();
  FlushClutterCaches();
}

void Landscape::CreateAICaches() {
  delete _operCache;
  _operCache = new OperCache(this);
  CreateLockCache();
  delete _suppressCache;
  _suppressCache = CreateSuppressCache(this);
}

void Landscape::InitCaches() {
  CreateAICaches();
  CreateObjectListCaches();
}

void Landscape::ResetAllCaches() {
  CreateAICaches();
  FlushObjectListCaches();
  ClearLandCache();
  FlushClutterCaches();
  if (GScene) GScene->FlushShadows();
}

void Landscape::ResetCaches(bool force) {
  InitLandCache(force);
  ResetClutter();
  InitBaseTerrainMaterial();
}

void Landscape::FlushSegments() {
  ClearLandCache();
  FlushClutterSegments();
}

// ---- operations filled by the parts that own what they touch ----

void Landscape::CreateCloudLayerState() {
  DestroyCloudLayerState();
  _cloudField = new CloudField();
}

void Landscape::DestroyCloudLayerState() {
  delete _cloudField;
  _cloudField = nullptr;
}

void Landscape::ResetClutterPools() {}
void Landscape::DestroyClutterState() {}

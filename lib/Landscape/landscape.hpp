#pragma once
// The landscape: the one world of the program. A square grid of land squares
// over a square grid of terrain heights, the terrain materials, the per-square
// lists of static objects, the sea, the sky and cloud objects, the map's named
// locations and the caches that the AI and the drawing keep per square.
//
// Several operations are called here at their place in the set-up and cache
// maintenance, but are filled by the parts of the landscape that own what
// they touch (land cache, lock cache, sky, terrain materials, object lists,
// roads, clutter, weather); until then their bodies are empty.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Objects/objectId.hpp"
#include "lib/Landscape/objectIndexEntry.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/staticEntityList.hpp"
#include "lib/Engine/txtBank.hpp"

class AbstractScene;
class Scene;
struct DrawPassLists;
class Engine;
class World;
class ParamEntry;
class Object;
class Entity;
class EntityAI;
class Shot;
class ShotShell;
struct ShotHitInfo;
using HitInfo = ShotHitInfo;
class EntityType;
class Texture;
class TexMaterial;
class OperCache;
class SuppressCache;
class LandCache;
class WaterSegment;
class LightList;
class ILockCache;
class RoadNet;
class RoadLink;
class RoadVertexIndex;
class LandSegment;
class TextureUsage;
class LODShape;
class Shape;
class Weather;
struct LightingValues;
class ObjectRectIndex;
class MapObjectRectIndex;
class ObjectListCache;
class CollisionBuffer;
struct ObjectCollisionContext;
struct MoveCollisionContext;
struct PredictedCollision;
struct VisibilityQuery;
class MapObjectListCache;
class PreloadDataState;
class TerrainCache;
class LayerMaskCache;
class GroundClutterCache;
class GroundClutterPosMap;
class PosMapCache;
class TerrainSynth;
class AbstractScene;
class CloudField;
class AnimationContext;
class GroundContactArray;
class LODShape;

// The state of a roadway search below a position (RoadSurfaceYPos): the
// best surface so far and what it came from.
struct RoadSurfaceSearch {
  // Surfaces below this were not found.
  static constexpr float NoSurface = -1e10f;
  // Faces above this height do not count.
  float limitY = 0;
  float bestY = NoSurface;
  Texture *texture = nullptr;
  float slopeX = 0, slopeZ = 0;
  // The point of the winning surface, and whether its slopes are those of
  // a face in the axes of hitObject (else the terrain's, of a flat roadway).
  Vector3P hitPoint{0, 0, 0};
  bool faceHit = false;
  Object *hitObject = nullptr;
  // The object of the outermost level whose roadway won.
  Object *outermost = nullptr;
  // Counts the wins, so that a caller sees which of its calls won.
  int updates = 0;
};
class ClutterState;
class LODShapeWithShadow;
class IFileBuffer;
class QIStream;
class SerializeBinStream;
class QOStream;
struct GridRectangle;
struct GridRect;

// One entry of the landscape's list of collected world entries: a counted
// object and its position.
struct LandscapeWorldEntry {
  Ref<Object> object;
  Vector3P position = VZero;
};

// The arguments of Landscape::NearestObjectOfType in one record.
struct NearestObjectQuery {
  Vector3P point = VZero;
  float maxDistance = 0;
  int typeMask = 0;
  const Object *exclude = nullptr;
};

// A class record of the binary world file: a static object whose model has
// a "Land_" class in CfgVehicles, kept for the static entity entries.
struct StaticClassRecord {
  RString className;
  RString modelName;
  Vector3P position;
  ObjectId id;
};

class Landscape : public SerializeClass {
  // Tests reach the grids and values that only world files and the
  // simulation fill.
  friend struct LandscapeTestAccess;
  // The steps of the binary world file's transfer (landSave*.cpp).
  friend struct LandscapeBinaryTransfer;
  // The clutter heights of the grass map, sampled with what a material and
  // a clutter type share looked up once (clutterHeightSampler.cpp).
  friend class ClutterHeightSampler;

public:
  // The dimension limits SetDimensions accepts: static object ids hold ten
  // bits per axis, and larger terrain grids would not fit in memory.
  static constexpr int MaxLandRange = 1024;
  static constexpr int MaxTerrainRange = 8192;
  // The sizes of a new landscape.
  static constexpr int DefaultRange = 32;
  static constexpr float DefaultLandGrid = 50.0f;
  // The height of every terrain vertex after construction.
  static constexpr float InitialHeight = -5.0f;
  static constexpr int CloudCount = 4;
  // Model special flags of the cloud models, and of their level 0.
  static constexpr uint32_t CloudModelFlags = 0x80110;
  static constexpr uint32_t CloudLevelFlags = 0x803d;
  static constexpr float DefaultSeaOscillationRate = 0.08f;

  // The converter passes the global engine and world and true; GLandscape is
  // left to the caller.
  Landscape(Engine *engine, World *world, bool flag);
  ~Landscape() override;
  Landscape(const Landscape &) = delete;
  Landscape &operator=(const Landscape &) = delete;

  // The save-game state: "lastObjectID", the changed static objects under
  // "Objects" and the weather. Runs once when saving and in passes 1 and 2
  // when loading; answers the first failed transfer's code.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- set-up ----
  // Stores the engine and the world and makes the caches.
  void Init(Engine *engine, World *world);
  // Reads the world's configuration class (an entry of "CfgWorlds") and
  // leaves an empty flat terrain ready for a world file.
  void InitWorld(const ParamEntry &cls);
  // The name of the loaded world file, used in messages.
  const RString &GetWorldFileName() const { return _worldFileName; }
  void SetWorldFileName(const RString &name) { _worldFileName = name; }

  // ---- world files ----
  // Loads a world file into the landscape: the binary form, else the
  // editable form. 0 on success, 12 on failure (reported "Cannot load
  // world '%s'"): an unopenable file, neither form, a refused binary
  // version or a binary transfer that ended with a stream error.
  [[nodiscard]] virtual int LoadData(const char *name, const ParamEntry *cls);
  // Writes the binary form (version 24) to a file, through a temporary name
  // beside it that is renamed over the file on success: 0, or -1 (reported
  // "Cannot save world '%s'") when a write, the close or the rename failed;
  // the file is then left as it was.
  [[nodiscard]] int SaveBinaryFile(const char *name);
  // The same for the old binary form (version 3), which also fails when the
  // old writer refuses the world.
  [[nodiscard]] int SaveBinaryOldFile(const char *name);
  // The binary form over a loading stream; true when the stream held that
  // form (whether or not its version was accepted).
  bool LoadBinary(QIStream &in, const ParamEntry *cls);
  // Writes the binary form, version 24.
  void SaveBinary(QOStream &out);
  // Writes the old binary form, version 3; answers the stream's error.
  int SaveBinaryOld(QOStream &out);
  // Reads the editable form ("2WVR" to "8WVR") from the stream's start: 0,
  // or 12 on failure. Versions 2 to 4 take their land grid from cls, and
  // without a class they are refused.
  [[nodiscard]] int LoadEditable(QIStream &in, const ParamEntry *cls);
  // Writes the editable form "8WVR"; failures stay in the stream's state.
  void SaveEditable(QOStream &out);
  // Writes the editable form to a file through a temporary name, renamed
  // over the target only when every write succeeded: 0, or -1 (reported,
  // the old file left as it was) on failure.
  [[nodiscard]] int SaveEditableFile(const char *name);
  // The transfer of the binary form in the stream's direction; cls is the
  // world's configuration class or null. Result in the stream's error.
  void SerializeBin(SerializeBinStream &f, const ParamEntry *cls);
  // Writes the old binary form (version 3) over a saving stream.
  void SerializeBinOld(SerializeBinStream &f);
  // Reads the lists of the squares whose persistence byte has the
  // simulation or sound bit and checks them against the type bank;
  // persistence holds land range squared bytes, index z * land range + x.
  void VerifyPersistence(const AutoArray<uint8_t> &persistence);
  // Makes the static entity entries of the class records.
  void CreateStaticEntities(const AutoArray<StaticClassRecord> &records);
  // The version the binary transfer writes: 15 .. 23 for tests of the older
  // readers; 0 restores the current version 24.
  static void ForceSaveVersionForTests(int version);
  // The local date (month 1 .. 12, day 1 .. 31) the binary reader looks at
  // when it names its models; null restores the platform clock.
  using LocalDateFunction = void (*)(int &month, int &day);
  static void SetLocalDateFunction(LocalDateFunction function);
  // Builds every square's map-object list from its objects.
  void BuildMapObjects();
  // A test of a model's map type: the objects an area pass counts or covers.
  using MapTypeTest = bool (*)(int32_t mapType);
  // Adds to mapObjects the area cells (map objects of cellType) of square
  // (x, z), whose objects are given, where the objects passing counting in
  // the square and its 8 neighbours stand more densely than threshold per
  // square; the square's objects passing covering that lie outside the
  // cells' outline get their own map objects. Answers the cells added.
  int BuildForestCells(int x, int z, const ObjectListUsed &objects, MapObjectListFull &mapObjects,
                       MapTypeTest counting, MapTypeTest covering, int32_t cellType, int threshold);

  // ---- grids and sizes ----
  // Sizes the grids for lx x lz land squares over tx x tz terrain vertices
  // with squares of grid metres. Refuses (false, previous sizes kept) ranges
  // that are not square powers of two, more than MaxLandRange squares, a
  // terrain range below the land range or above MaxTerrainRange, and a grid
  // that is not a finite number above 0.
  [[nodiscard]] bool SetDimensions(int lx, int lz, int tx, int tz, float grid);
  // Sets the square size and the derived terrain cell size.
  void SetLandGrid(float grid);
  // Recomputes the terrain level-of-detail bias from the world's view
  // settings; true when it changed (the land cache is then cleared).
  bool UpdateTerrainLodBias();

  int GetLandRange() const { return _landRange; }
  int GetLandRangeMask() const { return _landRangeMask; }
  int GetLandRangeLog() const { return _landRangeLog; }
  float GetInvLandRange() const { return _invLandRange; }
  float GetLandGrid() const { return _landGrid; }
  // The size of the land in metres along x and z (squares times grid).
  float GetLandSize() const { return float(_landRange) * _landGrid; }
  // Two bytes the model preview sets: the landscape shows a previewed
  // model (viewer mode), and the world itself was supplied by the tool, so
  // a preview resets it instead of loading "Intro".
  bool IsViewerMode() const { return _viewerMode; }
  void SetViewerMode(bool on) { _viewerMode = on; }
  bool IsWorldSupplied() const { return _worldSupplied; }
  void SetWorldSupplied(bool on) { _worldSupplied = on; }
  float GetInvLandGrid() const { return _invLandGrid; }
  int GetTerrainRange() const { return _terrainRange; }
  int GetTerrainRangeMask() const { return _terrainRangeMask; }
  int GetTerrainRangeLog() const { return _terrainRangeLog; }
  float GetTerrainGrid() const { return _terrainGrid; }
  float GetInvTerrainGrid() const { return _invTerrainGrid; }
  // The level bias the engine and the segment levels use: the user's terrain
  // bias less SegmentLodDistanceLog; the setting itself is
  // GetTerrainLodBiasSetting.
  float GetTerrainLodBias() const;
  float GetTerrainLodBiasSetting() const { return _terrainLodBias; }
  // log2 of the distance (2048 m) at which a segment's level is the last
  // one at bias 0.
  static constexpr float SegmentLodDistanceLog = 11.0f;
  Engine *GetEngine() const { return _engine; }
  World *GetWorld() const { return _world; }

  // ---- per-square grids ----
  int GetTexIndex(int x, int z) const { return _texIndex(x, z); }
  int GetGeographyBits(int x, int z) const { return _geography(x, z); }
  int GetEnvironment(int x, int z) const { return _environment(x, z); }
  void SetEnvironment(int x, int z, int environment) { _environment.Set(x, z, static_cast<uint8_t>(environment)); }
  // The weight (0 .. 1) of environment type 0 .. 3 at a position, from the
  // four 2-bit weights of each square interpolated between square centres.
  float GetEnvWeight(const Vector3P &position, int type) const;
  // The weights of all four types at a position, from one read of the four
  // squares around it (each as GetEnvWeight gives it).
  void GetEnvWeights(const Vector3P &position, float (&weights)[4]) const;
  // The object list of a square; null for a square without one.
  ObjectListFull *GetObjectList(int x, int z) const { return _objects(x, z); }
  // The summary of the list of square (x, z), kept in step with the list
  // (see ObjectListSummary); an entry of size -1 for a square without a
  // list, or outside the map.
  const ObjectListSummary &GetObjectListSummary(int x, int z) const;
  // Recomputes the roadway mark of square (x, z) (see _roadwaySquares) from
  // its list and its geography record. A list in the object grid calls it
  // when its roadway count becomes or stops being 0.
  void RefreshRoadwaySquare(int x, int z);
  // Whether the roadway mark of every square equals what its list and its
  // geography record say.
  bool RoadwaySquaresInStep() const;
  // Calls visit for every object of the lists in memory, squares x outer,
  // z inner, each list in order.
  void ForEachListedObject(const std::function<void(Object *)> &visit) const;
  MapObjectListFull *GetMapObjectList(int x, int z) const { return _mapObjects(x, z); }
  // Puts a map-object list (owned from then on, may be null) into square
  // (x, z), destroying the one there.
  void SetMapObjectList(int x, int z, MapObjectListFull *list);
  // Takes the map-object list of square (x, z) out of the grid and destroys
  // it.
  void DeleteMapObjectList(int x, int z);
  // Files an object in the list of square (x, z), making the list when the
  // square has none, after checking that its position lies in the square
  // (0.001 m of tolerance, the edge squares open outwards) and that a
  // primary or road object carries a static id (not while GAppModeFlag is
  // set). Each failed check is reported and the object is filed all the
  // same. A bulk add leaves the bounds to a later RecalculateBounds.
  // Answers the object's index in the list; -1 (nothing filed) for a square
  // outside the map.
  int AddObjectToSquare(Object *object, int x, int z, bool bulk = false);

  // ---- terrain vertex grids ----
  float GetMaxHeight() const { return _maxHeight; }

  // ---- terrain heights ----
  // Vertex (x, z) lies at (x, z) x the terrain grid; y is up. Slopes are the
  // height change per metre along x and z. None of the queries allocates or
  // changes state (except SetHeight); they may run on any thread while the
  // grids are not resized.
  //
  // The height of a vertex: without a synthesized source x and z are clamped
  // to the grid; with one, the cache's tile when the cache holds the vertex,
  // else the synthesized height.
  float GetHeight(int x, int z, const TerrainCache *cache = nullptr) const;
  // Row first: a direct read inside the grid, else GetHeight.
  float GetHeightFast(int z, int x) const;
  // Row first: a direct read inside the grid, else GetHeight with the cache.
  float GetHeightChecked(int z, int x, const TerrainCache *cache) const {
    if (((x | z) & ~_terrainRangeMask) == 0) return _heights[z * _terrainRange + x];
    return GetHeight(x, z, cache);
  }
  // Stores the height; raises the highest terrain height.
  void SetHeight(int x, int z, float height);
  // The heights of (x, z), (x, z + stepZ), (x + stepX, z) and
  // (x + stepX, z + stepZ), in that order.
  void GetHeightCorners(int x, int z, int stepX, int stepZ, float &h00, float &h01, float &h10, float &h11,
                        const TerrainCache *cache = nullptr) const;
  // The corner heights of terrain cell (x, z), hij of vertex (x + i, z + j):
  // read from the grid when the cell lies inside the map (x, z and x + 1,
  // z + 1 pass the range mask), else each vertex through GetHeight.
  void CellCornerHeights(int x, int z, float &h00, float &h01, float &h10, float &h11,
                         const TerrainCache *cache = nullptr) const {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(_terrainRangeMask) &&
        static_cast<unsigned>(z) < static_cast<unsigned>(_terrainRangeMask)) {
      const float *row = &_heights[z * _terrainRange + x];
      h00 = row[0];
      h10 = row[1];
      h01 = row[_terrainRange];
      h11 = row[_terrainRange + 1];
    } else {
      GetHeightCorners(x, z, 1, 1, h00, h01, h10, h11, cache);
    }
  }
  // The terrain height at a point: cells split along the diagonal from
  // (x + 1, z) to (x, z + 1).
  float SurfaceY(float x, float z) const;
  // The same at a point's x and z.
  float SurfaceYAt(const Vector3P &point) const { return SurfaceY(point.X(), point.Z()); }
  // With the slopes (both written when slopeX is given) and the texture
  // under the point's cell.
  float SurfaceYExt(float x, float z, float *slopeX = nullptr, float *slopeZ = nullptr,
                    Texture **texture = nullptr) const;
  // SurfaceYExt with every output, and a bump of the given amplitude on
  // ground whose texture has a rough surface.
  float SurfaceYRough(float x, float z, float &slopeX, float &slopeZ, Texture *&texture, float bumpAmplitude,
                      float &bump) const;
  // The height on the terrain coarsened to cells of 2^level vertices
  // (level 0 .. 16).
  float SurfaceYAtLevel(float x, float z, int level) const;
  float SurfaceYOrig(float x, float z) const;
  // The terrain height with the extra height of the surface lying on it
  // (none until surfaces carry one; tests may set it).
  float SurfaceYDetailed(float x, float z) const { return SurfaceY(x, z) + _surfaceExtraHeight; }
  void SetSurfaceExtraHeight(float height) { _surfaceExtraHeight = height; }
  // The height of the coarse land-square surface: the terrain interpolated
  // only between the terrain vertices at the corners of the land squares.
  float LandGridSurfaceY(float x, float z) const;
  // Terrain below the highest sea level is lifted to it; heights of 1.75 m
  // and more are never compared with the sea.
  float SurfaceYAboveWater(float x, float z) const;
  // Terrain below the sea surface at the point is lifted to it, with zero
  // slopes and the sea texture.
  float SurfaceYAboveWaterExt(float x, float z, float *slopeX = nullptr, float *slopeZ = nullptr,
                              Texture **texture = nullptr) const;
  void SurfaceNormal(Vector3P &normal, float x, float z) const;
  void PointOnSurface(Vector3P &point, float x, float offset, float z) const;
  float AboveSurface(const Vector3P &point) const;
  float AboveSurfaceOrSea(const Vector3P &point) const;
  // The normalised central difference at a vertex; it points downwards.
  void VertexNormal(Vector3P &normal, int x, int z) const;
  // The heights of the vertex at detail levels 0, 1 and 2; levels below
  // first take the height of level first.
  void VertexLevelHeights(int x, int z, int first, float out[3]) const;
  // The grass height in metres; corners outside the grid count as 0.
  float GrassHeightAt(float x, float z) const;
  // The texture of the primary layer of vertex (x, z) in the material of its
  // land square; null outside the grid.
  Texture *PrimaryTexture(int x, int z) const;

  // ---- static objects ----
  // The land square of a world position: (floor(x / grid), floor(z / grid)),
  // each clamped to the map.
  void PositionToSquare(float x, float z, int &squareX, int &squareZ) const;
  // Files an object in the object list of the land square of its position
  // (AddObjectToSquare); the square goes to x and z when they are given.
  virtual int AddObject(Object *object, int *x = nullptr, int *z = nullptr, bool bulk = false);
  // Takes the object out of its square's list: the square its static id
  // names, else the square of its position, else the squares around that
  // one and then the whole map, with lines that say where it was found. An
  // emptied list that nothing uses is destroyed.
  void RemoveObject(Object *object);
  // Sets the object's transform (position) and files it in the square of
  // its new position. A static id keeps its square: only the bounds of the
  // list follow.
  void MoveObject(Object *object, const Matrix4P &transform);
  void MoveObjectPosition(Object *object, const Vector3P &position);
  // Makes the static object of world-file id `id` with the model `name` of
  // the shape bank (load flags) for square (x, z) and files it there.
  Ref<Object> NewObject(int id, const char *name, uint32_t loadFlags, const Matrix4P &transform, int x, int z,
                        bool bulk);
  // NewObject for the square of the transform's position, with the load
  // flags of a model that keeps its height on the terrain (18) or 2.
  Ref<Object> NewObjectAt(int id, const char *name, const Matrix4P &transform, bool bulk);
  // An object of the model with the next id of the counter, turned by
  // `angle` degrees about the vertical axis with its model centre at
  // `position`, filed in its square.
  Ref<Object> CreateObjectAt(const Vector3P &position, float angle, LODShapeWithShadow *model);
  // CreateObjectAt with the model of the name (load flags 2).
  Ref<Object> CreateObject(float x, float y, float z, float angle, const char *name);
  // Puts an object of another model (load flags 2) with the same ids and
  // transform in place of the object of a static id. An id that finds
  // nothing changes nothing.
  void ReplaceObjectModel(const ObjectId &id, const char *name);
  // Removes an object from the world; the mission's selection variable is
  // cleared first.
  void DeleteObject(Object *object);
  void DeleteObjectById(const ObjectId &id);
  // Editing moves that keep a static id in step with its square: a static
  // object that leaves its square is made anew there (same model and id
  // number) and the old one deleted.
  void MoveObjectTo(Object *object, const Matrix4P &transform);
  void MoveObjectToPosition(Object *object, const Vector3P &position);
  // MoveObjectTo of the object of an id; reports an id that finds nothing.
  void MoveObjectById(const ObjectId &id, const Matrix4P &transform);
  // Reports the objects and links still tracked before the landscape is
  // destroyed or replaced, and unlinks the links.
  void CheckTracked();
  // The id counter (the largest world-file id in use) and the largest
  // static id.
  ObjectId GetLastObjectId() const { return _objectId; }
  void SetLastObjectId(const ObjectId &id) { _objectId = id; }
  // Advances the id counter by one and answers its new value: the vehicle
  // id of an object made at run time (or by position, or renumbered).
  int32_t NextVehicleId() {
    _objectId = ObjectId(_objectId.Encode() + 1);
    return _objectId.Encode();
  }
  // The next vehicle id as an object is created with it.
  CreateObjectId NextVehicleCreateId() {
    const int32_t id = NextVehicleId();
    return CreateObjectId{id, ObjectId::Vehicle(id)};
  }
  ObjectId GetPrimaryObjectId() const { return _objectIdPrimary; }
  // The numbered objects (buildings that carry a house number), by object
  // id; empty until a world fills it.
  AutoArray<ObjectId> &NumberedObjects() { return _numberedObjects; }
  // The index of the id in the numbered objects; -1 when absent.
  int FindNumberedObject(const ObjectId &id) const {
    for (int i = 0; i < _numberedObjects.Size(); ++i)
      if (_numberedObjects[i] == id) return i;
    return -1;
  }
  // The id entries of the soft links to static objects.
  TListBidir<SoftLinkIdEntry<ObjectId>> &TrackedLinks() { return _trackedLinks; }
  // The linked map objects: soft links to the map's objects that the
  // searches over every building of the map walk (nearestBuilding), in the
  // order they were linked; a link whose object is gone reads null. Empty
  // until a world fills it.
  AutoArray<SoftLink<Object>> &LinkedMapObjects() { return _linkedMapObjects; }

  // ---- finding static objects ----
  // The object of a static id, from its square or, when it moved, from the
  // squares up to 4 rings around; its list takes one more use, which the
  // caller's link gives back. Null (reported) when none is found.
  Object *GetObject(const ObjectId &id);
  // A locked link to the object of a static id (null when none is found).
  SoftLink<Object> GetObjectLink(const ObjectId &id);
  // The object with world-file id `id` nearest to square (x, z) (or to the
  // square of the position), searched in rings of squares; a locked link,
  // null when none is found.
  SoftLink<Object> FindObjectByIdNear(int id, int x, int z);
  SoftLink<Object> FindObjectByIdNear(int id, const Vector3P &position);
  // The ObjectId of that object; 0 when none is found.
  ObjectId GetObjectIdNear(int id, int x, int z);
  ObjectId GetObjectIdNear(int id, const Vector3P &position);
  // Gives every object whose world-file id another object already has a new
  // id from the counter.
  void CheckObjectIds();

  // ---- world-side lists ----
  // The static entity entries that the binary world file makes.
  // The index of map objects by identity, with their target records.
  ObjectIndexEntries &ObjectEntries() { return _objectEntries; }
  StaticEntityList &StaticEntities() { return _staticEntities; }
  const StaticEntityList &StaticEntities() const { return _staticEntities; }
  AutoArray<LandscapeWorldEntry> &CollectedWorldEntries() { return _collectedWorldEntries; }
  // Refills the collected list with what the world accepts of the world-side
  // entries and of the primary static objects whose model has a class name.
  void CollectWorldEntries();

  // ---- locations ----
  const LocationQuadTree &GetLocations() const { return _locations; }
  LocationQuadTree &GetLocations() { return _locations; }
  // Recomputes the distance of every location to the nearest more important
  // one of the same draw style.
  virtual void RebuildLocationDistances();

  // ---- geography (landscapeGeography.cpp) ----
  // Builds the road network, the geography and environment records and the
  // Mount locations of the loaded world; does nothing while the world holds
  // a Mount location.
  virtual void InitGeography();
  // The objects take the state a new mission starts with (a network
  // session entering its mission); counted until objects keep such state.
  virtual void RefreshObjects() { ++_objectRefreshes; }
  int GetObjectRefreshes() const { return _objectRefreshes; }
  // Of InitGeography only the object replacement, under the same
  // conditions (no Mount location, not in the editor, a world name). After
  // RemoveMountLocations and a full InitGeography that follow it, the world
  // is the same as after two full passes: the records, the road network and
  // the Mount locations of the first pass are all removed or computed again
  // by those two calls, and nothing between reads them; only the objects the
  // first replacement leaves stay.
  void InitGeographyReplacement();
  // Whether the editable loader runs only InitGeographyReplacement instead
  // of InitGeography: for a caller that runs RemoveMountLocations and
  // InitGeography itself right after the load, as the converter does.
  void SetGeographyAfterLoad(bool after) { _geographyAfterLoad = after; }
  // Whether CreateMountLocations keeps the summits as their positions only,
  // apart from the location tree, instead of a Mount location each: for a
  // caller that writes the world and reads none of its locations, as the
  // converter does. GetMountPeaks answers the same peaks in the same order
  // either way; the held positions count as Mount locations for
  // HasMountLocations and go with RemoveMountLocations.
  void SetMountPeaksApart(bool apart) { _mountPeaksApart = apart; }
  // Whether the location tree holds a Mount location or peaks are held
  // apart (SetMountPeaksApart).
  bool HasMountLocations() const;
  // Takes every Mount location out of the location tree and drops the peaks
  // held apart, rebuilds the distances and deletes the road network.
  void RemoveMountLocations();
  // The record of square (x, z); outside the map the coordinates are
  // clamped and only the water bits of the edge square are given.
  SquareGeography GetGeography(int x, int z) const;
  // The cost of placing on or moving over square (x, z) for any kind of
  // unit, from its geography record: UnusableSquareCost for a square that
  // its objects block, else 1. A cost of UnusableSquareCost or more means
  // unusable.
  static constexpr float UnusableSquareCost = 1e10f;
  float GetLandSquareCost(int x, int z) const;
  // The environment records from the objects of every square and the water
  // of the geography records.
  void InitEnvironment();
  // Raises the value of the type to at least v on the squares within r of
  // (x, z).
  void SpreadEnvironment(int x, int z, int r, EnvType type, float v);
  // A Mount location on every strict summit of the terrain above 0, then
  // the distances.
  void CreateMountLocations();
  // The positions of the Mount locations, highest first (equal heights in
  // the order of the location tree), as the world files store the peaks.
  AutoArray<Vector3P> GetMountPeaks() const;

  // ---- object replacement (landscapeReplace.cpp) ----
  // Replaces the static objects of the models the world class's
  // "ReplaceObjects" rules name by objects of their replacement models.
  void ReplaceObjects(const RString &worldName);

  // ---- caches ----
  void ClearCaches();
  void CreateAICaches();
  virtual void ResetAllCaches();
  void ResetCaches(bool force);
  void FlushSegments();
  void ReleaseSegment(int x, int z);
  // Makes the operative, lock and suppression caches, the object-list caches
  // and the preload state, replacing previous ones.
  void InitCaches();
  OperCache *GetOperCache() const { return _operCache; }
  SuppressCache *GetSuppressCache() const { return _suppressCache; }

  // ---- land cache ----
  void CreateLandCache();
  void InitLandCache(bool force);
  virtual void ClearLandCache();
  void DestroyLandCache();
  LandCache *GetLandCache() const { return _landCache; }
  // The level of detail of a segment at that distance:
  // log2(distance) + the cache's levels - 1 + the terrain bias - 11.
  float GetSegmentLod(const LandCache &cache, float distance) const;
  // The land squares within range (limited by the scene's object fog) of a
  // position, widened to whole segments: x aligned to the segment size, z to
  // the size and the segment alignment, towards negative infinity below and
  // positive infinity above.
  GridRect GetSegmentRect(const Vector3P &position, float range) const;

  // ---- land segments (landSegmentMesh.cpp, landscapeTextureUsage.cpp,
  // landscapeRoadMeshes.cpp) ----
  // Builds level lod (0 .. 2) of the segment of the rectangle: the terrain
  // mesh in segment coordinates with its section pairs, the ground usage
  // when still empty, and the level's vertex buffer. A null segment makes a
  // new one. Levels coarser than the terrain subdivision are built only for
  // segments in satellite tiles that they divide (one section of the
  // segment's satellite material per mesh cell); otherwise at the
  // subdivision's level.
  Ref<LandSegment> BuildSegment(const SegmentRect &rect, LandSegment *segment, int lod);
  // Adds the textures of the first level of a road model to square (x, z)
  // of the usage (clamped into its grid).
  void CollectRoadTextureUsage(TextureUsage &usage, int x, int z, const LODShape &model) const;
  // Asks every texture of the usage that takes mipmap requests for the
  // detail of the nearest square of the rectangle that uses it, seen from
  // the camera position, but no nearer than minimum.
  void RequestUsedTextures(const TextureUsage &usage, const SegmentRect &rect, const Vector3P &camera,
                           float minimum) const;
  // Prepares the textures of level lod's ground mesh at the distance: far
  // segments, one-section meshes and meshes whose usage is incomplete
  // whole, near ones square by square (and their roads within the near
  // drawing distance).
  void PrepareGroundTextures(LandSegment &segment, int lod, float distance, const Vector3P &camera);
  // The same for the road mesh of level lod.
  void PrepareRoadTextures(LandSegment &segment, int lod, float distance, const Vector3P &camera);
  // Builds the road mesh of level lod: the flat road pieces of the squares
  // in and around the rectangle merged, with road materials, fitted to the
  // terrain at the level count, and per vertex the terrain heights of the
  // coarser levels and the grass height.
  void GenerateRoads(const SegmentRect &rect, LandSegment &segment, int lod, int levels);

  // ---- water segments (landscapeWater.cpp) ----
  // A new water segment of the rectangle (the land cache's water segment
  // size per side): per land vertex the terrain height (on a 50 m lattice
  // when the squares are not 50 m) and the sea's texture coordinates.
  Ref<WaterSegment> GenerateWaterSegment(const SegmentRect &rect) const;
  // (Re)builds the land cache's shared water mesh of level lod (0 .. 3),
  // whose density follows the scene complexity (300000 without a scene).
  void GenerateWaterMesh(int lod);
  // Draws water segment segment (its grid of heights and sea coordinates is
  // the engine's water grid) into the command buffer (negative: drawn
  // directly): the shared water mesh of level lod placed at position raised
  // by the sea level, for the distance, no nearer than the scene camera's
  // near clipping distance. A level without a water mesh draws nothing.
  void DrawWaterSegment(int32_t cb, const WaterSegment &segment, AbstractScene *scene, const Vector3P &position,
                        int x, int z, int lod, float distance, const LightList &lights);
  // The micro job that draws one water segment (landDrawTasks.hpp).
  class WaterDrawTask;
  // Merges the road piece's first level into the mesh (segment coordinates
  // around origin); false when the piece stays an object (no model, a
  // geometry level with faces, no levels).
  bool AddRoadToSegment(Shape &roads, const RoadLink &road, RoadVertexIndex &pool, const Vector3P &origin);

  // ---- lock cache ----
  // Replaces the lock cache by an empty one for the current land range.
  void CreateLockCache();
  void DestroyLockCache();
  ILockCache *GetLockCache() const { return _lockCache; }

  // ---- object lists and streaming ----
  // The entity type of an object: its own, else the type that the land
  // class of its model (modelName) names in the vehicle type bank.
  static Ref<EntityType> ObjectEntityType(const Object *object, const char *modelName);
  // Releases _objIndex and _mapObjIndex, and closes the world file.
  void ReleaseObjectIndex();
  // Gives a new landscape an empty object index of land range x land range
  // squares (every offset -1).
  void InitObjectIndex();
  // Opens the world file whose ranges the indexes name and keeps it open
  // until the indexes are released, so that lists read later come from the
  // file that was loaded even when the name is replaced meanwhile. False
  // (no file kept) when it cannot be opened.
  [[nodiscard]] bool OpenWorldFile(const char *name);
  bool HasWorldFile() const { return _worldFile != nullptr; }
  // The version of the loaded world file: records below 14 carry no load
  // flags.
  int GetWorldVersion() const { return _worldVersion; }
  void SetWorldVersion(int version) { _worldVersion = version; }
  // Set by the world file reader after its persistence verification: lists
  // read later report objects whose type wants an entity.
  void SetPersistenceChecks(bool active) { _persistenceChecks = active; }
  bool ArePersistenceChecksActive() const { return _persistenceChecks; }
  // Releases the lists that the world file streams.
  void ReleaseStreamedObjectLists();
  // Flushes the object-list and map-object-list caches.
  void FlushObjectListCaches();
  // Makes the object-list caches and the preload state.
  void CreateObjectListCaches();
  void DestroyObjectListCaches();
  // Lets go of the static entity entries and destroys the operative, lock,
  // suppression and object-list caches.
  void DestroyCaches();
  bool IsStreaming() const { return _objIndex != nullptr; }
  // Takes a reference to each index (either may be null) in place of the
  // current ones; the world file stays open.
  void SetObjectIndexes(ObjectRectIndex *objIndex, MapObjectRectIndex *mapObjIndex);
  ObjectRectIndex *GetObjectIndex() const { return _objIndex; }
  MapObjectRectIndex *GetMapObjectIndex() const { return _mapObjIndex; }
  ObjectListCache *GetObjectListCache() const { return _objectListCache; }
  // The objects the scene preparation considers wherever they stand, beside
  // the squares it walks (objects that reach far beyond their square).
  RefArray<Object> &AlwaysConsidered() { return _alwaysConsidered; }
  MapObjectListCache *GetMapObjectListCache() const { return _mapObjectListCache; }
  // The request lists of the world preloading; made with the list caches.
  PreloadDataState *GetPreloadState() const { return _preloadState; }
  // Drops every preload request: a fresh, empty state.
  void ResetPreloadState();
  // Whether everything around a position is ready to be shown: the object
  // lists of the squares in range, the levels, buffers and textures of the
  // models near it, the ground clutter and the terrain. Asks for what is
  // missing within the time budget (seconds) and answers true once all is
  // ready. quality raises the level-of-detail distance, exclude is left
  // out of the entity check, noDelay gathers again on the next call, a
  // keepTime (seconds) below FLT_MAX makes an expiring request of the
  // position, verbose logs what is missing, viewer (null: the engine's
  // default point) and viewFactor (negative: no view cone) weigh the
  // level-of-detail distances.
  virtual bool PreloadData(const Vector3P &position, float range, float timeBudget, float quality, const Object *exclude,
                   bool noDelay, float keepTime, bool verbose, const Vector3P *viewer, float viewFactor);
  // The readiness questions of the preloading that the drawing answers;
  // a landscape without drawing is always ready. Whether the ground clutter
  // within range of the position is ready (PreloadClutter).
  virtual bool ClutterReady(const Vector3P &position, float range, bool verbose) {
    return PreloadClutter(position, range, verbose);
  }
  // Builds the levels a viewer at position needs for the terrain segment
  // whose corner is land square (x, z) (through the land cache); false when
  // the request is not taken now.
  virtual bool PrepareSegment(int x, int z, const Vector3P &position);
  // Fills the land cache, the water meshes and the object lists around the
  // camera.
  void RecreateCaches(const Vector3P &camera);
  // Drops every cached land segment after releasing its meshes' buffers,
  // releases the water meshes' buffers, lets the scene flush its shadows and
  // releases the clutter models' buffers.
  void ReleaseVertexBuffers();
  // Whether the terrain material of land square (x, z) and its textures,
  // and the sea and shore materials where its terrain lies below 0 m, are
  // ready for the level-of-detail distance; what is missing is asked for.
  virtual bool TerrainSquareReady(int x, int z, float lodDistance);
  // True without an object index; else the square has a list in memory
  // that holds an object.
  bool IsObjectListLoaded(int x, int z) const;
  // The nearest object within radius of the centre (horizontal distance)
  // that the filter accepts, over the object lists of the squares the
  // radius touches (listKind 0: the squares' object lists, the only kind
  // kept). allReady is false when one of those squares' lists is not
  // loaded; with onlyLoaded such squares are skipped, else the search still
  // reads what they hold.
  using NearestObjectFilter = bool (*)(Object *object, void *context);
  void FindNearestObject(Object *&found, bool &allReady, int listKind, const Vector3P &centre, float radius,
                         NearestObjectFilter filter, void *context, bool onlyLoaded) const;
  // A mark that holds the square's object list for not loaded, set by the
  // streaming of lists (and tests) until the list arrives.
  void SetObjectListNotLoaded(int x, int z, bool notLoaded);
  // The geography records read so far (a count for the searches that are
  // bounded by their reads).
  int GetGeographyReads() const { return _geographyReads; }
  // With a map-object index, the square's range in the file is empty;
  // without one, no map-object list of the square holds a map object.
  bool IsMapObjectListEmpty(int x, int z) const;
  // A handle on the list of square (x, z); see UseObjectsMode. Modes other
  // than UseObjectsNoLoad run on the main thread only.
  ObjectListUsed UseObjects(int x, int z, int mode = UseObjectsLoad);
  // One more use of a list of a streamed world (taken out of the cache when
  // it sits there); nothing without streaming.
  void AcquireObjectList(ObjectListFull *list);
  // The last use of a streamed list ended: a list the world file holds goes
  // to the object-list cache (which takes a use) before the handle's use is
  // given back; any other list's count drops, and at zero its objects are
  // released and an empty list is deleted.
  void ReleaseObjectList(int x, int z, ObjectListFull *list);
  // Gives back one use of a list of a streamed world: the last one through
  // ReleaseObjectList. Nothing without streaming.
  void UnuseObjectList(int x, int z, ObjectListFull *list);
  // Takes the list of square (x, z) out of the grid and destroys it.
  void DeleteObjectList(int x, int z);
  // AcquireObjectList for the list of square (x, z), when it has one.
  void AddObjectListUse(int x, int z);
  // Keeps the list of square (x, z) in use beyond any handle (reading it
  // when needed) when it holds static objects; true when a use was taken.
  // ReleaseObjectsKept gives that use back.
  virtual bool UseObjectsKept(int x, int z);
  virtual void ReleaseObjectsKept(int x, int z);
  // Reads the list of square (x, z) from the world file; with onlyWhenReady
  // only when its data and models are ready. True when a list is available
  // (already in use or cached, or read now); a list read now holds one use
  // that the caller gives back.
  bool LoadObjectList(int x, int z, bool onlyWhenReady);
  // Whether the file data of the square's range [start, end) and every
  // type or model its records name are ready, asked with the priority.
  bool PreloadObjects(int priority, int x, int z, int32_t start, int32_t end);
  // 1 when nothing has to be read (no index, empty range, list in use), 2
  // when the list was read now, 0 when it is not ready or the object-list
  // budget is spent.
  virtual int ObjectListReady(int priority, int x, int z);
  // Reads the map-object list of square (x, z) into its slot unless it is
  // in use; the square's list (null when none).
  MapObjectListFull *LoadMapObjectList(int x, int z);
  // A handle on the map-object list of square (x, z): with a map-object
  // index counted, the list read and cached when it is not in memory.
  MapObjectListUsed UseMapObjects(int x, int z);
  // True when the map-object list of square (x, z) is available, reading it
  // now when its data is ready and the map budget allows.
  bool PreloadMapObjects(int x, int z);
  // Moves a rectangle handle to the rectangle (clamped to the map): the
  // squares it leaves give back their use, those it enters take one.
  // This is the region lock of the map: the holder keeps the lists of its
  // rectangle loaded.
  void MoveMapObjectRect(MapObjectListRect &rect, const GridRectangle &rectangle);
  // Asks for the map-object lists of the squares of the rectangle (clamped
  // to the map); true when all of them are present.
  bool PreloadObjectRegion(const GridRectangle &rectangle);
  // Reads the ready map-object lists of the squares of the rectangle that
  // lie outside the old one.
  void LoadMapObjectsInRect(const GridRectangle &rectangle, const GridRectangle &old);
  // Brings every square back to its static objects: static objects reset,
  // others removed, location states reset.
  virtual void ResetObjects();
  // Drops every object added at run time (not a primary map object) from
  // the squares' lists, for a new mission. Runs the installed hook (null:
  // nothing) until the landscape gives it a body of its own.
  void RemoveNonPrimaryObjects();
  static void (*RemoveNonPrimaryObjectsHook)(Landscape &landscape);
  // Whether the list of square (x, z) can be used without reading it
  // (kind: the preload priority asked for).
  bool IsObjectListReady(int kind, int x, int z) const;
  // Whether the world file holds map objects for square (x, z): a square
  // for which a loaded map-object list is expected.
  virtual bool HasStoredMapObjects(int x, int z) const;
  // ObjectListFull::RecalculateBounds of every square's list.
  void RecalculateAllBounds();
  // The vehicle id of every listed object of a kind other than the two
  // static kinds becomes -1, and the next free object id the last static
  // one.
  void ResetNonStaticIds();
  // Tells every listed object (squares x outer, z inner) that the game
  // time was skipped.
  void NotifyObjectsTimeSkipped();
  // A static object id for the number's object in square (x, z): the first
  // index, from number mod 2048 in steps of 211, that no static object of
  // the square uses.
  ObjectId NewObjectId(int number, int x, int z) const;
  // Hands the static entities that need simulation to the world's slow
  // and very slow lists.
  void RegisterStaticEntities();
  // The nearest object to the point that the filter accepts, searched in
  // rings of squares around the point's square. maxDistance 0: no limit.
  // With onlyLoaded, squares whose lists are not ready are skipped and
  // complete turns false.
  SoftLink<Object> NearestObject(bool &complete, bool onlyLoaded, const Vector3P &point, float maxDistance,
                                 ObjectFilterFunction filter, const void *context, bool horizontalOnly);
  // NearestObject with ObjectQueryFilter; maxDistance below 0 means 200 m
  // with the size test.
  SoftLink<Object> NearestObjectOfType(const Vector3P &point, float maxDistance, int typeMask,
                                       const Object *exclude);
  SoftLink<Object> NearestObjectOfType(const NearestObjectQuery &query);

  // ---- terrain materials ----
  // The largest texture index a square can carry (16 bits per square).
  static constexpr int MaxTextureIndex = 0xFFFF;
  // The stage of a terrain material that holds the mid-detail texture.
  static constexpr int TerrainMidDetailStage = 2;
  // Registers the material file of a texture index, read by the world
  // readers; major is the world file's major version. Only material files
  // (".qzmat") are accepted; a name that cannot give a material leaves the
  // slot null and is reported. Indices outside 0 .. MaxTextureIndex are
  // refused and change nothing.
  void SetTexture(int index, const char *name, int major);
  // SetTexture, then (for an index other than 0) asks the textures of the new
  // material to reload.
  void ChangeTexture(int index, const char *name, int major);
  // The material that paints the terrain beyond the map edge, from the class
  // "OutsideTerrain" of the world class cls, with colours and generators of
  // templ (the material of square (0, 0)); null when cls has no such class,
  // leaving enableTerrainSynth as it was.
  Ref<TexMaterial> CreateOutsideTerrainMaterial(const ParamEntry &cls, TexMaterial *templ, bool &enableTerrainSynth);
  // Fills _baseTerrainMaterial from square (0, 0) when it is empty.
  void InitBaseTerrainMaterial();
  int GetTerrainMaterialCount() const { return _terrainMaterials.Size(); }
  TexMaterial *GetTerrainMaterial(int i) const { return _terrainMaterials[i]; }
  TexMaterial *GetBaseTerrainMaterial() const { return _baseTerrainMaterial; }
  // The material slot of square (x, z) (row first); outside the map the slot
  // of _baseTerrainMaterial.
  const Ref<TexMaterial> &GetMaterial(int z, int x) const;
  // Sets the texture index of square (x, z) when it names an existing
  // material; otherwise reports and changes nothing.
  void SetTextureIndex(int x, int z, int id);
  // The size in squares of the satellite texture tiles along the column
  // x = 0, and where the first full tile begins (offset); 1 and 0 when
  // square (0, 0) has no terrain material.
  int DetectSatelliteSegment(int &offset) const;

  // ---- terrain derived data and synthesis ----
  // Rebuilds what is derived from the terrain heights: the depth map and
  // _maxHeight, then the clutter position maps and the grass map. With
  // clear, the depth map and _maxHeight become 0 and the grass map is reset.
  void InitTerrainDerived(bool clear = false);
  // The most cells per side of the depth map: as many as the finest terrain
  // grid the landscape takes. A world too wide for it keeps no depth map.
  static constexpr int MaxDepthMapSide = MaxTerrainRange;
  // The lowest terrain height in every cell of (water segment size x 50 m),
  // in 5 cm units saturated to -127 .. 127; with clear every cell is 0,
  // _maxHeight is 0 and the grass map is reset. A world wider than
  // MaxDepthMapSide cells gets an empty map (size 0).
  void InitDepthMap(bool clear = false);
  int GetDepthMapSize() const { return _depthMapSize; }
  // The cell of row i (z), column j (x).
  int8_t GetDepthMapCell(int i, int j) const { return _depthMap[i * _depthMapSize + j]; }
  // Prepare the ground clutter position maps of the terrain materials, and
  // reset or make the grass map.
  void InitClutterPositionMaps();
  void ResetGrassMap();
  void CreateGrassMapIfMissing();
  // Deletes the synthesized source and releases the terrain cache.
  void DestroyTerrainSynth();
  // Rebuilds the synthesized source over the current heights when the world
  // enables it; run after the heights are loaded.
  void InitTerrainSynth();
  TerrainSynth *GetTerrainSynth() const { return _terrainSynth; }
  // The terrain cache over the land squares [xBeg, xEnd) x [zBeg, zEnd);
  // null without a synthesized source or inside the stored terrain. The
  // landscape keeps it as its current cache.
  Ref<TerrainCache> UpdateTerrainCache(int xBeg, int zBeg, int xEnd, int zEnd);
  // y minus the highest synthesized height that land square (x, z) may
  // reach; the most negative float where no synthesized terrain applies.
  float GetSynthClearance(int x, int z, float y) const;

  // ---- sky and clouds ----
  // Loads the sky, star, point, horizon, sun, moon and rainbow models that
  // the world's class names and makes the sky objects and materials.
  void InitSky(const ParamEntry &cls);
  // The clouds placed around the camera for drawing: made (replacing any
  // previous field) and destroyed with the landscape, emptied whenever a
  // world configuration is read.
  void CreateCloudLayerState();
  void DestroyCloudLayerState();
  CloudField *GetCloudField() const { return _cloudField; }
  Object *GetCloudObject(int i) const { return _cloudObjects[i]; }
  Object *GetSkyObject() const { return _skyObject; }
  Object *GetStarsObject() const { return _starsObject; }
  Object *GetPointObject() const { return _pointObject; }
  Object *GetHorizonObject() const { return _horizonObject; }
  Object *GetSunObject() const { return _sunObject; }
  Object *GetSunDiscObject() const { return _sunDiscObject; }
  Object *GetMoonObject() const { return _moonObject; }
  Object *GetRainbowObject() const { return _rainbowObject; }
  TexMaterial *GetSkyMaterial() const { return _skyMaterial; }
  TexMaterial *GetHorizonMaterial() const { return _horizonMaterial; }
  // The sky's colour and the colour at its top, blended by the weather
  // from its overcast table.
  const Color &GetSkyColor() const { return _skyColor; }
  const Color &GetSkyTopColor() const { return _skyTopColor; }
  void SetSkyColors(const Color &sky, const Color &skyTop) {
    _skyColor = sky;
    _skyTopColor = skyTop;
  }
  // The materials that show the secondary sky texture ("skyR"); the weather
  // sets their stages 4 and 5 and their blend value.
  RefArray<TexMaterial> &SkyReflectionMaterials() { return _skyReflectionMaterials; }
  const RefArray<TexMaterial> &SkyReflectionMaterials() const { return _skyReflectionMaterials; }
  // Moves the sky and the stars to the camera and the sun disc against the
  // main light; returns the sun's glare (the screen area the sun disc
  // covers, weighted by its alpha), 0 while the sun is not above the
  // horizon.
  virtual float PlaceSky(const AbstractScene &scene);

  // ---- drawing the landscape (landscapeDraw.cpp) ----
  // The frame's preparation: the scene prepares its pass lists (with the
  // blend step), then the ground clutter is prepared unless the switch that
  // disables it is set. The distance and the flags are those the frame
  // draws with.
  void PrepareDraw(DrawPassLists &passes, Scene &scene, float blendStep, float distance, int flags);
  // The frame's terrain, objects and water in their passes (nothing when
  // the engine cannot draw): the depth range, the land rectangle of the
  // distance and the water rectangle of the view, the cache limits raised
  // to hold both, the passes and the clutter's end-of-draw hook. cameraRect
  // is the rectangle of land squares the colour pass counts as inside.
  // flags: LandDrawShadowsOnly (landscapeDraw.hpp).
  void Draw(DrawPassLists &passes, const GridRect &cameraRect, Scene &scene, float distance, int flags);
  void DrawPasses(DrawPassLists &passes, const GridRect &landRect, const GridRect &waterRect,
                  const GridRect &cameraRect, Scene &scene, int flags);
  // The depth-only prime pass of the terrain, the clutter and the objects
  // within max(shadow distance, 100).
  void DrawDepthPrime(DrawPassLists &passes, Scene &scene, int flags);
  // The terrain segments of rect front to back, each visible one through a
  // LandDrawTask run at once; passRect is the rectangle the engine is told a
  // segment lies inside or not. Virtual so that a test can see each step.
  virtual void DrawGround(const GridRect &rect, const GridRect &passRect, Scene &scene, bool depthOnly, bool shadow);
  // The shore sections of pass 2 (shore), 3 (foam) or 4 (wet) of the
  // segments of rect.
  virtual void DrawShore(const GridRect &rect, Scene &scene, int pass);
  // The water segments of rect (land squares aligned to the water segment
  // size) that lie below the tide.
  virtual void DrawWater(const GridRect &rect, Scene &scene);
  // The clutter steps of the passes: the colour draw, the depth draw and
  // the hook at the end of the frame's drawing.
  virtual void DrawClutterStep(Scene &scene, int step);
  // The data a terrain segment is drawn with in one pass of a frame.
  struct SegmentDrawFrame {
    GridRect rect;
    Scene *scene = nullptr;
    bool depthOnly = false, shadow = false;
    Vector3P camera{0, 0, 0};
    float nearDistance = 0, fogDistance = 0;
  };
  // Draws level lod of the segment whose corner is land square (x, z) at
  // the distance into the command buffer of the thread, with the lights;
  // sections of pair `pair` (-1: the terrain pair the pass and the distance
  // choose). What a LandDrawTask runs.
  void DrawSegment(int32_t cb, LandSegment &segment, int x, int z, const SegmentDrawFrame &frame, int lod,
                   float distance, const LightList &lights, int pair = -1);
  // The micro job that draws one land segment (landscapeDraw.hpp).
  class LandDrawTask;
  // Draws the shadow map in its four cascades, nearest last.
  void DrawShadowCascades(Scene &scene, DrawPassLists &passes);
  // One object the viewer selected: its id and where it was.
  struct SelectionEntry {
    int id = 0;
    Vector3P position{0, 0, 0};
  };
  // Marks each selected object that still exists with an arrow above it
  // and puts them into the mission's selection variable.
  void ShowSelection(const AutoArray<SelectionEntry> &entries);

  // ---- drawing the sky (landscapeSkyDraw.cpp) ----
  // The sky before the terrain: with the camera's clipping narrowed to the
  // sky and the depth range at the far plane, the sky objects and the
  // clouds (lit without the sun's cloud cover), then the horizon; the
  // camera and the depth range are put back for the terrain.
  void DrawSky(Scene &scene);
  // The dome, the stars, the sun, the moon and the rainbow, placed at the
  // camera and faded by the weather and the light. An object that does not
  // exist or whose model has no levels is skipped.
  void DrawSkyObjects(Scene &scene);
  // The horizon band at the camera, between flushes of the engine.
  void DrawHorizon(Scene &scene);
  // The cloud field of the cells within 20 km of the camera, each cloud
  // model in one instanced draw; nothing under a cover of 0.001.
  void DrawClouds(Scene &scene);
  // A point of light of the size (against the engine's screen scale) and
  // colour at the position, drawn in the pass.
  void DrawPoint(int pass, const Vector3P &position, float size, const Color &colour);
  // (The weather queries the scene's lighting asks are virtual so that its
  // tests can record them.)
  // How much the clouds cover the sun seen from the camera, 0 (clear) to 1;
  // sunDirection points from the camera towards the sun. Computed once per
  // frame (moving the cloud objects), then answered from the cache until
  // the frame step marks it dirty.
  virtual float GetSunCover(const Vector3P &camera, const Vector3P &sunDirection);
  void SetSunCoverDirty() { _sunCoverDirty = true; }
  // Locks the first level of every cloud (for a squared distance of
  // 4000000) and of the sky, horizon, sun and moon (distance 0) and asks
  // for its textures; true when every texture is ready.
  virtual bool AreLandscapeModelsReady();
  // The world's frame drawing: the landscape draws itself and the scene's
  // passes for the simulated time (skip: the entity lists were left as
  // they are); nothing is drawn yet in the base. The hook of a frame not
  // drawn.
  virtual void DrawFrame(AbstractScene &scene, float deltaT, bool skip) {}
  virtual void OnFrameNotDrawn() {}

  // ---- roads ----
  void DestroyRoadNet();
  // A new, empty road network in place of the present one (deleted first).
  RoadNet &CreateRoadNet();
  // A new road network built from the road pieces of the land squares.
  void BuildRoadNet();
  RoadNet *GetRoadNet() const { return _roadNet; }

  // ---- ground clutter ----
  // The index of the clutter type whose lower-case name is the same interned
  // string as name (no text comparison); -1 when none.
  int FindClutterType(const RStringB &name) const;
  // Reads the world class's "Clutter" types and its "Rain" drop model.
  void InitClutterTypes(const ParamEntry &cls);
  const AutoArray<ClutterInfo> &GetClutterTypes() const { return _clutterTypes; }
  bool IsClutterAlpha() const { return _clutterAlpha; }
  // Binds the clutter of the surfaces, makes the position maps of the
  // terrain materials and computes the grass map from them; run after the
  // terrain or its materials change.
  void InitClutter();
  void ResetClutter();
  void FlushClutterCaches();
  void FlushClutterSegments();
  void InitPrimaryTextureMapping();
  void ResetPrimaryTextureMapping();
  // Resets the set of four clutter pools when the landscape holds one.
  void ResetClutterPools();
  // Makes the layer-mask cache and the clutter cache, replacing any
  // previous ones.
  void CreateClutterCaches();
  void DestroyClutterState();
  // Binds the clutter rows of every surface of the material and texture
  // banks, and gives every multi-layer terrain material without them the
  // position maps of its layers.
  void InitClutterMaps();
  // Frees every cached position map, drops the position maps of every
  // material and unbinds every surface of both banks.
  void ResetClutterBindings();
  // Books the map as used in this frame in the position-map cache.
  void UseClutterPosMap(GroundClutterPosMap *map);
  // The coverage texture of the position map of the material's layer; null
  // when the layer has no map or its clutter is too low for one.
  Texture *GetClutterCoverageTexture(TexMaterial *material, int layer) const;
  LayerMaskCache *GetLayerMaskCache() const { return _layerMaskCache; }
  GroundClutterCache *GetClutterCache() const { return _clutterCache; }
  // The clutter cache's position maps; null without the cache.
  PosMapCache *GetClutterPosMapCache() const;
  // Sizes the primary layer map to the terrain range and fills it with the
  // dominant layer of every terrain cell (compute) or with 0; computing logs
  // the time it took.
  void InitPrimaryLayers(bool compute);
  // The dominant layer (0 .. 5) of terrain cell (x, z) in the material of
  // its land square; -1 when no layer is known there.
  int GetPrimaryLayer(int x, int z);
  bool HasGrassMap() const { return _grass.Size() > 0; }
  // Invalidates the clutter cells of every terrain cell that the circle
  // (an object's position and its model radius times its scale) touches.
  void InvalidateClutter(const Vector3P &centre, float radius);
  // The clutter cache's wind sources become the entities of the world's
  // simulated lists that affect the air within distance of the camera.
  void CollectWindSources(const Vector3P &camera, float distance);
  // Every entity of the world's simulated lists with a bending sphere
  // around the camera bends the clutter of the cache within it.
  void BendClutter(const Vector3P &camera, float distance);
  // Refreshes the clutter state of square (x, z): the grass under its
  // objects is cleared.
  void RefreshClutterState(int x, int z);

  // ---- drawing the ground clutter (lib/Clutter/clutterDraw.cpp) ----
  // The frame's preparation before the scene draws: the clutter distance
  // from the terrain grid setting, the model levels to skip from the
  // scene's complexity, the wind sources, the cache updated for the
  // scene's rectangle of land squares and the clutter bent around
  // entities. The cache stays not valid (nothing is drawn) without a type
  // that draws or while the terrain grid setting turns clutter off.
  void PrepareClutter(AbstractScene &scene);
  // Draws the prepared clutter within min(clutter distance, limit): one
  // micro job per land square of the scene's rectangle, each recording
  // its own command buffer.
  void DrawClutter(AbstractScene &scene, float limit);
  // The clutter calls of the landscape's passes: the colour draw and the
  // depth draw at unlimited distance, and the hook at the end of the
  // landscape's drawing (nothing to do there).
  void DrawGroundClutter(AbstractScene &scene);
  void DrawGroundClutterDepth(AbstractScene &scene);
  void EndGroundClutterDraw() {}
  // Whether what the clutter needs within radius of the position is ready:
  // the layer masks of the squares, the noise texture and the textures of
  // the present types' models; the cache is updated there too. verbose
  // logs what is missing.
  bool PreloadClutter(const Vector3P &position, float radius, bool verbose);
  // The drops of the rain on the ground within 10 m of the camera
  // (lib/Clutter/clutterRain.cpp).
  void DrawRainDrops(AbstractScene &scene);

  // ---- grass height map (landscapeGrass.cpp) ----
  // Two copies: the stored grid (terrain range squared, rows of z) that the
  // world file reads and writes, and the run-time copy from which objects
  // clear their footprint. Bytes are centimetres.
  //
  // Computes the stored grid from the clutter and the objects, copies it to
  // the run-time copy and logs the time taken. A clutter grid that gives no
  // position map (not a finite number above 0, or too fine) gives all 0.
  void InitGrassMap();
  // The stored grid sized to the terrain range, all 0, copied to the
  // run-time copy.
  void ClearGrassMap();
  // Drops both copies.
  void FreeGrassMap();
  // After a binary world load: the segments are flushed, the stored grid is
  // copied to the run-time copy and the grass under every square's objects
  // is cleared. Nothing when the stored grid is empty.
  void RefreshGrassMap();
  // Clears the run-time heights under the objects of square (x, z); the
  // terrain segment holding the square is dropped when a byte changed.
  void ClearGrassUnderSquare(int x, int z);
  // ClearGrassUnderSquare for the square of the object's position.
  void ClearGrassUnderObject(const Object *object);
  // The estimated clutter height (metres) at a point: the clutter type the
  // surface under the nearest clutter-grid point grows there, 0 on a
  // roadway of one of the objects (CollectRoadwayObjects).
  float ClutterHeightAt(float x, float z, const RefArray<Object> &objects) const;
  AutoArray<uint8_t> &GrassMapStored() { return _grassStored; }
  const AutoArray<uint8_t> &GrassMapStored() const { return _grassStored; }
  int GetGrassWidth() const { return _grassWidth; }
  int GetGrassHeight() const { return _grassHeight; }
  // The grass map holds centimetres.
  static constexpr float GrassUnit = 0.01f;
  // The run-time byte of vertex (x, z); 0 outside the copy.
  int GetGrass(int x, int z) const {
    return x >= 0 && z >= 0 && x < _grassWidth && z < _grassHeight ? _grass[z * _grassWidth + x] : 0;
  }
  // The clutter heights in metres of vertices (x, z), (x, z + dz),
  // (x + dx, z) and (x + dx, z + dz), in that order; 0 outside the copy.
  void CellClutterHeights(int x, int z, int dx, int dz, float &g00, float &g01, float &g10, float &g11) const;

  // ---- roadway surfaces of objects (landscapeRoadway.cpp) ----
  // The height of the highest surface at (x, z) at any height: the terrain,
  // or a roadway face of an object of the squares around the point. The
  // slopes (both written when slopeX is given) are the terrain's, or the
  // face's in its object's axes; the texture is the terrain's or the face
  // section's. mode is passed to UseObjects; ignore is skipped.
  float RoadSurfaceY(float x, float z, float *slopeX = nullptr, float *slopeZ = nullptr,
                     Texture **texture = nullptr, int mode = UseObjectsLoad, const Object *ignore = nullptr);
  // The height of the highest surface at (x, z) at or below the position's
  // y: the terrain, or a roadway face of an object of the squares around
  // the point or of one of its proxies. The slopes (both written when
  // slopeX is given) are in world axes; object receives the outermost
  // object whose roadway won (null when the terrain won).
  float RoadSurfaceYPos(const Vector3P &position, float *slopeX = nullptr, float *slopeZ = nullptr,
                        Texture **texture = nullptr, int mode = UseObjectsLoad, Object **object = nullptr,
                        const Object *ignore = nullptr);
  // RoadSurfaceYPos and RoadSurfaceY lifted to the sea: a result below
  // 1.75 m under the sea surface at the point becomes the sea surface, with
  // zero slopes and the sea texture. object receives the object whose
  // roadway carries the result: null for the terrain and the sea.
  float RoadSurfaceYAboveWaterPos(const Vector3P &position, float *slopeX = nullptr, float *slopeZ = nullptr,
                                  Texture **texture = nullptr, int mode = UseObjectsLoad,
                                  const Object *ignore = nullptr, Object **object = nullptr);
  float RoadSurfaceYAboveWater(float x, float z, float *slopeX = nullptr, float *slopeZ = nullptr,
                               Texture **texture = nullptr, int mode = UseObjectsLoad,
                               const Object *ignore = nullptr);
  // The highest water surface at (x, z): the sea surface, or a face of a
  // water section in the roadway level of an object around the point (at
  // the terrain height for a flat roadway), at any height.
  float WaterSurfaceYPos(const Vector3P &position);
  // Adds the roadway faces of one object and of its proxies under the point
  // (world axes) to the search; terrainY and the terrain slopes stand for
  // a flat roadway.
  void RoadSurfaceYObject(Object *object, const Vector3P &point, float terrainY, float terrainDX, float terrainDZ,
                          RoadSurfaceSearch &search);
  // Appends the objects with a roadway level and a radius times scale above
  // 0.2 m of the 3 x 3 squares around square (x, z).
  void CollectRoadwayObjects(int x, int z, RefArray<Object> &out);
  // The section material of the first roadway face of the objects (in
  // order) that contains the position seen from above and lies at most
  // 1.5 m above it (at any height on a flat roadway); null when none does.
  TexMaterial *RoadwayTextureUnder(const RefArray<Object> &objects, const Vector3P &position) const;
  float GetClutterGrid() const { return _clutterGrid; }
  float GetClutterDist() const { return _clutterDist; }
  float GetNoDetailDist() const { return _noDetailDist; }
  float GetFullDetailDist() const { return _fullDetailDist; }
  int GetMinTreesInForestSquare() const { return _minTreesInForestSquare; }
  int GetMinRocksInRockSquare() const { return _minRocksInRockSquare; }
  // The world's "minTreesInForestSquare" and "minRocksInRockSquare" set
  // directly (a world built in code); 0 means the world has no such areas.
  void SetMinObjectsInAreaSquares(int trees, int rocks) {
    _minTreesInForestSquare = trees;
    _minRocksInRockSquare = rocks;
  }

  // ---- world sound sources (landscapeSounds.cpp) ----
  // For every name of the class's "sounds" array, in order: a sound source
  // for its subclass's "simulation" sound, standing at x, z of its
  // "position" on the highest surface there (terrain or roadway), added to
  // the world's very slow list when it steps less often than every 10 s,
  // else to the slow list. No "sounds" array makes none.
  void InitSoundSources(const ParamEntry &cls);
  // The entity that plays that sound: a dynamic sound source.
  virtual Ref<Entity> CreateSoundSource(const RString &sound);
  // Entities whose steps are further apart than this, in seconds, go to the
  // world's very slow list.
  static constexpr float VerySlowSimulationPrecision = 10.0f;
  // Hands an entity to the world's slow or very slow list by its interval.
  static void HandEntityToWorld(World &world, Entity *entity);

  // ---- weather (landscapeWeather.cpp) ----
  // Replaces the weather by a new one that reads the "Weather" class of
  // "CfgWorlds" >> "DefaultWorld".
  void CreateWeather();
  // Reads the "Weather" class of the world's configuration class.
  void LoadWeather(const ParamEntry &cls);
  Weather *GetWeather() const { return _weather; }
  // The frame step: the engine gets the rain, the weather steps, and the
  // tide and the sea level follow the sun, the moon and the swell.
  virtual void SimulateWeather(float deltaT);
  void SetOvercast(float overcast, bool force = false);
  // Clamped to 0 .. 1; a change below 0.001 is ignored.
  void SetFog(float fog);
  // The rain moves to density (clamped to 0 .. 1) within seconds (at least
  // 0.001); answers the game time of the next random change.
  int32_t SetRain(float density, float seconds);
  // The wind base; a manual one is not varied at random.
  void SetWind(float x, float y, float z, bool manual);
  // No rain, no wind, the next random wind step due now.
  void ResetWeather();
  Vector3P GetWind() const;
  Vector3P GetWindSlow() const;
  // (Virtual, as the queries below, so that the sky's tests can set them.)
  virtual float GetRainDensity() const;
  // The weather's cloud factor (its cloud opacity clamped to 0 .. 1), how
  // far the clouds travelled, how much sky shows through them, and their
  // opacity and brightness.
  virtual float GetCloudFactor() const;
  // The weather's cloud cover (0 .. 1).
  virtual float GetCurrentOvercast() const;
  virtual float GetCloudTravel() const;
  virtual float GetSkyThrough() const;
  // The weather's sun intensity (0 .. 1; full sun here) and how much of the
  // sun shines through a full cloud cover (the sky's through factor).
  virtual float GetSunIntensity() const { return 1.0f; }
  virtual float GetSunThroughClouds() const { return GetSkyThrough(); }
  float GetCloudsAlpha() const;
  float GetCloudsBright() const;
  // The light colours at a sun height (sine of its elevation) and a
  // brightness (0 low .. 1 high), for the overcast of the sky.
  virtual LightingValues GetLighting(float sunHeight, float brightness) const;
  virtual void GetSkyColors(float sunHeight, Color &colorA, Color &colorB) const;
  // The overcast table's "cloudDiffuse" and "waves" at the sky's overcast.
  float GetCloudDiffuse() const;
  float GetWaves() const;
  // The save-game state of the rain.
  [[nodiscard]] LSError SerializeWeather(ParamArchive &ar);

  // ---- ray queries (forwarded to the replaceable query object) ----
  float RayToGround(Vector3P *hit, const Vector3P &from, const Vector3P &direction, float maximum) const {
    return _rayQueries->RayToGround(*this, hit, from, direction, maximum);
  }
  float SunRayObstruction(const Vector3P &start, const Vector3P &direction, float range, float bendInside,
                          float bendOutside, const TerrainCache *cache) const {
    return _rayQueries->SunRayObstruction(*this, start, direction, range, bendInside, bendOutside, cache);
  }
  float IntersectWithGroundOrSea(Vector3P *hit, const Vector3P &from, const Vector3P &direction, float minimum,
                                 float maximum) const {
    return _rayQueries->IntersectWithGroundOrSea(*this, hit, from, direction, minimum, maximum);
  }
  void ObjectCollision(CollisionBuffer &result, const Object *ignore1, const Object *ignore2, const Vector3P &from,
                       const Vector3P &to, float radius, int32_t kind, int32_t fallbackKind) {
    _rayQueries->ObjectCollision(*this, result, ignore1, ignore2, from, to, radius, kind, fallbackKind);
  }
  // ---- collision queries against objects (landscapeCollisions.cpp) ----
  // The segment query itself, which the default query object runs:
  // segments shorter than 100 m visit the rectangle around them, longer
  // ones walk a band of squares along the line; records are appended in
  // the order squares and objects are visited.
  void ObjectCollisionObjects(CollisionBuffer &result, const Object *ignore1, const Object *ignore2,
                              const Vector3P &from, const Vector3P &to, float radius, int kind, int fallbackKind);
  // One square of ObjectCollisionObjects; nothing outside the map.
  void ObjectCollisionSquare(int x, int z, CollisionBuffer &result, const ObjectCollisionContext &context);
  // Appends the contacts of the vehicle's geometry placed at frame with the
  // objects of the squares it touches (taken from the end of each list).
  void StaticObjectCollision(CollisionBuffer &result, Object *vehicle, const Matrix4P &frame, bool nonStaticOnly,
                             bool pairVariant);
  // Lowers t to the earliest fraction of the movement at which the moving
  // object meets another object; at receives the position there.
  void ObjectCollisionFirst(float &t, Vector3P &at, const MoveCollisionContext &context);
  // Narrows box (in frame's space) so that it stays clear of the geometry
  // components of the objects around frame's position.
  void ShrinkFreeBox(Vector3P (&box)[2], const Object *self, const Matrix4P &frame, bool vehiclesOff,
                     float frontThreshold);
  // The AI vehicles that vehicle comes near within the horizon (seconds).
  // (Virtual so that the collision avoidance can be tested with scripted
  // candidates; the result array may live on scratch storage.)
  virtual void PredictCollisions(AutoArray<PredictedCollision, MemAllocSA> &result, const Object *vehicle,
                                 float horizon, float safety, float reach);
  // Empties result and lists the objects (but ignore) whose geometry of
  // the kind contains the point.
  void ObjectsAtPoint(AutoArray<SoftLink<Object>> &result, const Object *ignore, const Vector3P &point, int kind);
  // The squares visited by the collision queries since the last reset.
  struct CollisionSquareCounters {
    int visited = 0;
    int walked = 0;
  };
  static CollisionSquareCounters &CollisionSquaresForTests();

  // ---- hits (landscapeImpact.cpp) ----
  // Everything a hit causes: the direct damage of the hit object, the
  // indirect damage of the objects in range with the shove it gives to
  // entities, the visible and audible effects and the network notice.
  // shooter, shell, directHit and effectsObject may be null; component is
  // the hit component of effectsObject or -1.
  void ExplosionDamage(EntityAI *shooter, ShotShell *shell, Object *directHit, const HitInfo &info,
                       Object *effectsObject, int component, float factor, float effectsFactor);
  // The hit of a shot: hands its arguments to ExplosionDamage, the surface
  // object as the one hit directly, the object hit as the one the effects
  // belong to, the energy as the damage factor and the coefficient as the
  // effects factor. Virtual so that a test can record the hits.
  virtual void ApplyShotHit(EntityAI *shooter, Shot *shot, Object *surface, const HitInfo &info, Object *hitObject,
                            int component, float energy, float coefficient);
  // The explosion, the AI reactions, the hit sound, the crater or hit mark
  // and the debris of a hit; a is the damage factor, b the explosion factor.
  // Virtual so that a test can record the effects of a hit made elsewhere.
  virtual void ImpactEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component, bool enemyHit,
                     float a, float b);
  // The danger report: the AI units of other centres within radius of the
  // position learn of the shooter; those hostile to it react to the danger
  // of the kind. Virtual so that a test can record the reports.
  virtual void RevealShooter(int kind, EntityAI *shooter, const Vector3P &position, float radius, bool enemyHit,
                             bool hidePosition);
  // Every crewed AI entity near the position reacts to a hit of that value.
  void SuppressNearImpact(const Vector3P &position, float hit);
  // The radius SuppressNearImpact reaches for a hit value: 2 m up to 7,
  // 10 m from 100, linear between.
  static float SuppressRadius(float hit);

  // ---- line of sight (landscapeVisibility.cpp) ----
  // How much of a target of that radius at `to` can be seen (or hit, by
  // kind, an IntersectKind) from `from`: 0 hidden .. 1 clear, from the
  // terrain (and the ground clutter for view lines while the world shows
  // it), the objects near the line and, for view lines, the world's smoke
  // clouds. fromObject and target (either may be null) are not tested. An
  // end that is not finite answers 0. (Virtual, as VisibleTarget: the view
  // and fire-line tests that a landscape of a test answers itself.)
  virtual float Visible(const Vector3P &from, const Vector3P &to, float radius, const Object *fromObject,
                        const Object *target, int kind);
  // The largest depth of the line from + direction t (unit direction),
  // t0 <= t <= t1, under the surface of terrain cell (x, z) (with the clutter
  // heights added when withClutter), divided by the distance t from the
  // start; -1 when the line passes above the cell's highest corner.
  float VisibleTerrainCell(const Vector3P &from, const Vector3P &direction, float t0, float t1, int x, int z,
                           bool withClutter) const;
  // The see-through factor of the objects of land square (x, z) for the
  // line: the first object the line crosses decides it; 1 when none does.
  float VisibleObjectsSquare(int x, int z, const VisibilityQuery &query, int kind);
  // Visible from `from` to the target's aiming point with the target's size
  // (times sizeFactor); a target closer than 200 m that is poorly seen is
  // tried at its second aiming point too, and secondPoint tells whether that
  // one gave the answer. 0 for a target without a model or beyond 8 x the
  // view distance.
  virtual float VisibleTarget(bool &secondPoint, const Vector3P &from, const Object *fromObject,
                              const Object *target, float sizeFactor, int kind);
  // VisibleTarget from the object's eye position (virtual: the test of the
  // sensor matrix that a landscape of a test answers itself).
  virtual float VisibleFromObject(const Object *fromObject, const Object *target, float sizeFactor, int kind);
  // The terrain part of Visible: the largest VisibleTerrainCell over the
  // cells the line from start along the unit direction crosses within
  // distance, stopping once it reaches limit; exhausted tells that the
  // cell budget ran out first (landscapeRays.cpp).
  float VisibleTerrainDepth(const Vector3P &start, const Vector3P &direction, float distance, float limit,
                            bool withClutter, bool &exhausted) const;

  // ---- ground contact of vehicles (landscapeGroundContact.cpp) ----
  // The contact level of a model placed at frame: the geometry level
  // without permission or without a land-contact level, and when the
  // frame's up axis leans more than about 30.7 degrees (cosine below 0.86)
  // from the surface normal under it (the world up where the sea covers the
  // ground); else the land-contact level.
  int ChooseContactLevel(const Matrix4P &frame, const LODShape *model, bool allowLandContact) const;
  // Appends the contacts of the vehicle's contact level placed at frame
  // against the terrain (raised by offset, roughened by roughness), the sea
  // and the roadway levels of the objects around: a roadway and the terrain
  // under one vertex keep the deeper one (the roadway gains half the
  // roughness), two roadways the deeper one. landContactOnly takes the
  // land-contact level as it is and lets roadways 1.5 m (else 0.15 m) below
  // a point count. Answers the level's vertex count, 0 when no level was
  // used.
  int GroundCollision(GroundContactArray &result, Object *vehicle, const Matrix4P &frame, float offset,
                      float roughness, bool allowLandContact, bool landContactOnly);
  // The cheaper form: the contacts against the sea and one plane, that of
  // the road-aware surface under the vehicle's lowest point below its
  // centre of mass (raised by offset). Answers the level's vertex count.
  int VehicleCollision(GroundContactArray &result, Object *vehicle, const Matrix4P &frame, float offset,
                       float roughness, bool allowLandContact);
  // The depth of point (in the object's space) under the roadway of the
  // object whose roadway level context animates, with the slopes (world
  // axes) and texture of that surface; reference (object's space) must lie
  // less than the face's limit under it. -100 when there is no roadway
  // under the point.
  float RoadwayDepth(Object *object, const AnimationContext &context, const Vector3P &point,
                     const Vector3P &reference, float roughness, float &slopeX, float &slopeZ, Texture *&texture);
  // The land squares the roadway scan of GroundCollision opened.
  static int &GroundContactSquaresForTests();

  const LandRayQueries &GetRayQueries() const { return *_rayQueries; }
  // Puts another query object in place of the current one (null restores
  // the default).
  void SetRayQueries(std::unique_ptr<LandRayQueries> queries) {
    _rayQueries = queries ? std::move(queries) : std::make_unique<LandRayQueries>();
  }
  // ---- rays against the terrain and the sea (landscapeRays.cpp) ----
  // Distances are in units of the direction's length; a maximum of FLT_MAX
  // or more stands for the world's view distance (GViewDistance). The walks
  // visit the terrain cells a ray crosses, at most 15 x the view distance in
  // cells ("Too much iterations" is logged beyond). A start or direction
  // that is not finite, or a start whose cell index would not fit an int,
  // answers as a zero direction does.
  //
  // Whether the segment p -> q meets the terrain of cell (x, z) with those
  // corner heights (hij of vertex (x + i, z + j)); the first fraction 0 .. 1
  // of the meeting goes to t. A start below the surface meets it at 0.
  bool SegmentCellHit(const Vector3P &p, const Vector3P &q, int x, int z, float h00, float h10, float h01, float h11,
                      float &t) const;
  // The distance at which the ray first enters the terrain; the point (when
  // given) receives the hit. A ray that misses answers 1.1 x the maximum,
  // with the point there. A zero direction answers the maximum as given,
  // with the start as the point. minDistance is not used.
  float IntersectWithTerrain(Vector3P *point, const Vector3P &start, const Vector3P &direction, float minDistance,
                             float maxDistance) const;
  // The first hit of the terrain or of the plain sea level; water is set
  // when the answer is on the sea, or clamped to minDistance because the sea
  // lies before it (or above the start).
  float IntersectWithGroundOrSeaImpl(Vector3P *point, bool &water, const Vector3P &start, const Vector3P &direction,
                                     float minDistance, float maxDistance) const;
  // The point of IntersectWithGroundOrSea, also written to point.
  Vector3P IntersectWithGroundOrSeaPos(Vector3P &point, const Vector3P &start, const Vector3P &direction,
                                       float minDistance, float maxDistance) const;
  // The largest depth of the terrain above a line from start along the unit
  // direction over maxDistance that rises by u k t^2 at distance t (u the
  // direction's horizontal length, k riseInside in cells inside the map and
  // riseOutside outside, the rise of a cell fixed at its entry distance).
  // -10 when no cell gives more. Vertices outside the map are read through
  // the cache.
  float TerrainDepthAlongCurve(const Vector3P &start, const Vector3P &direction, float maxDistance, float riseInside,
                               float riseOutside, const TerrainCache *cache = nullptr) const;
  // The depth of the terrain of cell (x, z) (corners hij) above the line
  // start + direction t for t in [t0, t1]: the larger of the two ends and of
  // the crossing of the cell's diagonal, its distance to atT; -10 for a line
  // whose lowest point lies less than 10 m below the highest corner.
  float CurveDepthInCell(const Vector3P &start, const Vector3P &direction, float t0, float t1, int x, int z, float h00,
                         float h01, float h10, float h11, float *atT = nullptr) const;
  // 1 when the line from -> to stays above terrain and cover at every half
  // cell, 0 at the first position below them. Positions whose cell lies
  // outside the map are skipped.
  float GeographyVisible(const Vector3P &from, const Vector3P &to) const;
  // y minus the highest terrain of the cell holding (x, z) (the highest of
  // its corner heights); -FLT_MAX (not known) outside the map.
  float AboveCellMax(float x, float z, float y) const;

  // ---- sea and water ----
  const SurfaceInfo &GetWaterSurface() const { return _waterSurface; }
  float GetSeaLevel() const { return _seaLevel; }
  // The sea surface at a point, and the highest it reaches anywhere.
  virtual float GetSeaLevel(float x, float z) const;
  virtual float GetSeaLevelMax() const;
  // The engine's sea animation: the wave texture frame and its three moving
  // layers; the vertex wave scales in x and z and the amplitude.
  void GetSeaWaveMatrices(Matrix4P &frame, Matrix4P &layer0, Matrix4P &layer1, Matrix4P &layer2) const;
  void GetSeaWaveParams(float &xScale, float &zScale, float &amplitude) const;
  // When the engine runs the waves in circles (for water segments of
  // segmentSize squares), turns the wave coordinates (u, v) into polar ones
  // around the map centre (radius, angle spanning -250 .. 250), with the
  // engine's scale and offset applied when engineScaled; answers whether it
  // did.
  bool SeaPolarCoordinates(float &u, float &v, int segmentSize, bool engineScaled) const;
  // Rebuilds the water depth grid for the land cache's water segment size.
  void RebuildWaterDepth();

  // ---- materials and textures ----
  TexMaterial *GetSeaMaterial() const { return _seaMaterial; }
  TexMaterial *GetShoreMaterial() const { return _shoreMaterial; }
  TexMaterial *GetShoreFoamMaterial() const { return _shoreFoamMaterial; }
  TexMaterial *GetShoreWetMaterial() const { return _shoreWetMaterial; }
  Texture *GetSeaTexture() const { return _seaTexture; }
  Texture *GetMidDetailTexture() const { return _midDetailTexture; }
  Texture *GetRainTexture() const { return _rainTexture; }
  Texture *GetNoiseTexture() const { return _noiseTexture; }

  // ---- segments and utilities ----
  // The number of land segments of the given side (metres) that the view
  // distance wants; with report, logged. Sides so small that the count would
  // leave an int saturate it.
  int GetWantedSegmentCount(bool report, float side) const;
  // The horizontal distance from position to the land squares
  // [x0, x1] x [z0, z1], at least minDistance.
  float SegmentDistance(const Vector3P &position, float minDistance, int x0, int z0, int x1, int z1) const;
  // Repeatable values in [0, 1] from an object and an index, or from three
  // integers.
  static float RandomForObject(const Object *object, int index);
  static float Random3(int a, int b, int c);
  // Value noise over 1 m cells in [-scale / 2, scale / 2].
  static float ValueNoise(float x, float z, float scale);
  // Drops the old entries of the operative-field cache.
  void FlushOperCache();
  // Whether the data of the file are ready now (asked with priority 1000);
  // true at once for a name without ".".
  static bool IsFileReady(const char *name);
  void DrawDiags(AbstractScene *scene);

protected:
  // The sky and cloud objects (made by InitSky and InitClouds; a test may
  // put objects of its own in their place).
  Ref<Object> _cloudObjects[CloudCount];
  Ref<Object> _skyObject, _starsObject, _pointObject, _horizonObject;
  Ref<Object> _sunObject, _sunDiscObject, _moonObject, _rainbowObject;

private:
  // A height below 1.75 m under the sea surface at (x, z) becomes the sea
  // surface, with zero slopes (when slopeX is given) and the sea texture.
  float LiftToSea(float x, float z, float y, float *slopeX, float *slopeZ, Texture **texture) const;
  // Starts reading the terrain cell under (x, z), so that a query that
  // does other work first finds it in the cache (inline, in
  // lib/Landscape/terrainSurface.hpp).
  void PrefetchSurface(float x, float z) const;
  // PrimaryTexture, and SurfaceYExt, inlined into the height queries
  // (lib/Landscape/terrainSurface.hpp).
  Texture *PrimaryTextureAt(int x, int z) const;
  float SurfaceYExtInline(float x, float z, float *slopeX, float *slopeZ, Texture **texture) const;
  // Deletes the caches CreateClutterCaches makes.
  void DestroyClutterCaches();
  // The world whose replacement rules the geography pass applies: the
  // mission's world, else the title of the world file.
  RString GeographyWorldName() const;
  // Whether the roadway search opens square (x, z): a loaded list with
  // roadway objects, or an unloaded one whose geography says it has some.
  bool HasRoadwayObjects(int x, int z) const;
  // HasRoadwayObjects read from the grids themselves rather than the marks.
  bool RoadwaySquareFromGrids(int x, int z) const;
  // Whether some square of [xMin, xMax] x [zMin, zMax] is marked.
  bool AnyRoadwaySquare(int xMin, int xMax, int zMin, int zMax) const;
  // Sizes the roadway marks to the land range and recomputes every one.
  void RefreshRoadwaySquares();
  // Sets or clears the mark of square (x, z), inside the grids; the near
  // marks around follow.
  void SetRoadwayMark(int x, int z, bool marked);
  // Recomputes the near marks of rows [z0, z1] (clamped) from the marks.
  void RefreshRoadwayNearRows(int z0, int z1);
  // The reach of the near marks for the land grid; the near marks follow a
  // change.
  void UpdateRoadwayNearReach();
  // False only when no square that a roadway search at (x, z) can open is
  // marked; true also for positions the near marks do not decide (a NaN,
  // an empty map). Inline: RoadSurfaceYPos gives its common answer on it.
  bool MayHaveRoadwayNear(float x, float z) const {
    const int last = _landRange - 1;
    if (last < 0) return true;
    const int sx = ClampedSquareIndex(x, _invLandGrid, last), sz = ClampedSquareIndex(z, _invLandGrid, last);
    if ((sx | sz) < 0) return true;
    return (_roadwayNear[size_t(sz) * size_t(_roadwayRowWords) + size_t(sx >> 6)] >> (sx & 63)) & 1;
  }
  // The write of single squares of the geography grid: the roadway mark
  // follows (the object grid's is SetObjectListSlot).
  void SetGeographyAt(int x, int z, int bits);
  // RoadSurfaceYPos where squares [xMin, xMax] x [zMin, zMax] carry roadways.
  float RoadSurfaceYPosSearch(const Vector3P &position, int xMin, int xMax, int zMin, int zMax, float *slopeX,
                              float *slopeZ, Texture **texture, int mode, Object **object, const Object *ignore);
  // Sets the run-time heights of vertices [x0, x1] x [z0, z1] (clamped) to
  // 0; true when one was not 0.
  bool ClearGrassRect(int x0, int z0, int x1, int z1);
  // InitGrassMap keeping at most bandPoints clutter heights of a row of
  // squares at a time (more when a single square needs more).
  void InitGrassMapInBands(int bandPoints);
  // Resizes every per-square and terrain vertex grid to the current ranges.
  void ResizeGrids();
  // Destroys the lists of the object and map-object grids and empties them.
  void ClearObjectGrids();
  void InitClouds(const ParamEntry &cls);
  void InitWaterSurface();
  void InitLocations(const ParamEntry &cls);
  // Holds the summits of CreateMountLocations (in the order of its scan) as
  // positions apart from the location tree.
  void KeepMountPeaksApart(const std::vector<Vector3P> &summits);
  // The list of square (x, z), made when the square has none.
  ObjectListFull *ObjectListForAdding(int x, int z);
  // Puts a list (may be null) into square (x, z) of the object grid and
  // links it to the square's summary; the list there before is unlinked,
  // not destroyed. The square's roadway mark follows, and a list put in the
  // grid reports its roadway count changes to this landscape. Every change
  // of a cell of the grid goes through here.
  void SetObjectListSlot(int x, int z, ObjectListFull *list);
  // One summary of size -1 for every square of the land range.
  void ResetObjectListSummaries();
  // Removes the object from the list of square (x, z) when it is there; an
  // emptied list that nothing uses is destroyed.
  bool RemoveObjectFromSquare(Object *object, int x, int z);
  // RemoveObjectFromSquare over the 3 x 3 squares around (x, z), then over
  // the whole map; the square where it was found.
  bool RemoveObjectNear(Object *object, int x, int z, int &foundX, int &foundZ);
  // The moving shared by MoveObject (transform given) and MoveObjectPosition
  // (position given): the frame is set through setFrame.
  template <class SetFrame>
  void MoveObjectFrame(Object *object, const Vector3P &newPosition, bool positionOnly, SetFrame &&setFrame);
  // The object of a static id in square (x, z); its list takes one use.
  Object *FindStaticObjectInSquare(const ObjectId &id, int x, int z);

  // ---- grids and sizes ----
  int _landRange = 0, _landRangeMask = -1, _landRangeLog = 0;
  float _invLandRange = 0;
  bool _viewerMode = false;
  int _objectRefreshes = 0;
  bool _worldSupplied = false;
  float _landGrid = DefaultLandGrid, _invLandGrid = 1.0f / DefaultLandGrid;
  int _terrainRange = 0, _terrainRangeMask = -1, _terrainRangeLog = 0;
  int _terrainRangeLogCopy = 0;
  float _terrainGrid = DefaultLandGrid, _invTerrainGrid = 1.0f / DefaultLandGrid;
  float _terrainLodBias = 0;
  Engine *_engine = nullptr;
  World *_world = nullptr;

  // ---- per-square grids ----
  QuadTreeCont<uint16_t> _geography;
  mutable int _geographyReads = 0;
  AutoArray<int> _objectListsNotLoaded;
  QuadTreeCont<uint8_t> _environment;
  QuadTreeCont<uint16_t> _texIndex;
  QuadTreeCont<ObjectListFull *> _objects;       // owned lists
  // What the lists' summaries hold, one a square, index x + z x _landRange,
  // and the lists of the object grid at the same indices: the walks that
  // read many squares find a list there without the tree's lookup.
  std::vector<ObjectListSummary> _objectSummaries;
  std::vector<ObjectListFull *> _objectListCells;
  QuadTreeCont<MapObjectListFull *> _mapObjects; // owned lists
  // The roadway marks: one bit per square (rows of _roadwayRowWords words,
  // x from bit 0), set where HasRoadwayObjects answers true, so that a
  // roadway search tests its squares with one word per row instead of two
  // grid lookups per square. Every write of the object grid, of the roadway
  // count of a list in it and of the geography grid refreshes them.
  std::vector<uint64_t> _roadwaySquares;
  int _roadwayRowWords = 0;
  // The near marks, laid out as the marks: set where some square at most
  // _roadwayNearReach squares away on both axes is marked. The reach covers
  // the search area (ObjSquareReach) of every point that ClampedSquareIndex
  // puts in the square, with a square to spare for the roundings, so a clear
  // near mark answers for the whole search area in one read.
  std::vector<uint64_t> _roadwayNear;
  int _roadwayNearReach = 1;

  // ---- terrain vertex grids (row length _terrainRange) ----
  AutoArray<float> _heights;
  AutoArray<uint8_t> _primaryTexture;
  AutoArray<uint8_t> _grass; // the run-time grass heights
  int _grassWidth = 0, _grassHeight = 0;
  AutoArray<uint8_t> _grassStored; // the grass heights of the world file
  AutoArray<uint8_t> _vertexExtra;
  float _maxHeight = 0;
  AutoArray<int8_t> _depthMap;
  int _depthMapSize = 0;

  // ---- world data ----
  LocationQuadTree _locations;
  RoadNet *_roadNet = nullptr; // owned
  Ref<Weather> _weather;
  std::unique_ptr<LandRayQueries> _rayQueries = std::make_unique<LandRayQueries>();
  RefArray<Object> _alwaysConsidered;
  RString _worldFileName;
  ObjectId _objectId{-1};
  ObjectId _objectIdPrimary{-1};
  AutoArray<ObjectId> _numberedObjects;
  int _worldVersion = 0;
  // Kept by the binary world reader from its stream.
  int32_t _streamValue = -1;
  uint8_t _streamFlags = 0;
  bool _binaryLoaded = false;
  // See SetGeographyAfterLoad.
  bool _geographyAfterLoad = false;
  // See SetMountPeaksApart; the peaks held apart, in GetMountPeaks' order.
  bool _mountPeaksApart = false;
  AutoArray<Vector3P> _mountPeaks;
  StaticEntityList _staticEntities;
  ObjectIndexEntries _objectEntries;
  AutoArray<LandscapeWorldEntry> _collectedWorldEntries;
  // The object links registered with the landscape.
  TListBidir<SoftLinkIdEntry<ObjectId>> _trackedLinks;
  AutoArray<SoftLink<Object>> _linkedMapObjects;

  // ---- caches ----
  OperCache *_operCache = nullptr;         // owned
  SuppressCache *_suppressCache = nullptr; // owned
  ILockCache *_lockCache = nullptr;        // owned
  CloudField *_cloudField = nullptr;  // owned
  LayerMaskCache *_layerMaskCache = nullptr; // owned
  GroundClutterCache *_clutterCache = nullptr; // owned
  ObjectRectIndex *_objIndex = nullptr;
  MapObjectRectIndex *_mapObjIndex = nullptr;
  IFileBuffer *_worldFile = nullptr; // counted; open while the indexes are
  bool _persistenceChecks = false;
  ObjectListCache *_objectListCache = nullptr;
  MapObjectListCache *_mapObjectListCache = nullptr;
  PreloadDataState *_preloadState = nullptr;
  TerrainCache *_terrainCache = nullptr;
  bool _sunCoverDirty = true;
  float _sunCover = 0;
  LandCache *_landCache = nullptr; // owned

  // ---- materials, textures and sky ----
  RefArray<TexMaterial> _terrainMaterials;
  Ref<Texture> _seaTexture, _midDetailTexture;
  Ref<TexMaterial> _seaMaterial, _shoreMaterial, _shoreFoamMaterial, _shoreWetMaterial;
  Ref<TexMaterial> _baseTerrainMaterial;
  bool _enableTerrainSynth = false;
  TerrainSynth *_terrainSynth = nullptr; // owned
  Ref<Texture> _rainTexture, _noiseTexture;
  Ref<TexMaterial> _skyMaterial, _horizonMaterial;
  Color _skyColor{1, 1, 1, 1}, _skyTopColor{1, 1, 1, 1};
  RefArray<TexMaterial> _skyReflectionMaterials;

  // ---- ground clutter ----
  ClutterState *_clutterState = nullptr; // owned
  AutoArray<ClutterInfo> _clutterTypes; // at most MaxClutterTypes
  bool _clutterAlpha = false;
  float _clutterGrid = 0, _clutterDist = 0, _noDetailDist = 0, _fullDetailDist = 0;
  int _minTreesInForestSquare = 0, _minRocksInRockSquare = 0;
  Ref<LODShapeWithShadow> _clutterModel; // the rain drop
  Ref<Object> _clutterObject;             // its GroundClutter

  // ---- sea ----
  float _tideLevel = 0;
  float _seaLevel = 0;
  float _surfaceExtraHeight = 0;
  float _seaOscillationRate = DefaultSeaOscillationRate;
  SurfaceInfo _waterSurface;
  bool _flag = false;
};

// The current landscape; null while none exists.
extern Landscape *GLandscape;

// The heights of vertex (x, z) of a float grid (row length rowLength) at
// detail levels 0, 1 and 2, as Landscape::VertexLevelHeights; no range checks.
void VertexLevelHeights(const float *grid, int rowLength, int x, int z, int first, float out[3]);

// Makes texture (the bank's default texture when null) the texture of the
// material's third stage, marks it a satellite material and hints every stage
// texture for terrain use; nothing for a null material.
void SetMaterialSatelliteTexture(Texture *texture, TexMaterial *material);

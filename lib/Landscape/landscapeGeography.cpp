// The landscape's geography pass: per land square the geography record
// from the terrain and the objects around it, the environment record from
// the objects and the water, Mount locations on the terrain's summits, and
// the distance of every location to the nearest more important one.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/World/world.hpp"

namespace {

// The location type name of the terrain's summits.
constexpr const char *MountTypeName = "Mount";
// Map types of models: trees, forest borders and forest blocks.
constexpr int MapTypeTree = 0, MapTypeSmallTree = 1, MapTypeForestBorder = 5;
constexpr int MapTypeForestTriangle = 6, MapTypeForestSquare = 7;
// A large object weighs at least this much and its geometry starts no
// higher than this above its model's origin.
constexpr float LargeObjectMass = 10.0f;
constexpr float LargeObjectMaxBase = 4.0f;
// The seed of the position noise that orders locations of equal importance.
constexpr int LocationOrderSeed = 0;
// Progress lines of the distance pass every this many locations.
constexpr int DistanceProgressStep = 1000;
// The draw styles with distance lists.
constexpr int DistanceListCount = 4;

bool GeoIsMount(const Location &location) {
  return location._type && stricmp(location._type->GetName().Data() ? location._type->GetName().Data() : "",
                                   MountTypeName) == 0;
}

// Whether the model's class is the word (the same text as the interned word).
bool GeoModelClassIs(const LODShape &model, const RStringB &word) {
  const char *name = model._className.Data();
  return name && std::strcmp(name, word.Data()) == 0;
}

void GeoKeepAlive() {
  GlobalAlive();
  ProgressRefresh();
}

// The model classes the pass tells apart.
enum class GeoClass : uint8_t { Other, Road, Forest, TreeHard, TreeSoft, BushHard, BushSoft, Church, House };

// What the pass reads of a model, taken once per model.
struct GeoModelInfo {
  GeoClass modelClass = GeoClass::Other;
  int mapType = 0;
  bool roadway = false;
  // A model whose objects of the primary type count as large, with its
  // footprint's half side and geometry centre.
  bool large = false;
  float reach = 0;
  Vector3P geometryCentre = VZero;
};

GeoClass GeoClassOf(const LODShape &model) {
  const LandscapeClassWords &words = LandscapeClasses();
  const std::pair<const RStringB *, GeoClass> table[] = {
      {&words.road, GeoClass::Road},         {&words.forest, GeoClass::Forest},
      {&words.treeHard, GeoClass::TreeHard}, {&words.treeSoft, GeoClass::TreeSoft},
      {&words.bushHard, GeoClass::BushHard}, {&words.bushSoft, GeoClass::BushSoft},
      {&words.church, GeoClass::Church},     {&words.house, GeoClass::House}};
  for (const auto &[word, modelClass] : table)
    if (GeoModelClassIs(model, *word)) return modelClass;
  return GeoClass::Other;
}

GeoModelInfo GeoInfoOf(const LODShape &model) {
  GeoModelInfo info;
  info.modelClass = GeoClassOf(model);
  info.mapType = model._mapType;
  info.roadway = model.SpecialIndex(SLRoadway) >= 0;
  if (!(model._mass >= LargeObjectMass)) return info;
  const int geometry = model.FindGeometryLevel();
  if (geometry < 0) return info;
  const ConvexComponents *components = model.GetConvexComponents(geometry);
  if (!components || components->Size() < 1) return info;
  ShapeUsedLock level(&model, geometry);
  if (!level) return info;
  Vector3P box[2];
  level->GetBoundingBox(box, false);
  if (!(model.BoundingCenter().Y() + box[0].Y() <= LargeObjectMaxBase)) return info;
  info.large = true;
  info.reach = std::max(model._minMax[1].X(), model._minMax[1].Z());
  info.geometryCentre = (box[0] + box[1]) * 0.5f;
  return info;
}

// The models' figures for one pass, found through a small table of recent
// models in front of the map.
class GeoModelCache {
public:
  const GeoModelInfo &Of(const LODShape *model) {
    Slot &slot = _recent[(reinterpret_cast<uintptr_t>(model) >> 4) % RecentSlots];
    if (slot.model == model) return *slot.info;
    auto found = _infos.find(model);
    if (found == _infos.end()) found = _infos.emplace(model, GeoInfoOf(*model)).first;
    slot = Slot{model, &found->second};
    return found->second;
  }

private:
  static constexpr size_t RecentSlots = 251;
  struct Slot {
    const LODShape *model = nullptr;
    const GeoModelInfo *info = nullptr;
  };
  std::unordered_map<const LODShape *, GeoModelInfo> _infos;
  Slot _recent[RecentSlots];
};

// What the objects around a square add to its record.
struct GeoObjectTally {
  int trees = 0;
  int count = 0;
  float area = 0;
  int hardCount = 0;
  float hardArea = 0;
};

// Counts a large object whose footprint overlaps the square [x0, x1] x
// [z0, z1].
void GeoCountLargeObject(const Object &object, const GeoModelInfo &info, float x0, float z0, float x1, float z1,
                         GeoObjectTally &tally) {
  if (!info.large || object.GetObjectType() != Object::Primary) return;
  const float r = info.reach;
  const Vector3P centre = object.Transform().FastTransform(info.geometryCentre);
  const float overlapX = std::min(centre.X() + r, x1) - std::max(centre.X() - r, x0);
  const float overlapZ = std::min(centre.Z() + r, z1) - std::max(centre.Z() - r, z0);
  if (!(overlapX > 0 && overlapZ > 0)) return;
  const float overlap = overlapX * overlapZ;
  ++tally.count;
  tally.area += overlap;
  if (object.IsKindOf(ForestPlainClassToken)) return;
  switch (object.GetDestructType()) {
  case Object::DestructNo:
    tally.hardCount += 2;
    tally.hardArea += 4 * overlap;
    break;
  case Object::DestructTree:
  case Object::DestructTent:
    break;
  default:
    tally.hardCount += 1;
    tally.hardArea += overlap;
    break;
  }
}

// The geography record of square (x, z) from the terrain and the objects
// of the squares around it.
SquareGeography GeoComputeSquare(Landscape &land, const float *heights, GeoModelCache &models,
                                 std::vector<float> &block, int x, int z) {
  SquareGeography geography;
  const int cells = 1 << std::max(0, land.GetTerrainRangeLog() - land.GetLandRangeLog());
  const int side = cells + 1, range = land.GetTerrainRange();

  // The square's terrain vertices, both ends included: read straight from
  // the grid, or through GetHeight at the far edges.
  block.resize(size_t(side) * side);
  const int i0 = x * cells, j0 = z * cells;
  if (i0 + cells < range && j0 + cells < range) {
    for (int j = 0; j < side; ++j)
      std::copy_n(heights + size_t(j0 + j) * range + i0, side, block.begin() + ptrdiff_t(j) * side);
  } else {
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) block[size_t(j) * side + i] = land.GetHeightFast(j0 + j, i0 + i);
  }
  const auto [lowest, highest] = std::minmax_element(block.begin(), block.end());
  geography.SetFullWater(WaterDepthClass(*highest));
  geography.SetPartWater(WaterDepthClass(*lowest));

  if (geography.FullWater() == 0) {
    const float g = land.GetInvTerrainGrid();
    float steepest = 0;
    for (int j = 0; j < cells; ++j) {
      const float *row = block.data() + size_t(j) * side, *next = row + side;
      for (int i = 0; i < cells; ++i) {
        const float h00 = row[i], h10 = row[i + 1], h01 = next[i], h11 = next[i + 1];
        const float a = CombinedSlope(std::fabs(h10 - h00) * g, std::fabs(h01 - h00) * g);
        const float b = CombinedSlope(std::fabs(h11 - h01) * g, std::fabs(h11 - h10) * g);
        steepest = std::max(steepest, std::max(a, b));
      }
    }
    geography.SetGradient(GradientClass(steepest));
  }

  const float grid = land.GetLandGrid();
  const int last = land.GetLandRangeMask();
  const float x0 = float(x) * grid, z0 = float(z) * grid;
  const float x1 = float(x + 1) * grid, z1 = float(z + 1) * grid;
  GeoObjectTally tally;
  bool road = false, forest = false, roadway = false, hasObjects = false;
  for (int zz = std::max(z - 1, 0); zz <= std::min(z + 1, last); ++zz)
    for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, last); ++xx) {
      // A world held in memory needs no handles on its lists.
      ObjectListUsed used;
      if (land.IsStreaming()) used = land.UseObjects(xx, zz);
      const ObjectListFull *list = land.IsStreaming() ? used.GetList() : land.GetObjectList(xx, zz);
      const int size = list ? list->Size() : 0;
      const bool own = xx == x && zz == z;
      if (own && size > 0) hasObjects = true;
      for (int i = 0; i < size; ++i) {
        const Object *object = (*list)[i];
        const LODShapeWithShadow *model = object->GetShape();
        if (!model) continue;
        const GeoModelInfo &info = models.Of(model);
        if (own) {
          if (info.roadway) roadway = true;
          if (info.modelClass == GeoClass::Road) {
            road = true;
            continue;
          }
          if (info.mapType == MapTypeTree || info.mapType == MapTypeSmallTree) ++tally.trees;
          if (info.mapType == MapTypeForestBorder) continue;
          if (info.mapType == MapTypeForestTriangle || info.mapType == MapTypeForestSquare) forest = true;
        }
        GeoCountLargeObject(*object, info, x0, z0, x1, z1, tally);
      }
    }
  geography.SetHasObjects(hasObjects);
  geography.SetRoadway(roadway);

  const float area = grid * grid;
  if (tally.area >= area * 0.9f) {
    geography.SetBlocked(true);
    geography.SetCover(0);
  } else {
    int cover = 0;
    if (tally.area >= area * 0.5f || tally.count > 19) cover = 3;
    else if (tally.area >= area * 0.25f || tally.count > 9) cover = 2;
    else if (tally.count >= 1) cover = 1;
    geography.SetCover(cover);
  }
  int hardCover = 0;
  if (tally.hardArea >= area * 0.33333334f || tally.hardCount > 7) hardCover = 3;
  else if (tally.hardArea >= area * 0.16666667f || tally.hardCount > 3) hardCover = 2;
  else if (tally.hardCount > 0) hardCover = 1;
  geography.SetHardCover(hardCover);

  if (road) {
    geography.SetRoad(true);
    geography.SetBlocked(false);
    if (geography.Gradient() > 5) geography.SetGradient(5);
    if (geography.Cover() == 3) geography.SetCover(2);
  }
  if (forest) geography.SetForest(true);
  const int minTrees = land.GetMinTreesInForestSquare();
  if (minTrees > 0 && tally.trees >= minTrees) geography.SetForest(true);
  return geography;
}

} // namespace

// ---- queries ----

SquareGeography Landscape::GetGeography(int x, int z) const {
  ++_geographyReads;
  if (_landRange <= 0) return SquareGeography();
  const int cx = std::clamp(x, 0, _landRangeMask);
  const int cz = std::clamp(z, 0, _landRangeMask);
  SquareGeography geography(_geography(cx, cz));
  if (cx != x || cz != z) geography.bits &= SquareGeography::WaterBits;
  return geography;
}

float Landscape::GetLandSquareCost(int x, int z) const {
  return GetGeography(x, z).Blocked() ? UnusableSquareCost : 1.0f;
}

// ---- the pass ----

bool Landscape::HasMountLocations() const {
  return _mountPeaks.Size() > 0 || _locations.ForEachLocation([](Location &location) { return GeoIsMount(location); });
}

RString Landscape::GeographyWorldName() const {
  RString worldName = MissionSession().GetWorldName();
  if (worldName.GetLength() == 0 && _worldFileName.GetLength() > 0) {
    const std::string_view file = FileNamePart(std::string_view(_worldFileName.Data()));
    worldName = RString(std::string(file.substr(0, ExtensionStart(file))).c_str());
  }
  return worldName;
}

void Landscape::InitGeography() {
  if (HasMountLocations()) return;

  BuildRoadNet();

  const RString worldName = GeographyWorldName();

  if (GAppModeFlag) {
    // The editor keeps no geography for a world the configuration lacks.
    ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
    if (worldName.GetLength() > 0 && !(worlds && worlds->FindEntry(worldName.Data())))
      for (int z = 0; z < _landRange; ++z)
        for (int x = 0; x < _landRange; ++x) SetGeographyAt(x, z, 0);
  } else {
    GeoModelCache models;
    std::vector<float> block;
    for (int z = 0; z < _landRange; ++z) {
      GeoKeepAlive();
      for (int x = 0; x < _landRange; ++x)
        SetGeographyAt(x, z, GeoComputeSquare(*this, _heights.Data(), models, block, x, z).bits);
    }
    if (worldName.GetLength() > 0) ReplaceObjects(worldName);
  }

  GeoKeepAlive();
  InitEnvironment();
  GeoKeepAlive();
  CreateMountLocations();
  LogDeveloperLine("[InitGeography] done");
}

void Landscape::InitGeographyReplacement() {
  if (HasMountLocations() || GAppModeFlag) return;
  const RString worldName = GeographyWorldName();
  if (worldName.GetLength() > 0) ReplaceObjects(worldName);
}

// ---- environment ----

void Landscape::InitEnvironment() {
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) _environment.Set(x, z, 0);

  GeoModelCache models;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      float trees = 0, houses = 0;
      ObjectListUsed list = UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        const LODShapeWithShadow *model = list[i]->GetShape();
        if (!model) continue;
        switch (models.Of(model).modelClass) {
        case GeoClass::Forest: trees += 1; break;
        case GeoClass::TreeHard: trees += 0.5f; break;
        case GeoClass::TreeSoft: trees += 0.33f; break;
        case GeoClass::BushHard: trees += 0.1f; break;
        case GeoClass::BushSoft: trees += 0.03f; break;
        case GeoClass::Church: houses += 1; break;
        case GeoClass::House: houses += 0.5f; break;
        default: break;
        }
      }
      if (trees > 0) SpreadEnvironment(x, z, 1, EnvTrees, trees);
      if (houses > 0) SpreadEnvironment(x, z, 1, EnvHouses, houses);
    }

  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (SquareGeography(_geography(x, z)).PartWater() != 0) SpreadEnvironment(x, z, 2, EnvSea, 1);

  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      SquareEnvironment environment(_environment(x, z));
      const float open = (1 - environment.Get(EnvHouses)) * (1 - environment.Get(EnvTrees)) *
                         (1 - environment.Get(EnvSea));
      environment.Set(EnvMeadow, open);
      _environment.Set(x, z, environment.bits);
    }
}

void Landscape::SpreadEnvironment(int x, int z, int r, EnvType type, float v) {
  for (int dz = -r; dz <= r; ++dz)
    for (int dx = -r; dx <= r; ++dx) {
      const int sx = x + dx, sz = z + dz;
      if (sx < 0 || sx > _landRangeMask || sz < 0 || sz > _landRangeMask) continue;
      float weight = 1;
      if (dx != 0 || dz != 0) weight = std::max(1.0f, 0.25f * float(r * r) / float(dx * dx + dz * dz));
      const float value = v * weight;
      SquareEnvironment environment(_environment(sx, sz));
      if (environment.Get(type) < value) {
        environment.Set(type, value);
        _environment.Set(sx, sz, environment.bits);
      }
    }
}

// ---- Mount locations ----

void Landscape::RemoveMountLocations() {
  RefArray<Location> kept;
  _locations.Walk([](int, int, int) { return true; },
                  [&kept](LocationsItem &item) {
                    for (int i = 0; i < item.Size(); ++i)
                      if (!GeoIsMount(*item[i])) kept.Add(Ref<Location>(item[i]));
                    return false;
                  });
  _locations.Clear();
  for (int i = 0; i < kept.Size(); ++i) _locations.AddLocation(kept[i]);
  _mountPeaks.Clear();
  RebuildLocationDistances();
  DestroyRoadNet();
}

void Landscape::CreateMountLocations() {
  Ref<LocationType> mount = GLocationTypes().New(MountTypeName);
  // Positions apart are ordered against the Mount locations of the tree
  // only when there are none.
  const bool apart = _mountPeaksApart && !HasMountLocations();
  std::vector<Vector3P> summits;
  const int n = _terrainRange;
  const float *heights = _heights.Data();
  for (int z = 1; z < n - 1; ++z) {
    const float *above = heights + size_t(z - 1) * n, *row = above + n, *below = row + n;
    for (int x = 1; x < n - 1; ++x) {
      const float h = row[x];
      if (!(h > 0)) continue;
      if (!(h > above[x - 1] && h > above[x] && h > above[x + 1] && h > row[x - 1])) continue;
      if (!(h >= row[x + 1] && h >= below[x - 1] && h >= below[x] && h >= below[x + 1])) continue;
      const Vector3P position(float(x) * _terrainGrid, h, float(z) * _terrainGrid);
      if (apart) {
        summits.push_back(position);
        continue;
      }
      Ref<Location> location = new Location(mount, position, 0, 0, 0);
      location->_importance = h;
      _locations.AddLocation(location);
    }
  }
  if (!apart) {
    RebuildLocationDistances();
    return;
  }
  KeepMountPeaksApart(summits);
}

void Landscape::KeepMountPeaksApart(const std::vector<Vector3P> &summits) {
  // The order GetMountPeaks gives the same summits filed in the tree, one
  // after another: highest first, equal heights by the item of their cell
  // (a cell already in the tree keeps its index, new cells follow in the
  // order of their first summit), then in the order they were filed. A
  // summit the tree files under no cell is not among the peaks. The other
  // locations and their distances are left as they are.
  struct Summit {
    int x, z;
    uint32_t order; // its place in the scan
    uint32_t item;  // the index its cell's item has or would have
  };
  std::vector<Summit> filed;
  filed.reserve(summits.size());
  for (size_t i = 0; i < summits.size(); ++i) {
    int x, z;
    if (LocationQuadTree::CellOf(summits[i], x, z)) filed.push_back({x, z, uint32_t(i), 0});
  }
  // Grouped by cell, so that the summits of one new cell share its index.
  std::sort(filed.begin(), filed.end(), [](const Summit &a, const Summit &b) {
    return a.x != b.x ? a.x < b.x : a.z != b.z ? a.z < b.z : a.order < b.order;
  });
  const uint32_t firstNewItem = uint32_t(_locations.ItemCount()) + 1;
  for (size_t i = 0; i < filed.size();) {
    const int index = _locations.ItemIndex(filed[i].x, filed[i].z);
    const uint32_t item = index > 0 ? uint32_t(index) : firstNewItem + filed[i].order;
    size_t j = i;
    for (; j < filed.size() && filed[j].x == filed[i].x && filed[j].z == filed[i].z; ++j) filed[j].item = item;
    i = j;
  }
  std::sort(filed.begin(), filed.end(), [&summits](const Summit &a, const Summit &b) {
    const float ha = summits[a.order].Y(), hb = summits[b.order].Y();
    if (ha != hb) return ha > hb;
    return a.item != b.item ? a.item < b.item : a.order < b.order;
  });
  _mountPeaks.Clear();
  _mountPeaks.Realloc(int(filed.size()));
  for (const Summit &summit : filed) _mountPeaks.Add(summits[summit.order]);
}

AutoArray<Vector3P> Landscape::GetMountPeaks() const {
  if (_mountPeaks.Size() > 0) return _mountPeaks;
  AutoArray<Vector3P> peaks;
  _locations.ForEachLocation([&peaks](Location &location) {
    if (GeoIsMount(location)) peaks.Add(location._position);
    return false;
  });
  std::stable_sort(peaks.begin(), peaks.end(), [](const Vector3P &a, const Vector3P &b) { return a.Y() > b.Y(); });
  return peaks;
}

// ---- distances ----

void Landscape::RebuildLocationDistances() {
  AutoArray<Location *> lists[DistanceListCount];
  _locations.Walk([](int, int, int) { return true; },
                  [&lists](LocationsItem &item) {
                    for (int i = 0; i < item.Size(); ++i) {
                      Location *location = item[i];
                      const int style = location->_type ? int(location->_type->GetDrawStyle()) : -1;
                      if (style >= 0 && style < DistanceListCount) lists[style].Add(location);
                    }
                    return false;
                  });

  AutoArray<LocationPoint> points;
  AutoArray<float> distances;
  for (AutoArray<Location *> &list : lists) {
    const int n = list.Size();
    // Most important first; equal importances by the noise of the rounded
    // position, highest first; full ties keep the walk's order.
    struct Keyed {
      Location *location;
      float importance; // not a number: the least important
      float noise;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(n));
    for (Location *location : list)
      keyed.push_back({location, std::isnan(location->_importance) ? -INFINITY : location->_importance,
                       Random3(RoundToInt(location->_position.X()), RoundToInt(location->_position.Z()),
                                         LocationOrderSeed)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
      if (a.importance != b.importance) return a.importance > b.importance;
      return a.noise > b.noise;
    });
    points.Resize(0);
    points.Realloc(n);
    for (const Keyed &k : keyed) points.Add(LocationPoint{k.location->_position.X(), k.location->_position.Z()});
    NearestEarlierDistances(points, distances);
    for (int k = 0; k < n; ++k) {
      if (k % DistanceProgressStep == 0) LogDeveloperLine("[m] Distance calcs: %d / %d", k, n);
      keyed[size_t(k)].location->_nearestMoreImportant = distances[k];
    }
  }
  LogDeveloperLine("[m] RebuildLocationDistances done.");
}

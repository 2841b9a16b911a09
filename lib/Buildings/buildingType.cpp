/*
 * Turns a building model's paths and memory levels into an indexed graph of path points, then
 * answers position queries on that graph for placed objects. InitShape fills the entrances,
 * positions, path points and ladders in a fixed order, because ladders link points that the paths
 * step created and user actions attach to those same points. The helpers at the top convert
 * between points and vertices, with strict variants that return -1 and clamped ones that settle
 * for a nearby index. BuildingType answers in model space; IPaths adds the bone and the object's
 * transform to give world positions. A point index means the same thing in each list, so it can be
 * passed from one query to another.
 */
#include "lib/Buildings/buildingType.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The factory's slots of the building type classes; filled before the main
// function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool BuildingTypesRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Building,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new BuildingType(cls); });
  RegisterTypeConstructor(TypeClassSlot::Church,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ChurchType(cls); });
  RegisterTypeConstructor(TypeClassSlot::Fountain,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new FountainType(cls); });
  // The constant exists so that the lambda runs during static initialisation; the value itself
  // carries no information.
  return true;
}();

// ---- points of a level: a point stands for a vertex through the level's
// point-to-vertex table when it has one, and the other way round.

int LevelPointCount(const Shape &level) {
  // An empty table means that points and vertices coincide, so the vertex count is the point
  // count.
  return level.PointToVertex().Size() > 0 ? level.PointToVertex().Size() : level.NVertex();
}

// The point of a vertex; -1 when the vertex has none.
int PointOfVertex(const Shape &level, int vertex) {
  if (vertex < 0) return -1;
  const AutoArray<int16_t> &table = level.VertexToPoint();
  if (table.Size() == 0) return vertex;
  // A vertex past the end of the table and a negative entry both mean that the vertex has no
  // point.
  return vertex < table.Size() && table[vertex] >= 0 ? table[vertex] : -1;
}

// The vertex of a point; -1 when the point stands for no vertex.
int VertexOfPoint(const Shape &level, int point) {
  const AutoArray<int16_t> &table = level.PointToVertex();
  int vertex = point;
  // Without a table the point passes through unchanged, even when negative or too large; the range
  // test on the return line catches that case.
  if (table.Size() > 0) vertex = point >= 0 && point < table.Size() ? table[point] : -1;
  return vertex >= 0 && vertex < level.NVertex() ? vertex : -1;
}

// The vertex of a point, the index clamped to the points and the vertex to
// the vertices; -1 for a level without vertices.
int ClampedPointVertex(const Shape &level, int point) {
  const int points = LevelPointCount(level);
  if (points <= 0 || level.NVertex() <= 0) return -1;
  // With 10 points, index 12 becomes 9 and index -3 becomes 0, so a bad index yields the position
  // of an existing point. Callers that must detect a bad index use VertexOfPoint.
  point = std::clamp(point, 0, points - 1);
  const int vertex = level.PointToVertex().Size() > 0 ? int(level.PointToVertex()[point]) : point;
  // A negative table entry ends up as vertex 0 here, where VertexOfPoint would return -1.
  return std::clamp(vertex, 0, level.NVertex() - 1);
}

// A vertex for which the level holds no position gives the model origin, which the caller can't
// tell from a real point at the origin.
Vector3P ClampedPointPosition(const Shape &level, int point) {
  const int vertex = ClampedPointVertex(level, point);
  return level.HasPos(vertex) ? level.Pos(vertex) : Vector3P(0, 0, 0);
}

// The point of the first vertex of a named selection; -1 when there is none.
int NamedPoint(const LODShape *model, int level, const Shape &shape, const char *name) {
  return PointOfVertex(shape, model->PointIndex(level, name));
}

// The nearest of the path points to a model position; ties keep the lower
// index.
int NearestPathPoint(const Shape &paths, int count, const Vector3P &position, Vector3P &found) {
  // The position in found is written only when a point wins, so with a count of zero the result is
  // -1 and the caller's vector is left as it was.
  int best = -1;
  float bestDistance2 = 0;
  for (int i = 0; i < count; ++i) {
    Vector3P point = ClampedPointPosition(paths, i);
    const float distance2 = point.Distance2(position);
    if (best < 0 || distance2 < bestDistance2) {
      best = i;
      bestDistance2 = distance2;
      found = point;
    }
  }
  return best;
}

// Neighbouring faces share edges, and in a two-corner face the previous and next corner are the
// same. Without the search, such a neighbour would be listed several times and its edge tested
// again in each query.
void AddNeighbourOnce(BuildingPathPoint &point, int neighbour) {
  for (int i = 0; i < point.neighbours.Size(); ++i)
    if (point.neighbours[i] == neighbour) return;
  point.neighbours.Add(neighbour);
}

// An entry counts only when it is a class holding at least one nested class; a class with nothing
// but plain values gives false.
bool HasClassEntry(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls->FindEntry(name);
  if (!entry || !entry->IsClass()) return false;
  for (int i = 0; i < entry->GetEntryCount(); ++i)
    if (ParamEntryPtr item = entry->GetEntry(i); item && item->IsClass()) return true;
  return false;
}

// The two selection names of a "ladders" item; false for an item that is
// not an array of at least two texts.
bool LadderNames(const IParamArrayValue &item, RString &bottom, RString &top) {
  // The order in the config is bottom first, then top. Neither output is touched unless both texts
  // are present.
  if (!item.IsArrayValue() || item.GetItemCount() < 2) return false;
  const IParamArrayValue *first = item[0];
  const IParamArrayValue *second = item[1];
  if (!first || !second || !first->IsTextValue() || !second->IsTextValue()) return false;
  bottom = first->GetValueRaw().Data();
  top = second->GetValueRaw().Data();
  return true;
}

} // namespace

// ---- the type -------------------------------------------------------------------------

BuildingType::BuildingType(const ParamEntryPtr &cls) : EntityAIType(cls) {}

BuildingType::~BuildingType() = default;

// The base class loads first, since the animation setting adjusted below is inherited from it. The
// hit point list is emptied before it is filled, so a second load doesn't append to the first.
void BuildingType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityAIType::Load(cls, shapeName);
  _coefInside = MemberFloat(cls, "coefInside");
  _coefInsideHeur = MemberFloat(cls, "coefInsideHeur");
  // An animated building moves its paths with its bones.
  if (_animated != 0) _animated = 2;
  _hasLights = HasClassEntry(cls, "MarkerLights") || HasClassEntry(cls, "Reflectors");
  _replaceDamaged = MemberText(cls, "replaceDamaged");
  _replaceDamagedLimit = MemberFloat(cls, "replaceDamagedLimit");
  _replaceDamagedHitpoints.Clear();
  ParamEntryPtr hitpoints = cls >> "replaceDamagedHitpoints";
  if (hitpoints && !hitpoints->IsError() && hitpoints->IsArray())
    for (int i = 0; i < hitpoints->GetSize(); ++i) _replaceDamagedHitpoints.Add((*hitpoints)[i].GetValueRaw().Data());
}

// A positive size of its own always wins, and a type without lights keeps its value whatever the
// record says. Otherwise the second component decides: 4 or 301 gives 1, while 5, 100 and 300 give
// the type's own value.
float BuildingType::GetFeatureSize(const Vector3P &record) const {
  if (_featureSize > 0 || !_hasLights) return _featureSize;
  if (record[1] > 300 || record[1] < 5) return 1;
  return _featureSize;
}

// The lists are cleared before the model is tested, so a type without a model ends up with empty
// lists rather than those of an earlier shape.
void BuildingType::InitShape() {
  EntityAIType::InitShape();
  _entrances.Clear();
  _positions.Clear();
  _pathPoints.Clear();
  _ladders.Clear();
  LODShape *model = ModelInUse();
  if (!model) return;
  const int pathsLevel = model->SpecialIndex(SLPaths);
  const int memoryLevel = model->FindMemoryLevel();
  // The lock is held until the function returns, because the paths pointer refers to the locked
  // level and is still used by the ladder and user action steps.
  std::optional<ShapeUsedLock> pathsLock;
  if (pathsLevel >= 0) pathsLock.emplace(model, pathsLevel);
  const Shape *paths = pathsLock ? pathsLock->GetShape() : nullptr;
  if (paths) InitPaths(model, pathsLevel, *paths);
  if (memoryLevel >= 0) {
    ShapeUsedLock memoryLock(model, memoryLevel);
    if (memoryLock) InitLadders(model, memoryLevel, *memoryLock.GetShape(), paths);
  }
  // This runs after the ladders, so a user action on a point that also ends a ladder replaces the
  // ladder action there. The begin pass comes before the end pass, so a point in both kinds of
  // selection keeps the end action.
  if (paths) {
    InitUserActions(model, pathsLevel, *paths, "ActionBegin%d", true);
    InitUserActions(model, pathsLevel, *paths, "ActionEnd%d", false);
  }
  // The lists are complete from here on, so their spare capacity is given back. Anything that adds
  // entries belongs above this line.
  _ladders.Realloc(_ladders.Size());
  _entrances.Realloc(_entrances.Size());
  _positions.Realloc(_positions.Size());
  _pathPoints.Realloc(_pathPoints.Size());
  for (BuildingPathPoint &point : _pathPoints) point.neighbours.Realloc(point.neighbours.Size());
  InitHouseNumbers(model);
}

// Collects the numbered entrances and positions, then builds the neighbour lists from the faces.
// Numbering starts at 1 and stops at the first name without a point: with In1, In2 and In4 in the
// model, only the first two are entrances.
void BuildingType::InitPaths(LODShape *model, int pathsLevel, const Shape &paths) {
  char name[32];
  for (int n = 1;; ++n) {
    snprintf(name, sizeof(name), "In%d", n);
    const int point = NamedPoint(model, pathsLevel, paths, name);
    if (point < 0) break;
    _entrances.Add(point);
  }
  for (int n = 1;; ++n) {
    snprintf(name, sizeof(name), "Pos%d", n);
    const int point = NamedPoint(model, pathsLevel, paths, name);
    if (point < 0) break;
    _positions.Add(point);
  }
  // Each face adds its edges in both directions.
  const FaceData &faces = paths.Faces();
  // The offset is a place in the face data rather than a running face number, so it has to advance
  // through Next.
  for (int offset = faces.Begin(); offset < faces.End(); offset = faces.Next(offset)) {
    FaceView face = faces[offset];
    const int n = face.N();
    if (n < 2) continue;
    // The corners form a closed ring. In a face with corners 0, 1, 2, 3, corner 0 gets neighbours
    // 3 and 1, and corner 3 gets 2 and 0.
    for (int i = 0; i < n; ++i) {
      const int point = PointOfVertex(paths, face.GetVertex(i));
      const int previous = PointOfVertex(paths, face.GetVertex(i > 0 ? i - 1 : n - 1));
      const int next = PointOfVertex(paths, face.GetVertex(i + 1 < n ? i + 1 : 0));
      if (point < 0) continue;
      // The list reaches up to the highest point used by a face. If faces use only points 0, 1 and
      // 5, it has six entries, and 2 to 4 stay without neighbours.
      if (point >= _pathPoints.Size()) _pathPoints.Resize(point + 1);
      if (previous >= 0) AddNeighbourOnce(_pathPoints[point], previous);
      if (next >= 0) AddNeighbourOnce(_pathPoints[point], next);
    }
  }
}

// Each usable config item becomes a ladder, and its two ends are joined in the path graph when
// path points lie close enough. Must run after InitPaths, as it only links points that already
// exist.
void BuildingType::InitLadders(LODShape *model, int memoryLevel, const Shape &memory, const Shape *paths) {
  ParamEntryPtr ladders = HasParamEntry() ? _par->FindEntry("ladders") : ParamEntryPtr();
  if (!ladders || !ladders->IsArray()) return;
  for (int i = 0; i < ladders->GetSize(); ++i) {
    RString bottomName, topName;
    // An item that is not two names has nothing to read.
    if (!LadderNames((*ladders)[i], bottomName, topName)) continue;
    const int top = NamedPoint(model, memoryLevel, memory, topName.Data());
    if (top < 0) {
      LogReportLine("Error: selection %s missing in memory LOD of model %s", topName.Data(), model->GetName());
      continue;
    }
    const int bottom = NamedPoint(model, memoryLevel, memory, bottomName.Data());
    if (bottom < 0) {
      LogReportLine("Error: selection %s missing in memory LOD of model %s", bottomName.Data(), model->GetName());
      continue;
    }
    // The ladder number is the index in this list, not in the config. If the second of three items
    // is skipped, the third becomes ladder 1. The ladder stays listed even when the steps below
    // don't connect it to the paths.
    const int ladder = _ladders.Add(BuildingLadder{top, bottom});
    if (!paths) continue;
    const Vector3P topPosition = ClampedPointPosition(memory, top);
    const Vector3P bottomPosition = ClampedPointPosition(memory, bottom);
    Vector3P topPoint, bottomPoint;
    const int topIndex = NearestPathPoint(*paths, _pathPoints.Size(), topPosition, topPoint);
    const int bottomIndex = NearestPathPoint(*paths, _pathPoints.Size(), bottomPosition, bottomPoint);
    if (topIndex < 0 || bottomIndex < 0) continue;
    // The limit is one metre, squared, and both ends must meet it. An end 0.5 away gives 0.25 and
    // passes; one 1.2 away gives 1.44, and the ladder gets neither edge nor actions.
    if (topPoint.Distance2(topPosition) > 1 || bottomPoint.Distance2(bottomPosition) > 1) continue;
    _pathPoints[topIndex].neighbours.Add(bottomIndex);
    _pathPoints[bottomIndex].neighbours.Add(topIndex);
    // A point holds a single action, so a later ladder ending at the same point replaces this one,
    // while the edges of both remain.
    _pathPoints[topIndex].action = new PathActionLadderTop(ladder);
    _pathPoints[bottomIndex].action = new PathActionLadderBottom(ladder);
  }
}

// Walks the numbered selections until one is missing and puts an action on each path point they
// cover. The config entry with the same name as the selection supplies the text; without one, the
// action is still created.
void BuildingType::InitUserActions(LODShape *model, int pathsLevel, const Shape &paths, const char *format,
                                   bool begin) {
  char name[128];
  for (int n = 1;; ++n) {
    snprintf(name, sizeof(name), format, n);
    const int selection = model->FindNamedSel(pathsLevel, name);
    if (selection < 0) break;
    RString text;
    if (ParamEntryPtr entry = HasParamEntry() ? _par->FindEntry(name) : ParamEntryPtr(); entry && !entry->IsClass())
      text = entry->GetValue();
    const NamedSelection &points = paths.NamedSel(selection);
    points.MarkUsed(model, pathsLevel);
    Ref<PathAction> action;
    // One action object is made per selection and shared by all its points, so a change to it
    // would show at each of them.
    if (begin) action = new PathUserActionBegin(text);
    else action = new PathUserActionEnd(text);
    for (int i = 0; i < points.Vertices().Size(); ++i) {
      // A point that no face of the paths level uses has no path point.
      const int point = PointOfVertex(paths, points.Vertices()[i]);
      if (point < 0 || point >= _pathPoints.Size()) continue;
      _pathPoints[point].action = action;
    }
  }
}

void BuildingType::InitHouseNumbers(LODShape *model) {
  if (HasParamEntry()) {
    if (ParamEntryPtr numbers = _par->FindEntry("HouseNumbers")) {
      ParamEntryPtr fontPlate = Pars() >> "fontPlate";
      FontID font = GetFontID(fontPlate && !fontPlate->IsError() ? fontPlate->GetValue().Data() : "");
      _houseNumbers = new PlateBuffer(model, *numbers, font);
      return;
    }
  }
  // The level functions test this pointer to decide whether a plate buffer is in use, so one left
  // from an earlier shape has to go before the per-level list takes over.
  _houseNumbers.Free();
  _levelPlates.Clear();
  _levelPlates.Resize(model->NLevels());
}

void BuildingType::InitShapeLevel(int level) {
  EntityAIType::InitShapeLevel(level);
  if (_houseNumbers) _houseNumbers->InitLevel(ModelInUse(), level);
}

void BuildingType::DeinitShapeLevel(int level) {
  EntityAIType::DeinitShapeLevel(level);
  if (_houseNumbers) _houseNumbers->DeinitLevel(level);
  // The list is sized only when there is no plate buffer, so the level may lie outside it.
  if (level >= 0 && level < _levelPlates.Size()) _levelPlates[level].Clear();
}

// ---- path points in model space ---------------------------------------------------------

namespace {
// The model the type's path data was built for.
LODShape *PathsModel(const BuildingType &type) {
  LODShape *model = type.GetShape();
  return model ? model : type.GetShapeWithHandler();
}
} // namespace

// The position is at rest, before any bone moves it, and the index is clamped. Without a paths
// level the result is the origin.
Vector3P BuildingType::GetPathPointPos(int index) const {
  LODShape *model = PathsModel(*this);
  const int level = model ? model->SpecialIndex(SLPaths) : -1;
  if (level < 0) return Vector3P(0, 0, 0);
  ShapeUsedLock lock(model, level);
  return lock ? ClampedPointPosition(*lock.GetShape(), index) : Vector3P(0, 0, 0);
}

int BuildingType::GetPathPointBone(int index) const {
  LODShape *model = PathsModel(*this);
  const int level = model ? model->SpecialIndex(SLPaths) : -1;
  if (level < 0) return -1;
  ShapeUsedLock lock(model, level);
  if (!lock) return -1;
  const Shape &paths = *lock.GetShape();
  const int vertex = ClampedPointVertex(paths, index);
  // The reference table may be shorter than the vertex list, so its size is checked as well.
  if (vertex < 0 || vertex >= paths.BoneRefs().Size()) return -1;
  const VertexBoneRef &ref = paths.BoneRefs()[vertex];
  // Only the first bone of the vertex is used; index 255 is treated as no bone.
  return ref.count > 0 && ref.bones[0].index != 255 ? ref.bones[0].index : -1;
}

// Unlike the position query, this doesn't clamp, so it tells a real point from an index that would
// merely be moved to one.
bool BuildingType::PathPointHasVertex(int index) const {
  LODShape *model = PathsModel(*this);
  const int level = model ? model->SpecialIndex(SLPaths) : -1;
  if (level < 0) return false;
  ShapeUsedLock lock(model, level);
  return lock && VertexOfPoint(*lock.GetShape(), index) >= 0;
}

int BuildingType::FindNearestPathPoint(const Vector3P &modelPosition, Vector3P &pointPosition) const {
  LODShape *model = PathsModel(*this);
  const int level = model ? model->SpecialIndex(SLPaths) : -1;
  // Each return of -1 leaves pointPosition unchanged, so callers must test the index first.
  if (level < 0 || _pathPoints.Size() == 0) return -1;
  ShapeUsedLock lock(model, level);
  if (!lock) return -1;
  return NearestPathPoint(*lock.GetShape(), _pathPoints.Size(), modelPosition, pointPosition);
}

// The base load comes first and handles everything a fountain shares with other buildings.
void FountainType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  BuildingType::Load(cls, shapeName);
  _sound = MemberText(cls, "sound");
}

// ---- the entity's path queries ----------------------------------------------------------

IPaths::IPaths(int positionCount) {
  // A negative count is raised to zero, giving an object without marks.
  _positionMarks.Resize(std::max(positionCount, 0));
  for (int &mark : _positionMarks) mark = 0;
}

int IPaths::GetEntranceCount() const { return GetType() ? GetType()->GetEntrances().Size() : 0; }

int IPaths::GetPointCount() const { return GetType() ? GetType()->GetPathPoints().Size() : 0; }

int IPaths::GetPositionCount() const { return GetType() ? GetType()->GetPositions().Size() : 0; }

int IPaths::GetEntrance(int index) const {
  // With no type the count is 0, so this test also covers that case and the type is not
  // dereferenced below.
  if (index < 0 || index >= GetEntranceCount()) return -1;
  return GetType()->GetEntrances()[index];
}

int IPaths::GetPointIndex(int index) const {
  // The index is that of a position, while the result is a path point index, which is what
  // GetPosition expects.
  if (index < 0 || index >= GetPositionCount()) return -1;
  return GetType()->GetPositions()[index];
}

// Gives the world position of a path point, or the model position when there is no object to place
// it.
Vector3P IPaths::GetPosition(int pointIndex) const {
  const BuildingType *type = GetType();
  const Entity *entity = GetObject();
  Vector3P model = type ? type->GetPathPointPos(pointIndex) : Vector3P(0, 0, 0);
  if (!entity) return model;
  // The point moves with the bone of its vertex, then with the frame.
  if (const int bone = type ? type->GetPathPointBone(pointIndex) : -1; bone >= 0)
    if (const LODShape *shape = entity->GetShape())
      model = entity->AnimationMatrix(shape->SpecialIndex(SLPaths), bone).FastTransform(model);
  return entity->GetTransform().FastTransform(model);
}

int IPaths::FindNearestOf(const AutoArray<int> &points, const Vector3P &position, Vector3P &found) const {
  const BuildingType *type = GetType();
  const Entity *object = GetObject();
  found = Vector3P(0, 0, 0);
  if (!type || points.Size() == 0) return -1;
  // The position is brought into model space once, which saves transforming each candidate into
  // the world.
  const Vector3P local = object ? object->GetInvTransform().FastTransform(position) : position;
  int best = -1;
  float bestDistance2 = 0;
  for (int i = 0; i < points.Size(); ++i) {
    const float distance2 = type->GetPathPointPos(points[i]).Distance2(local);
    if (best < 0 || distance2 < bestDistance2) {
      best = points[i];
      bestDistance2 = distance2;
    }
  }
  // The candidates were compared at rest, but the position handed back includes the bone and the
  // object's transform.
  found = GetPosition(best);
  return best;
}

int IPaths::FindNearestEntrance(const Vector3P &position, Vector3P &found) const {
  // The search takes its list by reference, so an object without a type needs an empty list that
  // outlives the expression.
  static const AutoArray<int> none;
  return FindNearestOf(GetType() ? GetType()->GetEntrances() : none, position, found);
}

int IPaths::FindNearestPosition(const Vector3P &position, Vector3P &found) const {
  static const AutoArray<int> none;
  return FindNearestOf(GetType() ? GetType()->GetPositions() : none, position, found);
}

// Finds the nearest edge of the graph and returns whichever of its ends is closer. The limit
// applies to the edge, so the returned point may lie beyond it. Take an edge from 0 to 10 and a
// position beside 7 at distance 1, with a limit2 of 4: the edge passes with 1, and the end at 10
// is returned although its squared distance is 10.
int IPaths::FindNearestPoint(const Vector3P &position, Vector3P &found, float limit2) const {
  const BuildingType *type = GetType();
  if (!type) return -1;
  const AutoArray<BuildingPathPoint> &points = type->GetPathPoints();
  int bestA = -1, bestB = -1;
  Vector3P bestPositionA, bestPositionB;
  for (int i = 0; i < points.Size(); ++i) {
    // Entries that no face uses have no edges to test, and a point without a vertex would only
    // yield a clamped position.
    if (points[i].neighbours.Size() == 0 || !type->PathPointHasVertex(i)) continue;
    const Vector3P a = GetPosition(i);
    for (int w : points[i].neighbours) {
      const Vector3P b = GetPosition(w);
      const Vector3P edge = b - a;
      const float length2 = edge.SquareSize();
      // The fraction along the edge is held between 0 and 1 so that the nearest spot stays on the
      // edge. An edge of zero length uses its start, which avoids dividing by zero.
      const float t = length2 > 0 ? std::clamp(edge.DotProduct(position - a) / length2, 0.0f, 1.0f) : 0.0f;
      const Vector3P nearest = a + edge * t;
      const float distance2 = nearest.Distance2(position);
      if (distance2 < limit2) {
        // The limit shrinks to the best distance so far, so later edges must be strictly closer,
        // and among equals the first one found stays.
        limit2 = distance2;
        bestA = i;
        bestB = w;
        bestPositionA = a;
        bestPositionB = b;
      }
    }
  }
  // No edge lay within the limit; found is left unchanged.
  if (bestA < 0) return -1;
  if (bestPositionB.Distance2(position) < bestPositionA.Distance2(position)) {
    found = bestPositionB;
    return bestB;
  }
  found = bestPositionA;
  return bestA;
}

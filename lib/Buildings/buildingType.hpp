#pragma once
// Building types and the paths their models carry: entrance points and
// building positions of the paths level, the path graph soldiers walk along
// inside a building, ladders between two memory points, user actions that
// begin or end at path points, and the house-number plates. Entities of the
// types answer the path queries through IPaths.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Entities/vehicleTypes.hpp"

class Entity;
class Shape;

// What a walker does on reaching a path point.
class PathAction : public RefCount {
public:
  enum Kind { LadderTop = 0, LadderBottom = 1, UserActionBegin = 2, UserActionEnd = 3 };
  virtual Kind GetKind() const = 0;
  // The ladder the action climbs; -1 for other actions.
  virtual int GetLadderIndex() const { return -1; }
  // The text of a user action; empty for other actions.
  virtual RString GetUserActionName() const { return RString(); }
};

class PathActionLadderTop : public PathAction {
public:
  explicit PathActionLadderTop(int ladder) : _ladder(ladder) {}
  Kind GetKind() const override { return LadderTop; }
  int GetLadderIndex() const override { return _ladder; }

private:
  int _ladder;
};

class PathActionLadderBottom : public PathAction {
public:
  explicit PathActionLadderBottom(int ladder) : _ladder(ladder) {}
  Kind GetKind() const override { return LadderBottom; }
  int GetLadderIndex() const override { return _ladder; }

private:
  int _ladder;
};

class PathUserActionBegin : public PathAction {
public:
  explicit PathUserActionBegin(const RString &name) : _name(name) {}
  Kind GetKind() const override { return UserActionBegin; }
  RString GetUserActionName() const override { return _name; }

private:
  RString _name;
};

class PathUserActionEnd : public PathAction {
public:
  explicit PathUserActionEnd(const RString &name) : _name(name) {}
  Kind GetKind() const override { return UserActionEnd; }
  RString GetUserActionName() const override { return _name; }

private:
  RString _name;
};

// A point of the path graph: the points joined to it (each once, except
// ladder links) and what to do there (null for a plain point).
struct BuildingPathPoint {
  AutoArray<int> neighbours;
  Ref<PathAction> action;
};

// Both ends of a ladder as point indices of the memory level.
struct BuildingLadder {
  int top = -1;
  int bottom = -1;
};

class BuildingType : public EntityAIType {
public:
  explicit BuildingType(const ParamEntryPtr &cls);
  ~BuildingType() override;

  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The AI type's model data, then the paths, ladders, user actions and
  // house numbers of the model.
  void InitShape() override;
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;

  // "featureSize" when it is positive or the type has no lights; else 1
  // when the record's second value is above 300 or below 5.
  float GetFeatureSize(const Vector3P &record) const override;
  bool NeedsSimulationFirst() const override { return IsSupplier() || _hasLights; }
  bool NeedsSimulationSecond() const override { return false; }
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The nearest path point to a model position and its model position; -1
  // (the output untouched) when there are no path points. Ties keep the
  // lower index.
  int FindNearestPathPoint(const Vector3P &modelPosition, Vector3P &pointPosition) const;
  // The model position of a path point: the index clamped to the paths
  // level's points, mapped to its vertex and clamped to the vertices; the
  // origin without a paths level or vertices.
  Vector3P GetPathPointPos(int index) const;
  // The sub-skeleton bone that moves a path point's vertex (its first bone
  // reference, the index clamped as above); -1 when none does.
  int GetPathPointBone(int index) const;
  // Whether a path point stands for a vertex of the paths level.
  bool PathPointHasVertex(int index) const;

  const AutoArray<int> &GetEntrances() const { return _entrances; }
  const AutoArray<int> &GetPositions() const { return _positions; }
  const AutoArray<BuildingPathPoint> &GetPathPoints() const { return _pathPoints; }
  const AutoArray<BuildingLadder> &GetLadders() const { return _ladders; }
  float GetCoefInside() const { return _coefInside; }
  float GetCoefInsideHeur() const { return _coefInsideHeur; }
  // The house-number plates; null when the class has no "HouseNumbers".
  PlateBuffer *GetHouseNumbers() const { return _houseNumbers; }
  // One plate list per level of the model when the type has no house
  // numbers.
  const AutoArray<AutoArray<PlateInfo>> &GetLevelPlates() const { return _levelPlates; }
  const RString &GetReplaceDamaged() const { return _replaceDamaged; }
  float GetReplaceDamagedLimit() const { return _replaceDamagedLimit; }
  const AutoArray<RString> &GetReplaceDamagedHitpoints() const { return _replaceDamagedHitpoints; }
  bool HasLights() const { return _hasLights; }

protected:
  void InitPaths(LODShape *model, int pathsLevel, const Shape &paths);
  void InitLadders(LODShape *model, int memoryLevel, const Shape &memory, const Shape *paths);
  void InitUserActions(LODShape *model, int pathsLevel, const Shape &paths, const char *format, bool begin);
  void InitHouseNumbers(LODShape *model);

  AutoArray<int> _entrances;
  AutoArray<int> _positions;
  AutoArray<BuildingPathPoint> _pathPoints;
  AutoArray<BuildingLadder> _ladders;
  float _coefInside = 0;
  float _coefInsideHeur = 0;
  Ref<PlateBuffer> _houseNumbers;
  AutoArray<AutoArray<PlateInfo>> _levelPlates;
  RString _replaceDamaged;
  float _replaceDamagedLimit = 0;
  AutoArray<RString> _replaceDamagedHitpoints;
  bool _hasLights = false;
};

// A building whose entity is always stepped: it sounds.
class FountainType : public BuildingType {
public:
  using BuildingType::BuildingType;
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool NeedsSimulationFirst() const override { return true; }
  bool NeedsSimulationSecond() const override { return true; }
  size_t GetMemorySize() const override { return sizeof(*this); }
  const RString &GetSound() const { return _sound; }

private:
  RString _sound;
};

// A building whose entity is always stepped: it rings its bells.
class ChurchType : public BuildingType {
public:
  using BuildingType::BuildingType;
  bool NeedsSimulationFirst() const override { return true; }
  bool NeedsSimulationSecond() const override { return true; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};

// The path queries of a building entity: points in world space through the
// object's frame, searches over the type's entrances, positions and graph.
class IPaths {
public:
  // One zero mark per building position of the type.
  explicit IPaths(int positionCount);
  virtual ~IPaths() = default;
  virtual const BuildingType *GetType() const = 0;
  // The building entity.
  virtual const Entity *GetObject() const = 0;

  int GetEntranceCount() const;
  int GetPositionCount() const;
  // The type's path points (0 without a type).
  int GetPointCount() const;
  // The exits are the entrances: their count and the path point of exit i
  // (-1 outside the list).
  int GetExitCount() const { return GetEntranceCount(); }
  int GetExitPoint(int exit) const { return GetEntrance(exit); }
  // How many units occupy the exit now; a building that keeps no count
  // answers 0.
  virtual int GetExitOccupation(int exit) const { return 0; }
  // The path point of an entrance or a building position; -1 outside the
  // list.
  int GetEntrance(int index) const;
  int GetPointIndex(int index) const;
  // The world position of a path point. An object class that takes this
  // interface brings both GetPosition forms into its scope.
  Vector3P GetPosition(int pointIndex) const;
  // The nearest entrance (or building position) to a world position,
  // compared in model space, and its world position; -1 and the zero
  // vector when there are none.
  int FindNearestEntrance(const Vector3P &position, Vector3P &found) const;
  int FindNearestPosition(const Vector3P &position, Vector3P &found) const;
  // The path point where a walker at the world position joins the graph:
  // the nearer end of the nearest edge closer than the squared limit, with
  // its world position; -1 when no edge is that close.
  int FindNearestPoint(const Vector3P &position, Vector3P &found, float limit2) const;

  // Marks of the users of the building positions; the building never
  // reads them.
  AutoArray<int> &PositionMarks() { return _positionMarks; }
  const AutoArray<int> &PositionMarks() const { return _positionMarks; }

private:
  int FindNearestOf(const AutoArray<int> &points, const Vector3P &position, Vector3P &found) const;
  AutoArray<int> _positionMarks;
};

#pragma once
// The road types the world's road pieces share: the road model, its
// destruction animation (when the model may be destroyed) and whether it
// may; kept in one bank searched by model name.
#include <cstdint>

#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class LODShapeWithShadow;
class ObjectDestroyAnim;

class RoadType : public RefCount {
public:
  // Loads the model through the shape bank. A model whose geometry level
  // has faces and whose short name has a "destruction" class in
  // CfgNonAIVehicles is destructible; any other model becomes a surface
  // road: every face of every level gets the road face flag.
  RoadType(const char *modelName, uint32_t loadFlags);
  ~RoadType() override;
  RoadType(const RoadType &) = delete;
  RoadType &operator=(const RoadType &) = delete;

  // The face flag of road surfaces.
  static constexpr uint32_t RoadFaceFlag = 256;

  LODShapeWithShadow *GetShape() const { return _shape; }
  const char *GetName() const;
  ObjectDestroyAnim *GetDestroyAnim() const { return _destroyAnim; }
  bool IsDestructible() const { return _destructible; }

private:
  Ref<LODShapeWithShadow> _shape;
  Ref<ObjectDestroyAnim> _destroyAnim;
  bool _destructible = false;
};

class RoadTypeBank {
public:
  // The type of the model name (without case); a new one goes into the
  // first empty entry, else at the end.
  RoadType *Get(const char *modelName, uint32_t loadFlags);
  // Drops every type (the models they hold go back to the shape bank).
  void Clear() { _types.Clear(); }
  // Entries in use.
  int NTypes() const;

private:
  RefArray<RoadType> _types;
};

// The one bank; built on first use and never destroyed.
RoadTypeBank &RoadTypes();

// Empties and frees the bank (the converter's per-job trim calls it).
void ClearRoadTypeBank();

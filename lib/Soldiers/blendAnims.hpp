#pragma once
// Bone weight lists: the bones one animation layer may move, each with
// the weight it moves it by. A moves class's "BlendAnims" class names such
// lists; each is loaded once per moves type and shared by the moves that
// name it.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/links.hpp"

class MotionType;

// A bone of a weight list; bone -1 for a name the skeleton does not know.
struct BlendAnimInfo {
  int32_t bone = -1;
  float weight = 0;
};

class BlendAnimSelections : public AutoArray<BlendAnimInfo> {
public:
  virtual ~BlendAnimSelections() = default;
  // Adds the other list times factor: a bone both hold adds to this list's
  // weight, a bone this list lacks is appended at its end (not merged into
  // order). The walk runs over this list as it grows.
  void AddWeighted(const BlendAnimSelections &other, float factor);
};

// One array of "BlendAnims" read against the moves type's skeleton: pairs
// of bone name and weight, sorted by bone index (unknown bones, -1 with
// weight 0, first).
class BlendAnimType : public RemoveLinks {
public:
  BlendAnimType(MotionType *type, const ParamEntryPtr &entry);
  ~BlendAnimType() override;

  const BlendAnimSelections &GetWeights() const { return _weights; }
  MotionType *GetType() const { return _type; }
  const ParamEntryPtr &GetClass() const { return _class; }

private:
  BlendAnimSelections _weights;
  MotionType *_type;
  ParamEntryPtr _class;
};

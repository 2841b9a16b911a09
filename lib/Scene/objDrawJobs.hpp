#pragma once
// The draw jobs of the object passes. Every single draw of an object (at
// one level, or at the two levels of a level blend), of a shadow volume, or
// of a run of instanced entries is one small micro job: it captures what
// the draw needs, keeps the model levels it draws locked from construction
// to destruction (so streamed geometry stays in memory until the draw is
// recorded) and records its draw calls into the engine's immediate command
// buffer (index -1). The passes build each job on the main thread, run it
// at once with (null, -1) and destroy it.
//
// The template argument tells the two ways a pass makes a job: <0> on the
// heap (for objects that may be drawn from a job), <1> in place. Both forms
// behave the same.
#include <cstdint>

#include "El/Multicore/jobs.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/engine.hpp"

class LODShape;
class Object;
class Shape;
class ShapeRef;
class SortObject;

// The shared part: the command buffer and the locks on the two levels. A
// level outside the model takes no lock and prepares no vertex buffer.
class ObjDrawBase : public IMicroJob {
public:
  ObjDrawBase(LODShape *model, int srcLevel, int dstLevel);
  ~ObjDrawBase() override;
  ObjDrawBase(const ObjDrawBase &) = delete;
  ObjDrawBase &operator=(const ObjDrawBase &) = delete;

  int32_t CBIndex() const { return _cbIndex; }
  // Whether the job holds a lock on the source and the target level.
  bool HoldsSource() const { return _srcShape.NotNull(); }
  bool HoldsTarget() const { return _dstShape.NotNull(); }

protected:
  // Opens the job's command buffer and returns its context.
  int32_t StartContext(int32_t threadIndex);
  void StopContext();

  int32_t _cbIndex = -1;
  Ref<ShapeRef> _srcShape, _dstShape;
  int32_t _context = 0;
};

// One object drawn at one level, or at the source and then the target
// level of its blend with the blend's two alphas.
template <int Form>
class ObjDraw : public ObjDrawBase {
public:
  ObjDraw(SortObject *sortObject, Object *object, int srcLevel, int dstLevel, const DrawParameters &dp);
  void Run(MicroJobContext *context, int32_t threadIndex) override;

private:
  SortObject *_sortObject;
  Object *_object;
  int32_t _srcLevel, _dstLevel;
  DrawParameters _dp;
};

// The shadow volume of one object at one level.
template <int Form>
class ObjDrawShadow : public ObjDrawBase {
public:
  ObjDrawShadow(Object *object, SortObject *sortObject, int level);
  void Run(MicroJobContext *context, int32_t threadIndex) override;

private:
  SortObject *_sortObject;
  Object *_object;
  int32_t _level;
};

// The shadow volumes of the entries first .. last (inclusive) of a pass's
// list, drawn instanced at one level of the first entry's model.
template <int Form>
class ObjDrawShadowInstanced : public ObjDrawBase {
public:
  ObjDrawShadowInstanced(const Ref<SortObject> *entries, int first, int last, int level);
  void Run(MicroJobContext *context, int32_t threadIndex) override;

private:
  const Ref<SortObject> *_entries;
  int32_t _first, _last, _level;
};

// The entries first .. last (inclusive) of a pass's list drawn instanced:
// at the source level with the source alpha and then at the target level
// with the target alpha, or opaque at the one level. The two flags tell
// whether each draw drew anything.
template <int Form>
class ObjDrawInstanced : public ObjDrawBase {
public:
  ObjDrawInstanced(const Ref<SortObject> *entries, int first, int last, int srcLevel, int dstLevel,
                   const DrawParameters &dp);
  void Run(MicroJobContext *context, int32_t threadIndex) override;
  bool SourceDrawn() const { return _drawn[0]; }
  bool TargetDrawn() const { return _drawn[1]; }

private:
  const Ref<SortObject> *_entries;
  int32_t _first, _last, _srcLevel, _dstLevel;
  DrawParameters _dp;
  bool _drawn[2] = {false, false};
};

// Computes the bone matrices of one level of an object and stores them in
// the owner entry's cache before the draws that use them.
class ObjStoreDrawMatrices : public IMicroJob {
public:
  ObjStoreDrawMatrices(Object *object, LODShape *shape, int level, Object *animator, SortObject *owner,
                       int proxyIndex);
  ~ObjStoreDrawMatrices() override;
  ObjStoreDrawMatrices(const ObjStoreDrawMatrices &) = delete;
  ObjStoreDrawMatrices &operator=(const ObjStoreDrawMatrices &) = delete;
  void Run(MicroJobContext *context, int32_t threadIndex) override;

private:
  SortObject *_owner;
  Object *_object;
  LODShape *_shape;
  int32_t _level;
  Object *_animator;
  int32_t _proxyIndex;
  Ref<ShapeRef> _levelShape;
};

// The alpha of a blended level: min((1 - b) x 1.6, 1) for the source,
// min(b x 1.6, 1) for the target.
inline float BlendSourceAlpha(float blendFactor) {
  const float a = (1.0f - blendFactor) * 1.6f;
  return a < 1.0f ? a : 1.0f;
}
inline float BlendTargetAlpha(float blendFactor) {
  const float a = blendFactor * 1.6f;
  return a < 1.0f ? a : 1.0f;
}

// Draws one entry on its own at its levels: the bone matrices the levels
// need are stored first, then an ObjDraw job (on the heap when the object
// may be drawn from a job, else in place) is run at once.
void DrawEntryAlone(SortObject *entry, int srcLevel, int dstLevel, const DrawParameters &dp);

// The batch builders of the object passes and the scene's instanced draws
// of batches and of shadow volumes.
#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/drawBatch.hpp"
#include "lib/Scene/objDrawJobs.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"

namespace {

constexpr const char *DrawBatchFile = "lib/Scene/sceneDrawBatch";
constexpr int LineNoModel = 233;
constexpr int LineSourceLevel = 234;
constexpr int LineTargetLevel = 235;
constexpr int LineInstanceable = 371;
constexpr int LineAlphaOrigin = 402;

// The smallest distance of a run starts at a thousandth of the largest
// float, so that it stays finite when divided later.
constexpr float RunDistanceStart = 3.4028234e35f;
// How many entries ahead of the one filled are fetched.
constexpr int EntryPrefetch = 8;

// Fetches the lines of an entry that an instance record reads.
inline void PrefetchEntry(const SortObject *entry) {
  __builtin_prefetch(&entry->_beg);
  __builtin_prefetch(&entry->_transform);
  __builtin_prefetch(&entry->blendFactor);
  __builtin_prefetch(&entry->coveredArea);
}

// The instance records of one run: room for the usual 512 on the stack,
// moving to the heap (growing by max(32, half the size)) beyond.
class InstanceRecords {
public:
  static_assert(std::is_trivially_copyable_v<ObjectInstanceInfo> &&
                std::is_trivially_destructible_v<ObjectInstanceInfo>);
  InstanceRecords() = default;
  InstanceRecords(const InstanceRecords &) = delete;
  InstanceRecords &operator=(const InstanceRecords &) = delete;

  // The next record, its fields not set yet.
  ObjectInstanceInfo &Append() {
    if (_size == _capacity) Grow();
    return _data[_size++];
  }
  void Clear() { _size = 0; }
  int Size() const { return _size; }
  ObjectInstanceInfo *Data() { return _data; }

private:
  void Grow() {
    const int capacity = _capacity + std::max(32, _capacity / 2);
    std::vector<ObjectInstanceInfo> bigger(static_cast<size_t>(capacity));
    std::copy(_data, _data + _size, bigger.begin());
    _heap.swap(bigger);
    _data = _heap.data();
    _capacity = capacity;
  }

  alignas(ObjectInstanceInfo) unsigned char _local[Scene::MaxInstancesPerCall * sizeof(ObjectInstanceInfo)];
  ObjectInstanceInfo *_data = reinterpret_cast<ObjectInstanceInfo *>(_local);
  int _capacity = Scene::MaxInstancesPerCall;
  int _size = 0;
  std::vector<ObjectInstanceInfo> _heap;
};

// The instance alpha of an origin; false for an origin that is none of
// the three.
bool OriginAlpha(int origin, float blendFactor, float &alpha) {
  switch (origin) {
  case BlendAlphaOpaque: alpha = 1.0f; return true;
  case BlendAlphaSource: alpha = BlendSourceAlpha(blendFactor); return true;
  case BlendAlphaTarget: alpha = BlendTargetAlpha(blendFactor); return true;
  default: alpha = 1.0f; return false;
  }
}

// What a run of entries gives its draw: the smallest distance and the
// largest covered area.
struct RunSummary {
  float nearest = RunDistanceStart;
  float largestArea = 0;
};

// Appends the records of the members of an instance range that its
// pattern draws. Out of line: the loop over single entries keeps its state
// in registers.
[[gnu::noinline]] void AppendRangeRecords(const Scene &scene, const SortObject &entry, const Color &colour,
                                          InstanceRecords &records) {
  const ObjectListFull &objects = *entry._list;
  for (int j = entry._beg; j < entry._end; ++j) {
    if (!((entry._instancePattern >> (j & 7)) & 1)) continue;
    Object *member = objects[j];
    ObjectInstanceInfo &record = records.Append();
    record.transform = member->Transform();
    record.color = colour;
    record.shadowIntensity = scene.GetLandShadow(record.transform.Position());
    record.object = record.stateObject = member;
    record.reducedQuality = entry._reducedQuality;
  }
}

// Fills the records of the run that starts at entry next: it takes entries
// while their instances stay within one call and always holds at least
// one. Returns the entry after the run. The entries lie apart in memory, so
// the ones a few steps ahead are fetched early. Shaded: a landscape shades
// single instances (without one, nothing does). The alpha is fixedAlpha,
// or the entry's blend alpha of the origin when blendAlpha. Out of line, so
// that its few values stay in registers.
template <bool Shaded>
[[gnu::noinline]] int FillRun(const Scene &scene, const Camera &camera, const Ref<SortObject> *list, int next, int last,
            int alphaOrigin, bool blendAlpha, float fixedAlpha, InstanceRecords &records, RunSummary &run) {
  records.Clear();
  float nearest = RunDistanceStart;
  float largestArea = 0;
  int total = 0;
  // Made once and stored whole: a colour put together per entry on the
  // stack and then copied stalls the copy.
  const Color fixedColour(1, 1, 1, fixedAlpha);
  for (bool firstOfRun = true; next <= last; ++next, firstOfRun = false) {
    if (next + EntryPrefetch <= last) PrefetchEntry(list[next + EntryPrefetch]);
    const SortObject &entry = *list[next];
    const int count = entry.InstanceCount();
    if (!firstOfRun && total + count > Scene::MaxInstancesPerCall) break;
    total += count;
    float alpha = fixedAlpha;
    if (blendAlpha) (void)OriginAlpha(alphaOrigin, entry.blendFactor, alpha);
    largestArea = std::max(largestArea, entry.coveredArea);
    if (entry._list) {
      AppendRangeRecords(scene, entry, Color(1, 1, 1, alpha), records);
      nearest = std::min(nearest, entry.distance2);
      continue;
    }
    const Matrix4P &transform = entry._transform.matrix;
    ObjectInstanceInfo &record = records.Append();
    record.transform = transform;
    record.color = fixedColour;
    if (blendAlpha) record.color.a = alpha;
    if constexpr (Shaded)
      record.shadowIntensity = scene.GetLandShadow(entry._transform.cameraRelative ? entry.WorldPosition(camera)
                                                                                   : transform.Position());
    else
      record.shadowIntensity = 1.0f;
    record.object = record.stateObject = entry._object;
    record.reducedQuality = entry._reducedQuality;
    // The object's scale is that of its transform (one scale on every
    // axis), whose aside column is scale long.
    nearest = std::min(nearest, entry.distance2 / transform.DirectionAside().SquareSize());
  }
  run.nearest = nearest;
  run.largestArea = largestArea;
  return next;
}

template <template <int> class Job, class... Args>
void RunJob(bool onHeap, Args &&...args) {
  if (onHeap) {
    auto job = std::make_unique<Job<0>>(args...);
    job->Run(nullptr, -1);
  } else {
    Job<1> job(args...);
    job.Run(nullptr, -1);
  }
}

} // namespace

// ---- the builders ----

bool DrawBatch::MaterialLodsUnchanged(const SortObject &entry) const {
  if (!entry.shape) return true;
  if (_srcLevel == _dstLevel) return !SelectMaterialLods(_srcLevel, entry.shape);
  const bool sourceChanged = SelectMaterialLods(_srcLevel, entry.shape);
  const bool targetChanged = SelectMaterialLods(_dstLevel, entry.shape);
  return !sourceChanged && !targetChanged;
}

void DrawBatch::WriteBack(SortObject &entry) const {
  if (_kind == ShadowBuffer) return;
  LODShape *model = entry.shape;
  if (!model) {
    FailedAssertion(DrawBatchFile, LineNoModel, "oi->shape");
    return;
  }
  if (!(entry._srcLoaded < model->NLevels()))
    FailedAssertion(DrawBatchFile, LineSourceLevel, "_srcLoaded < oi->shape->NLevels()");
  if (!(entry._dstLoaded < model->NLevels()))
    FailedAssertion(DrawBatchFile, LineTargetLevel, "_dstLoaded < oi->shape->NLevels()");
  entry._srcLoaded = int8_t(_srcLevel);
  entry._dstLoaded = int8_t(_dstLevel);
  if (_startBlend) entry.blendFactor = 0;
  if (_dropBlend) entry.blendFactor = -1;
  if (_reverseBlend) entry._blendReverse = true;
}

void DrawBatch::Add(Scene &scene, const Ref<SortObject> *list, int index, int level, bool near) {
  if (_begin < 0) {
    Start(scene, list, index, level, near);
    return;
  }
  SortObject &entry = *list[index];
  const SortObject &first = *list[_begin];
  const int firstLevel = _kind == ShadowBuffer ? first._shadowLevelBuffer : first._level;
  // An entry that moves with the camera never shares a draw, as when it
  // starts one.
  bool close = entry._transform.cameraRelative || !first.CanInstanceWith(entry, firstLevel, level, _dp);
  if (!close && _kind != ShadowBuffer && entry._areaBucket != _areaBucket && !MaterialLodsUnchanged(entry))
    close = true;
  if (close) {
    Close(list);
    _areaBucket = entry._areaBucket;
    Start(scene, list, index, level, near);
    return;
  }
  _end = index;
  _instances += entry.InstanceCount();
  WriteBack(entry);
}

void DrawBatch::Start(Scene &scene, const Ref<SortObject> *list, int index, int level, bool near) {
  SortObject &entry = *list[index];
  LevelBlendChoice choice;
  switch (_kind) {
  case Visible: choice = scene.ChooseBlendLevels(entry, level, near); break;
  case OnSurface: choice = scene.ChooseOnSurfaceBlendLevels(entry, level, near); break;
  case ShadowBuffer:
    choice.source = choice.target = entry.shape ? entry.shape->UseShadowBufferLevel(level, near) : -1;
    break;
  }
  _srcLevel = choice.source;
  _dstLevel = choice.target;
  _startBlend = choice.start;
  _dropBlend = choice.drop;
  _reverseBlend = choice.reverse;
  WriteBack(entry);
  Object *object = entry._object;
  const bool instanced = object && _srcLevel >= 0 && _dstLevel >= 0 &&
                         object->CanBeInstanced(_srcLevel, entry.distance2, _dp) &&
                         object->CanBeInstanced(_dstLevel, entry.distance2, _dp) && !entry._transform.cameraRelative;
  if (instanced) {
    _begin = _end = index;
    _instances = entry.InstanceCount();
    _areaBucket = entry._areaBucket;
    if (_kind != ShadowBuffer) {
      (void)SelectMaterialLods(_srcLevel, entry.shape);
      if (_dstLevel != _srcLevel) (void)SelectMaterialLods(_dstLevel, entry.shape);
    }
    return;
  }
  _begin = _end = -1;
  _instances = 0;
  DrawEntryAlone(&entry, _srcLevel, _dstLevel, _dp);
}

void DrawBatch::Close(const Ref<SortObject> *list) {
  if (_begin < 0) return;
  const SortObject &first = *list[_begin];
  const bool onHeap = first._object && first._object->CanBeDrawnInJob();
  RunJob<ObjDrawInstanced>(onHeap, list, _begin, _end, _srcLevel, _dstLevel, _dp);
  _begin = _end = -1;
  _instances = 0;
}

void DrawBatch::Flush(Scene &, const Ref<SortObject> *list) { Close(list); }

// ---- instanced drawing ----

void Scene::DrawInstanced(int32_t context, const Ref<SortObject> *list, int first, int last, bool sortByLights,
                          int level, bool *drawn, int alphaOrigin, const DrawParameters &dp) {
  if (!GEngine || first > last) return;
  SortObject *oiBeg = list[first];
  Object *object = oiBeg->_object;
  if (!object) return;
  if (!object->CanBeInstanced(level, oiBeg->distance2, dp))
    FailedAssertion(DrawBatchFile, LineInstanceable, "obj->CanBeInstanced(level, oiBeg->distance2, dp)");
  // The alpha of the records depends on the entry only for the two blend
  // origins; a record of an unknown origin is drawn opaque, as for origin 0.
  float fixedAlpha = 1.0f;
  const bool knownOrigin = OriginAlpha(alphaOrigin, 0.0f, fixedAlpha);
  if (!knownOrigin) FailedCheck(DrawBatchFile, LineAlphaOrigin, "Unknown BlendAlphaOrigin");
  const bool blendAlpha = knownOrigin && alphaOrigin != BlendAlphaOpaque;
  InstanceRecords records;
  for (int next = first; next <= last;) {
    RunSummary run;
    next = _landscape ? FillRun<true>(*this, *_camera, list, next, last, alphaOrigin, blendAlpha, fixedAlpha, records, run)
                      : FillRun<false>(*this, *_camera, list, next, last, alphaOrigin, blendAlpha, fixedAlpha, records, run);
    const float nearest = run.nearest, largestArea = run.largestArea;
    const int n = records.Size();
    if (n == 0) continue;
    ObjectInstanceInfo *data = records.Data();
    auto drawCall = [&, nearest, largestArea](ObjectInstanceInfo *instances, int count, const LightList &lights) {
      GEngine->SetObjectDrawMode(context, object->GetDrawMode());
      object->DrawLevelPrimitives(context, level, 63, dp, instances, count, nearest, lights, oiBeg, largestArea);
      if (drawn) *drawn = true;
    };
    if (_lightGrid.Size() == 0) {
      drawCall(data, n, _lightsNone);
      continue;
    }
    if (sortByLights) {
      std::stable_sort(data, data + n, [this](const ObjectInstanceInfo &a, const ObjectInstanceInfo &b) {
        return CompareByLights(a.transform.Position(), b.transform.Position()) < 0;
      });
    }
    for (int k = 0; k < n;) {
      int m = k + 1;
      while (m < n && CompareByLights(data[k].transform.Position(), data[m].transform.Position()) == 0) ++m;
      const Vector3P p = data[k].transform.Position();
      const LightList *lights = GetLightsAt(p.X(), p.Z());
      drawCall(data + k, m - k, lights ? *lights : _lightsNone);
      k = m;
    }
  }
}

void Scene::DrawShadowVolumesInstanced(int32_t context, const Ref<SortObject> *list, int first, int last, int level) {
  PROFILE_SCOPE(scSVI, "\"other\"");
  if (!GEngine || first > last) return;
  SortObject *oiBeg = list[first];
  Object *object = oiBeg->_object;
  LODShape *model = oiBeg->shape;
  if (!object) return;
  InstanceRecords records;
  for (int i = first; i <= last; ++i) {
    const SortObject &entry = *list[i];
    ObjectInstanceInfo &record = records.Append();
    record = ObjectInstanceInfo();
    record.transform =
        entry._transform.cameraRelative ? _camera->Transform() * entry._transform.matrix : entry._transform.matrix;
    record.object = record.stateObject = entry._object;
  }
  // A level the model does not have draws no shadow, and needs no mode.
  const bool hasLevel = model && model->IsLevelIndex(level) && model->LevelRef(level);
  GEngine->SetShadowDrawMode(context, hasLevel ? object->GetShadowDrawMode() : 0);
  object->DrawInstancedLevel(context, model, level, records.Data(), records.Size(), DefaultDrawParameters);
}

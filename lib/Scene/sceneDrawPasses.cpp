// The object draw passes: each walks its pass lists, feeds the entries to a
// batch builder inside the engine's command-buffer recording and resets the
// instance colour; the near and interface passes set their own depth range
// and clip distances around the sorted pass drawing.
#include <memory>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/drawBatch.hpp"
#include "lib/Scene/objDrawJobs.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *DrawPassesFile = "lib/Scene/sceneDrawPasses";
constexpr int LineInvisible = 1688;

// Entries nearer than this squared distance may stand in with the model's
// last level.
constexpr float NearDistance2 = 40000.0f;
// The depth range of the world, of the near pass and of the interface pass.
constexpr float WorldDepthNear = 0.011f, WorldDepthFar = 0.999f;
// The three depth ranges do not overlap: whatever the real distances, a near-pass pixel has a
// smaller depth than a world pixel, and an interface pixel a smaller one still. Keep the gaps when
// changing a limit.
constexpr float NearPassDepthNear = 0.00301f, NearPassDepthFar = 0.01f;
constexpr float InterfaceDepthNear = 0.0f, InterfaceDepthFar = 0.003f;
constexpr uint32_t NearPassMarkerColor = 0xff8080ff;

// The visibility groups of the pass lists.
enum PassGroup { GroupNearOpaque, GroupNearAlphaTested, GroupNearPass, GroupInterfacePass };

// Only the first word of a group serves as its handle in the engine calls.
int GroupHandle(const DrawPassLists &passes, PassGroup group) { return passes.groups[group].words[0]; }

// The five clip values of the camera, to set them back after a pass.
struct SavedClipRange {
  // Must be built before the pass changes the camera, since it copies the values at that moment.
  explicit SavedClipRange(const Camera &camera)
      : cNear(camera.Near()), cFar(camera.Far()), secondFar(camera.SecondFar()), thirdFar(camera.ThirdFar()),
        additional(camera.AdditionalDistance()) {}
  void Restore(Camera &camera) const { camera.SetClipRange(cNear, cFar, secondFar, thirdFar, additional); }
  float cNear, cFar, secondFar, thirdFar, additional;
};

// The common walk: recording begins, every entry goes to the builder (an
// entry whose level the filter refuses only closes the open batch), the
// open batch is flushed, recording ends and the instance colour goes back
// to white. filter(entry, level) answers whether the entry takes part and
// at which level.
template <class Filter>
void WalkPassList(Scene &scene, const AutoArray<Ref<SortObject>> &list, DrawBatch::Kind kind,
                  const DrawParameters &dp, Filter filter) {
  GEngine->BeginCBRecording(0, 0);
  DrawBatch batch(kind, dp);
  const Ref<SortObject> *entries = list.Data();
  {
    PROFILE_SCOPE(mjPrp, "\"other\"");
    for (int i = 0; i < list.Size(); ++i) {
      SortObject &entry = *entries[i];
      int level;
      if (!filter(entry, level)) {
        // Closing the batch here keeps a refused entry from ending up inside a run of its
        // neighbours.
        batch.Flush(scene, entries);
        continue;
      }
      batch.Add(scene, entries, i, level, entry.distance2 < NearDistance2);
    }
  }
  // The last batch has no following entry to close it, and it must be flushed while recording is
  // still open.
  batch.Flush(scene, entries);
  GEngine->EndCBRecording();
  GEngine->SetInstanceInfo(-1, Color(1, 1, 1, 1), 1.0f, true);
}

// Refuses only NoLevel. The -1 that marks a level not chosen yet passes the filter, so levels
// should be settled before the lists are drawn.
bool VisibleLevel(const SortObject &entry, int &level) {
  level = entry._level;
  return level != Object::NoLevel;
}

} // namespace

// Draws one list by the entries' visible levels; mode goes unchanged into the draw parameters.
void Scene::DrawList(DrawPassLists &passes, int list, int mode) {
  PROFILE_SCOPE(o1Drw, "\"other\"");
  if (!GEngine) return;
  WalkPassList(*this, passes[list], DrawBatch::Visible, PassDrawParameters(mode, false, 0), VisibleLevel);
}

void Scene::DrawOpaquePass(DrawPassLists &passes) {
  PROFILE_SCOPE(oPasO, "\"other\"");
  if (!GEngine) return;
  GEngine->SetPassMode(true);
  // One group covers both near opaque lists, just as DrawQueryPass draws both inside it. A list
  // added to one place must be added to the other, or it would be skipped on a result it had no
  // part in.
  if (!GEngine->IsVisibilityGroupHidden(GroupHandle(passes, GroupNearOpaque), 2)) {
    DrawList(passes, DrawPassLists::NearOpaque, 2);
    DrawList(passes, DrawPassLists::NearOpaqueBlend, 2);
  }
  GEngine->SetPassMode(false);
}

// The first three lists are drawn whatever the visibility groups say; only the near alpha-tested
// list can be skipped, by its own group. Pass mode is on just for that list and must be switched
// off again.
void Scene::DrawMainPass(DrawPassLists &passes) {
  PROFILE_SCOPE(oPasA, "\"other\"");
  if (!GEngine) return;
  DrawList(passes, DrawPassLists::Opaque, 2);
  DrawList(passes, DrawPassLists::OpaqueBlend, 2);
  DrawList(passes, DrawPassLists::FarAlphaTested, 2);
  GEngine->SetPassMode(true);
  if (!GEngine->IsVisibilityGroupHidden(GroupHandle(passes, GroupNearAlphaTested), 2))
    DrawList(passes, DrawPassLists::NearAlphaTested, 2);
  GEngine->SetPassMode(false);
}

// Draws the near lists inside visibility groups, under the same handles that DrawOpaquePass,
// DrawMainPass and DrawNearPass later ask about. A group is ended only if its begin call returned
// true, so the draw and the end call must stay inside the if.
void Scene::DrawQueryPass(DrawPassLists &passes, bool shadowVolumes, int mode) {
  PROFILE_SCOPE(oPasD, "\"other\"");
  if (!GEngine) return;
  const int nearOpaque = GroupHandle(passes, GroupNearOpaque);
  if (GEngine->BeginVisibilityGroup(nearOpaque, mode)) {
    DrawList(passes, DrawPassLists::NearOpaque, mode);
    DrawList(passes, DrawPassLists::NearOpaqueBlend, mode);
    GEngine->EndVisibilityGroup(nearOpaque);
  }
  const int nearAlpha = GroupHandle(passes, GroupNearAlphaTested);
  if (GEngine->BeginVisibilityGroup(nearAlpha, mode)) {
    DrawList(passes, DrawPassLists::NearAlphaTested, mode);
    GEngine->EndVisibilityGroup(nearAlpha);
  }
  if (shadowVolumes) DrawComputedShadowVolumes(passes);
  DrawNearPass(passes, mode, shadowVolumes);
  DrawInterfacePass(passes, mode);
}

void Scene::DrawTransparentPass(DrawPassLists &passes) {
  PROFILE_SCOPE(oPas2, "\"other\"");
  if (!GEngine) return;
  // Sprites queued earlier go out before this list, and those queued by it go out at the end, so
  // neither group mixes with the other.
  GEngine->FlushSprites();
  AutoArray<Ref<SortObject>> &list = passes[DrawPassLists::Transparent];
  // The list runs back to front: the nearest quality-limited entries, from
  // the end, keep full quality; everything before the cut is reduced.
  const int wanted = _shadingQuality < 10 ? 20 : _shadingQuality < 100 ? 40 : 60;
  // Starts past the end, so a list without quality-limited entries is marked reduced as a whole.
  // If entries 1, 3 and 4 of five are limited and 20 are wanted, the cut falls to 1 and only entry
  // 0 is reduced.
  int cut = list.Size();
  int found = 0;
  for (int i = list.Size() - 1; i >= 0 && found < wanted; --i) {
    const Object *object = list[i]->_object;
    if (object && object->IsQualityLimited()) {
      cut = i;
      ++found;
    }
  }
  // Written for each entry, not just the reduced ones, because entries are reused and may hold an
  // old value. It must be done before the walk that draws them.
  for (int i = 0; i < list.Size(); ++i) list[i]->_reducedQuality = i < cut;
  {
    PROFILE_SCOPE(o2Drw, "\"other\"");
    WalkPassList(*this, list, DrawBatch::Visible, PassDrawParameters(2, false, 0), VisibleLevel);
  }
  GEngine->FlushSprites();
}

void Scene::DrawOnSurfacePass(DrawPassLists &passes) {
  PROFILE_SCOPE(oSDrw, "\"other\"");
  if (!GEngine) return;
  WalkPassList(*this, passes[DrawPassLists::OnSurface], DrawBatch::OnSurface, PassDrawParameters(2, false, 0),
               [](const SortObject &entry, int &level) {
                 level = entry._level;
                 if (level != Object::NoLevel) return true;
                 // An entry without a visible level is not expected in this list: it is reported,
                 // then skipped like any refused entry.
                 FailedCheck(DrawPassesFile, LineInvisible, "Invisible?");
                 return false;
               });
}

// All four cascades share one list, and each call picks its entries by their bits. An entry with
// _shadowCascades 3 is drawn for cascades 0 and 1 and refused for 2 and 3. The range check also
// keeps the shift in the filter valid.
void Scene::DrawShadowMapCascade(DrawPassLists &passes, int cascade) {
  PROFILE_SCOPE(sbDrw, "\"other\"");
  if (!GEngine || cascade < 0 || cascade > 3) return;
  DrawParameters dp = PassDrawParameters(1, false, 0);
  dp.SetShadowPass(true);
  WalkPassList(*this, passes[DrawPassLists::ShadowBuffer], DrawBatch::ShadowBuffer, dp,
               [cascade](const SortObject &entry, int &level) {
                 level = entry._shadowLevelBuffer;
                 if (level == Object::NoLevel || !(entry._shadowCascades & (1 << cascade))) return false;
                 switch (cascade) {
                 case 0: ADD_COUNTER(csmL0, 1); break;
                 case 1: ADD_COUNTER(csmL1, 1); break;
                 case 2: ADD_COUNTER(csmL2, 1); break;
                 default: ADD_COUNTER(csmL3, 1); break;
                 }
                 return true;
               });
}

// Joins neighbouring entries into instanced shadow jobs. An open group is an inclusive index range
// with one model and one level; anything that does not fit closes it first, so shadows go out in
// list order.
void Scene::DrawComputedShadowVolumes(DrawPassLists &passes) {
  PROFILE_SCOPE(o1ShV, "\"other\"");
  if (!GEngine || !GEngine->CanDrawShadows()) return;
  GEngine->BeginShadowVolumes();
  GEngine->BeginCBRecording(0, 0);
  const AutoArray<Ref<SortObject>> &list = passes[DrawPassLists::ShadowVolume];
  const Ref<SortObject> *entries = list.Data();
  int groupBegin = -1, groupEnd = -1, groupLevel = -1;
  const LODShape *groupModel = nullptr;
  // Does nothing without an open group, so it can be called at each break. Resetting the range
  // keeps a group from being drawn twice.
  auto closeGroup = [&]() {
    if (groupBegin < 0) return;
    ObjDrawShadowInstanced<0> job(entries, groupBegin, groupEnd, groupLevel);
    job.Run(nullptr, -1);
    groupBegin = groupEnd = -1;
  };
  for (int i = 0; i < list.Size(); ++i) {
    SortObject &entry = *entries[i];
    Object *object = entry._object;
    const int wanted = entry._shadowLevelVolume;
    // The model may answer with another level than the one wanted; grouping and drawing use its
    // answer. Without a level, model or object the result is -1 and the entry is skipped.
    const int level = wanted != Object::NoLevel && entry.shape && object ? entry.shape->UseShadowVolumeLevel(wanted) : -1;
    if (level < 0 || level == Object::NoLevel) {
      closeGroup();
      continue;
    }
    if (object->CanBeInstancedShadow(level)) {
      // The group grows only by the direct neighbour with the same model and level. If entries 4
      // to 6 match and 7 has no level, one job draws 4 to 6.
      if (groupBegin >= 0 && groupEnd == i - 1 && groupModel == entry.shape && groupLevel == level) {
        groupEnd = i;
        continue;
      }
      closeGroup();
      groupBegin = groupEnd = i;
      groupLevel = level;
      groupModel = entry.shape;
      continue;
    }
    closeGroup();
    // Both kinds of job run at once on this thread of control, so the pointers to the object and
    // its entry are not kept for later.
    if (object->CanBeDrawnInJob()) {
      auto job = std::make_unique<ObjDrawShadow<0>>(object, &entry, level);
      job->Run(nullptr, -1);
    } else {
      ObjDrawShadow<1> job(object, &entry, level);
      job.Run(nullptr, -1);
    }
  }
  // Draws a group that reaches the end of the list; it has to come before recording and the shadow
  // volumes are closed, in that order.
  closeGroup();
  GEngine->EndCBRecording();
  GEngine->EndShadowVolumes();
}

void Scene::DrawNearPass(DrawPassLists &passes, int mode, bool shadowVolumes) {
  PROFILE_SCOPE(oPas3, "\"other\"");
  FrameMarker marker(NearPassMarkerColor, "oPas3");
  if (!GEngine) return;
  const AutoArray<Ref<SortObject>> &list = passes[DrawPassLists::NearPass];
  DrawPassLists::VisibilityGroup &group = passes.groups[GroupNearPass];
  if (list.Size() == 0) {
    // Nothing is drawn, so the group is cleared and no handle from earlier drawing remains in it.
    group = DrawPassLists::VisibilityGroup();
    return;
  }
  // From here to the end the depth range and the camera are changed, so a return in between would
  // leave both wrong for the passes that follow.
  GEngine->SetDepthRange(NearPassDepthNear, NearPassDepthFar);
  const SavedClipRange clip(*_camera);
  _camera->SetClipRange(0.01f, 110.0f, GShadowDistance, clip.thirdFar, clip.additional);
  // Mode 2 only asks whether the group is hidden; other modes draw inside the group and so supply
  // that answer.
  if (mode == 2) {
    if (!GEngine->IsVisibilityGroupHidden(group.words[0], mode)) DrawPass3(list.Data(), list.Size(), mode, false);
  } else if (GEngine->BeginVisibilityGroup(group.words[0], mode)) {
    DrawPass3(list.Data(), list.Size(), mode, false);
    GEngine->EndVisibilityGroup(group.words[0]);
  }
  if (shadowVolumes) {
    GEngine->BeginShadowVolumes();
    // Runs even if the visible drawing above was skipped, because a hidden object can still cast a
    // shadow into view.
    for (const SortObject *entry : list) {
      Object *object = entry->_object;
      if (!object || entry->_shadowLevelVolume == Object::NoLevel || !object->CastsShadowVolume(entry->_level)) continue;
      PROFILE_SCOPE(o3dsV, "\"other\"");
      GEngine->SetShadowDrawMode(-1, object->GetShadowDrawMode());
      object->DrawShadowVolume(-1, entry->shape, entry->_transform.matrix, entry->_shadowLevelVolume, true,
                               const_cast<SortObject *>(entry));
    }
    GEngine->EndShadowVolumes();
  }
  clip.Restore(*_camera);
  GEngine->SetDepthRange(WorldDepthNear, WorldDepthFar);
}

void Scene::DrawInterfacePass(DrawPassLists &passes, int mode) {
  PROFILE_SCOPE(oPas4, "\"other\"");
  FrameMarker marker(0, "oPas4");
  if (!GEngine) return;
  const AutoArray<Ref<SortObject>> &list = passes[DrawPassLists::InterfacePass];
  const int group = GroupHandle(passes, GroupInterfacePass);
  GEngine->SetDepthRange(InterfaceDepthNear, InterfaceDepthFar);
  const SavedClipRange clip(*_camera);
  _camera->SetClipRange(0.001f, 10.0f, clip.secondFar, clip.thirdFar, clip.additional);
  // Copied after the clip range was changed, so this copy holds the interface range and not the
  // original one.
  const Camera saved = *_camera;
  const float field = UI3DFieldFactor * 0.5f;
  _camera->SetPerspective(0.1f, 100.0f, GEngine->FovLeft() * field, GEngine->FovTop() * field, _camera->SecondFar(),
                          _camera->ThirdFar(), _camera->AdditionalDistance());
  // The frustum has to follow the new perspective before anything is drawn with it.
  _camera->UpdateFrustum(GEngine);
  if (GEngine->BeginVisibilityGroup(group, mode)) {
    DrawPass4(list.Data(), list.Size(), mode, false);
    GEngine->EndVisibilityGroup(group);
  }
  // The order matters: the saved camera brings back the projection but also the 0.001 to 10 clip
  // range, which the next line replaces with the original values.
  SetCamera(saved);
  clip.Restore(*_camera);
  GEngine->SetDepthRange(WorldDepthNear, WorldDepthFar);
}

void Scene::DrawNearObjects(DrawPassLists &passes) {
  if (!GEngine) return;
  GEngine->SetPassMode(true);
  // Mode 2 makes the near pass obey the group's result, which DrawQueryPass may have set; shadow
  // volumes are added only if the engine can draw shadows.
  DrawNearPass(passes, 2, GEngine->CanDrawShadows());
  GEngine->SetPassMode(false);
}

void Scene::DrawInterfaceObjects(DrawPassLists &passes) {
  if (!GEngine) return;
  GEngine->SetPassMode(true);
  // Unlike the near pass, the interface pass opens its visibility group in mode 2 as well.
  DrawInterfacePass(passes, 2);
  GEngine->SetPassMode(false);
}

void Scene::DrawOverlays(DrawPassLists &passes) {
  DrawNearObjects(passes);
  DrawInterfaceObjects(passes);
  // Reached even without an engine, since the two calls above return by themselves.
  DrawDiagTexts();
}

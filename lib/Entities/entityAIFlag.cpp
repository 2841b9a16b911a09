// The flag an AI entity carries: made by the world from the model's flag
// proxy, placed at the proxy and stepped with its cloth; and the proxy
// filters of AI entities for drawing, preparing and the face sum.
#include <cmath>
#include <cstring>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Buildings/flag.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

// The simulation names of the proxies AI entities handle themselves.
constexpr const char *AlwaysShowSimulation = "alwaysshow";
constexpr const char *FlagSimulation = "flag";

// The failed check of a flag proxy whose type makes no flag.
constexpr const char *NoFlagFile = "lib/Entities/entityAIFlag";
constexpr int NoFlagLine = 70;

// Whether the proxy's type has the simulation name, compared with its case.
bool ProxySimulationIs(const Object &proxy, const char *simulation) {
  // A proxy without a type or with an empty name pointer counts as no match, so strcmp is never
  // handed a null.
  const EntityType *type = proxy.GetType();
  const char *name = type ? type->GetSimName().Data() : nullptr;
  return name && std::strcmp(name, simulation) == 0;
}

// Reduces the three axes to one linear factor for the level choice; an average squared scale of 4
// gives 2.
float FlagProxyScale(const Matrix4P &transform) { return std::sqrt(transform.Orientation().AverageSquaredScale()); }

float FlagLodFactor() { return GScene ? GScene->GetLodFactor() : 1.0f; }

// Without a scene the distance is 0, as if the camera stood at the position.
float FlagCameraDistance2(const Vector3P &position) {
  return GScene ? position.Distance2(GScene->GetCameraPosition()) : 0.0f;
}

} // namespace

// Tells whether the level can be drawn now, and asks for what it still lacks. A negative level is
// never ready; a level past the last one, or one without a handle, has nothing to load and counts
// as ready.
bool PrepareDrawnModelLevel(LODShape *model, int level, float distance2) {
  if (level < 0) return false;
  ShapeRef *handle = level < model->NLevels() ? model->LevelRef(level) : nullptr;
  if (!handle) return true;
  if (!handle->IsLoaded()) {
    // The request only starts the work. The caller gets false and has to ask again later.
    handle->Request(false);
    return false;
  }
  if (!GScene) return true;
  // Fetched into a local first so that the buffer and the textures are both asked in the same
  // call; chaining the two calls with && could skip the second.
  const bool buffer = GScene->IsVertexBufferReady(model, level);
  return GScene->AreTexturesReady(model, level, distance2) && buffer;
}

// The last visual level carries the flag: with 4 visual levels this is 3, and with no model or no
// visual levels it is -1, which FindFlagProxy and SimulateFlag treat as nothing to do.
int EntityAI::FlagProxyLevel() const {
  const LODShape *model = GetShape();
  return model && model->NVisualLevels() > 0 ? model->NVisualLevels() - 1 : -1;
}

// Goes by the class of the proxy's object, unlike the drawing code, which goes by the simulation
// name. The first match wins.
int EntityAI::FindFlagProxy(int level) const {
  const EntityType *type = GetType();
  if (!type || level < 0) return -1;
  for (int i = 0; i < type->GetProxyCount(level); ++i)
    if (CastToFlag(type->GetProxy(level, i))) return i;
  return -1;
}

// Only the orientation is blended towards upright; the position stays that of the proxy.
// SimulateFlag and DrawProxies both place the flag through here, so a change to the rule reaches
// the cloth and the drawn flag together.
Matrix4P EntityAI::FlagWorldTransform(int level, int index, const Object &proxy, const Matrix4P &parent) const {
  Matrix4P transform;
  GetProxyWorldTransform(transform, level, index, proxy, parent);
  Matrix3P orientation = transform.Orientation();
  BlendToUpright(orientation);
  transform.SetOrientation(orientation);
  return transform;
}

// Keeps _shownFlag in step with HasFlag: no texture frees it, a texture makes it when absent and
// then moves and steps it. The attached objects are stepped at the end in every case, with or
// without a flag.
void EntityAI::SimulateFlag(float deltaT, SimulationImportance precision) {
  Texture *texture = HasFlag();
  const int level = texture ? FlagProxyLevel() : -1;
  if (!texture) _shownFlag.Free();
  if (level >= 0) {
    // Held for the whole step, whichever way it ends.
    ShapeUsedLock lock(GetShape(), level);
    const EntityType *type = GetType();
    const int index = FindFlagProxy(level);
    const ProxyObjectTyped *entry = index >= 0 ? type->GetProxyObjects()->Get(level, index) : nullptr;
    if (entry && entry->obj) {
      const Object &proxy = *entry->obj;
      const Matrix4P transform = FlagWorldTransform(level, index, proxy, GetTransform());
      Vector3P velocity(0, 0, 0);
      if (_shownFlag) {
        // Speed by difference from the transform the flag last had, so it must be read before
        // SetTransform below overwrites it. A move of 0.5 in 0.05 s gives 10. A zero step, or a
        // flag made in this step, keeps the zero velocity.
        if (deltaT > 0) velocity = (transform.Position() - _shownFlag->GetTransform().Position()) * (1.0f / deltaT);
      } else {
        const RString &className = proxy.GetType()->GetName();
        const char *proxyName = entry->name.Data() ? entry->name.Data() : "";
        // The proxy's name as the model name the shape bank knows it by,
        // as the proxy's own object was made.
        const RString modelName = NormalizeModelName(entry->name);
        Ref<Entity> made =
            GWorld ? GWorld->NewNonAIVehicleWithID(className.Data(), modelName.Data() ? modelName.Data() : "")
                   : Ref<Entity>();
        // Only an entity that really is a flag is kept. Otherwise _shownFlag stays empty, and the
        // next step with a texture tries again.
        if (CastToFlag(made.GetRef())) {
          _shownFlag = made;
        } else {
          const RString debugName = made ? made->GetDebugName() : RString("");
          LogReportLine("No flag - %s,%s,%s", debugName.Data() ? debugName.Data() : "", proxyName,
                        className.Data() ? className.Data() : "");
          FailedCheck(NoFlagFile, NoFlagLine, "No flag");
        }
      }
      // Tested anew because the creation above may have failed.
      if (Flag *flag = CastToFlag(_shownFlag.GetRef())) {
        flag->SetTexture(texture);
        // Without a cloth the flag is neither moved nor stepped.
        if (flag->EnsureCloth(transform)) {
          flag->SetTransform(transform);
          flag->SetSpeed(velocity);
          flag->SimulateCloth(transform, deltaT, precision);
        }
      }
    }
  }
  // Each step may change the list; the links are copied first.
  const AutoArray<SoftLink<Entity>> attached = _attachedObjects;
  for (int i = 0; i < attached.Size(); ++i) {
    Entity *child = attached[i].GetLink();
    // The soft link may have lost its object, and an earlier child's step may have detached this
    // one, so both are checked just before the call.
    if (child && child->GetAttachedTo() == this) child->SimulateAttached(deltaT);
  }
}

// Queues at most one flag, at the first proxy with the flag simulation, then lets the base class
// draw its proxies. It relies on SimulateFlag having made _shownFlag.
void EntityAI::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                           const DrawParameters &dp, SortObject *entry) {
  Flag *flag = _flagShown ? CastToFlag(_shownFlag.GetRef()) : nullptr;
  const EntityType *type = GetType();
  if (flag && type && GScene) {
    // Uses the distance already in the sort entry; without an entry it is measured from the camera
    // to the parent, not to the flag.
    const float distance2 = entry ? entry->distance2 : FlagCameraDistance2(parentTransform.Position());
    for (int i = 0; i < type->GetProxyCount(level); ++i) {
      const Object *proxy = type->GetProxy(level, i);
      if (!proxy || !ProxySimulationIs(*proxy, FlagSimulation)) continue;
      const Matrix4P transform = FlagWorldTransform(level, i, *proxy, parentTransform);
      LODShapeWithShadow *model = flag->GetShape();
      const int flagLevel =
          model ? model->UseLevelFromDistance(distance2, FlagProxyScale(transform), FlagLodFactor()) : -1;
      // Leaves the loop and not the method, so the base class still draws when the flag has no
      // usable level.
      if (flagLevel < 0 || flagLevel == LODShape::NoLevel) break;
      if (Texture *texture = HasFlag()) {
        flag->SetTexture(texture);
        flag->SetTransform(transform);
        const int clipFlags = entry ? entry->_clipFlags : 63;
        // Without an entry, or when the entry has no root, this entity is its own root.
        Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
        GScene->AddProxyForDrawing(flag, this, flagLevel, level, clipFlags, distance2, transform, root);
      }
      break;
    }
  }
  Entity::DrawProxies(context, level, parentTransform, dp, entry);
}

// Covers the always-show proxies, and the flag proxies only while the flag is shown and exists. An
// entity without a type has nothing to wait for and is ready.
bool EntityAI::PrepareProxies(int level, const Matrix4P &transform, float distance2) const {
  const EntityType *type = GetType();
  if (!type) return true;
  const bool withFlag = _flagShown && _shownFlag;
  bool ready = true;
  for (int i = 0; i < type->GetProxyCount(level); ++i) {
    const Object *proxy = type->GetProxy(level, i);
    if (!proxy) continue;
    if (!ProxySimulationIs(*proxy, AlwaysShowSimulation) && !(withFlag && ProxySimulationIs(*proxy, FlagSimulation)))
      continue;
    LODShapeWithShadow *model = proxy->GetShape();
    if (!model) continue;
    const Matrix4P placed = transform * GetProxyTransform(level, i, *proxy);
    const int proxyLevel = model->UseLevelFromDistance(distance2, FlagProxyScale(placed), FlagLodFactor());
    // NoLevel means nothing will be drawn, so it does not hold the answer back; any other negative
    // level does, through the check below.
    if (proxyLevel == LODShape::NoLevel) continue;
    // Every proxy is asked, so that all the missing levels are requested.
    if (proxyLevel < 0 || !PrepareDrawnModelLevel(model, proxyLevel, distance2)) ready = false;
  }
  return ready;
}

// Sums the always-show proxies alone; the flag adds nothing. The level is chosen by distance and
// scale as in PrepareProxies.
int EntityAI::GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const {
  const EntityType *type = GetType();
  if (!type) return 0;
  int complexity = 0;
  for (int i = 0; i < type->GetProxyCount(level); ++i) {
    const Object *proxy = type->GetProxy(level, i);
    if (!proxy || !ProxySimulationIs(*proxy, AlwaysShowSimulation)) continue;
    LODShapeWithShadow *model = proxy->GetShape();
    if (!model) continue;
    const Matrix4P placed = transform * GetProxyTransform(level, i, *proxy);
    const int proxyLevel = model->UseLevelFromDistance(distance2, FlagProxyScale(placed), FlagLodFactor());
    // Only a level inside the model's range may be passed on to GetComplexity.
    if (proxyLevel < 0 || proxyLevel >= model->NLevels()) continue;
    complexity += proxy->GetComplexity(proxyLevel, placed);
  }
  return complexity;
}

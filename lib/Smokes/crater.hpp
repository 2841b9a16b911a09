#pragma once
// Craters and hit marks. A crater is the mark a hit leaves on the ground: a
// smoke of the crater model placed at the impact, fading away over its time
// to live, which may also run an effect type for a shorter time. A crater
// on a vehicle is the same mark glued to a vehicle's surface: it keeps its
// place and orientation on the vehicle as the vehicle moves. Both are
// created by the impact code and, on the other machines, from their
// creation messages 73 and 74.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/smoke.hpp"

namespace CraterSource {
// Source positions and texts of the craters' assertions.
constexpr const char *File = "Lib/crater";
constexpr int CreateLine = 160;
constexpr int CreateOnVehicleLine = 310;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateCrater *>(ctx.GetNetworkMessage())";
constexpr const char *CreateOnVehicleExpression =
    "dynamic_cast<NetworkMessageCreateCraterOnVehicle *>(ctx.GetNetworkMessage())";
} // namespace CraterSource

namespace CraterSaveText {
// The statement texts the saved state reports when a transfer fails.
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *EffectsType = "ar.Serialize(\"effectsType\", _effectsType, 1, RString())";
constexpr const char *EffectsTimeToLive = "ar.Serialize(\"effectsTimeToLive\", _effectsTimeToLive, 1)";
constexpr const char *Size = "ar.Serialize(\"size\", _size, 1)";
constexpr const char *Effects = "ar.Serialize(\"effects\", _effects, 1)";
constexpr const char *Attachment = "AttachedOnVehicle::Serialize(ar)";
constexpr const char *Crater = "Crater::Serialize(ar)";
} // namespace CraterSaveText

// The creation of a crater (73): the entity's creation items, then
// "timeToLive", "size", "effectsType", "effectsTimeToLive" and "alpha".
class NetworkMessageCreateCrater : public NetworkMessageCreateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  float timeToLive = 20;
  float size = 1;
  RString effectsType;
  float effectsTimeToLive = 0;
  float alpha = 1;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateCrater; }
};

// The creation of a crater on a vehicle (74): the crater's items, then
// "vehicle", "pos" and "dir" (model space of the vehicle).
class NetworkMessageCreateCraterOnVehicle : public NetworkMessageCreateCrater {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId vehicle;
  Vector3P pos{0, 0, 0};
  Vector3P dir{0, 1, 0};

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateCraterOnVehicle; }
};

// The figures a mark was made with, as the impact code gave them.
struct ImpactMark {
  RString effects;
  float effectsTimeToLive = 0;
  float timeToLive = 0;
  float size = 0;
  float alpha = 1;
};

extern const ObjectClassToken CraterClassToken;
extern const ObjectClassToken CraterOnVehicleClassToken;

class Crater : public Smoke, public TLinkBidir<> {
public:
  // The creator row's crater: identity transform, no model, no effects
  // type, effects time to live 0.1, time to live 20, size 1.
  explicit Crater(EntityType *type);
  // A smoke of the model animated once over the time to live, at the
  // transform, with its effects started (InitEffects).
  Crater(const Matrix4P &transform, LODShapeWithShadow *shape, EntityType *type, const RString &effectsType,
         const EffectValueContext &values, float effectsTimeToLive, float timeToLive, float size);
  // Leaves the list it is linked into.
  ~Crater() override;
  size_t GetClassSize() const override { return sizeof(Crater); }

  // Keeps the effects type, its time to live and the size; fades in over
  // 0.1 s and out over 0.6 x the time to live; with an effects type starts
  // the effect source on the crater with the factors 60 x size (intensity),
  // max(1.8 x size, min(effects time to live, 0.1) x 0.001) (interval),
  // 30 x size (fire intensity), 0.9 x size (fire interval) and the effects
  // time to live (life time).
  void InitEffects(const RString &effectsType, const EffectValueContext &values, float effectsTimeToLive,
                   float timeToLive, float size);

  // A crater does not animate its levels.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {}
  void Deanimate(int level, bool skinned) override {}
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Above precision level 1 the crater is marked for deletion (and still
  // stepped once); the effects are stepped (their end does not end the
  // crater), then the smoke, whose fade ends it.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The smoke's keys, then "effectsType", "effectsTimeToLive", "size" and
  // "effects".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- network transfer ----
  // Create 73 and the entity's position message; no update or damage.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Creation, when sending: the entity's items, then the five crater
  // items. Other classes: the entity's transfer.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The crater a received creation message describes; none when the
  // entity made is no crater, an item cannot be read or a figure is not
  // finite. A crater on a vehicle then reads its own three items.
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

  const RString &GetEffectsType() const { return _effectsType; }
  float GetEffectsTimeToLive() const { return _effectsTimeToLive; }
  float GetSize() const { return _size; }
  const EffectsSource &GetEffects() const { return _effects; }
  EffectsSource &Effects() { return _effects; }
  // The figures the crater was made with.
  const ImpactMark &Mark() const;

protected:
  // The crater's five creation items.
  int32_t TransferCraterItems(NetworkMessageContext &context);

  float _size = 1;
  RString _effectsType;
  float _effectsTimeToLive = 0;
  EffectsSource _effects;

private:
  mutable ImpactMark _mark;
};

class CraterOnVehicle : public Crater, public AttachedOnVehicle {
public:
  // The default direction of a mark, taken for a direction too short to
  // have one.
  static Vector3P DefaultDirection() { return Vector3P(0, 1, 0); }
  static constexpr float MinDirection = 1e-6f;

  // The creator row's mark for network copies: no vehicle.
  explicit CraterOnVehicle(EntityType *type);
  // The crater at the identity transform, attached to the vehicle at the
  // model-space position with the model-space surface normal, then placed
  // on the vehicle.
  CraterOnVehicle(LODShapeWithShadow *shape, EntityType *type, const RString &effectsType,
                  const EffectValueContext &values, float effectsTimeToLive, float timeToLive, float size,
                  Object *vehicle, const Vector3P &position, const Vector3P &direction);
  size_t GetClassSize() const override { return sizeof(CraterOnVehicle); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // Places the mark on the vehicle's current transform M: its direction
  // is the normal in world space (or M's up when the normal is within 0.9
  // of it, with M's direction as up hint), scaled by the size, at M
  // applied to the position. Nothing without the vehicle.
  void UpdatePosition() override;

  // The attachment's keys, then the crater's; placed on the vehicle after
  // the second loading pass.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Creation, when sending: the crater's items, then "vehicle", "pos" and
  // "dir"; when receiving only these three (a direction shorter than 1e-6
  // becomes (0, 1, 0)), and the mark is placed on the vehicle.
  int32_t TransferMsg(NetworkMessageContext &context) override;

  // The hit object, as the impact code names it.
  Object *GetObject() const { return GetVehicle(); }
  const Vector3P &GetDirection() const { return GetModelDirection(); }

  // The direction, or the default one where it is too short or not finite.
  static Vector3P UsableDirection(const Vector3P &direction);
};

#pragma once
// A fireplace: an AI entity that soldiers light and put out through the
// action menu (and scripts through their command). While it burns the
// fire effects of its type run. Its burning state travels in its own
// update message and in saved games; a remote fireplace is switched by
// asking its owner.
#include <cstdint>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Smokes/entityEffects.hpp"

namespace FireplaceSource {
// Source position of the fireplace's assertions.
constexpr const char *File = "Lib/fireplace";
constexpr int TransferLine = 105;
constexpr int ErrorLine = 125;
constexpr const char *TransferExpression = "dynamic_cast<NetworkMessageUpdateFireplace *>(ctx.GetNetworkMessage())";
constexpr const char *ErrorExpression = "_finite(error)";
} // namespace FireplaceSource

// The update of a fireplace: the AI entity's items, then "burning".
class NetworkMessageUpdateFireplace : public NetworkMessageUpdateVehicleAI {
public:
  // The error weight of a changed burning state.
  static constexpr float BurningErrorCoef = 100.0f;
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  bool burning = false;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

extern const ObjectClassToken FireplaceClassToken;

class Fireplace : public EntityAI {
public:
  // The kind of effect values the fire effects evaluate against.
  static constexpr int32_t EffectsKind = 6;
  // The action menu offers the fireplace within this distance (squared).
  static constexpr float ActionDistance2 = 25.0f;

  // Unlit; the effects from the type's class "effects".
  Fireplace(EntityAIType *type, bool fullCreate);
  size_t GetClassSize() const override { return sizeof(Fireplace); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  bool IsBurning() const { return _burning; }
  // Lights the fire or puts it out: a local fireplace at once, a remote
  // one asks its owner (which sends its state back in its update).
  void Inflame(bool burning);
  const EntityEffects &GetEffects() const { return _effects; }

  // The effects step with the one value 1 (full intensity), shown only
  // while burning; then the AI entity's step.
  void Simulate(float deltaT, SimulationImportance precision) override;

  // ---- actions ----
  // "FireInflame" and "FirePutDown" need no further check.
  bool CheckAction(int32_t actionType, AIBrain *unit) const override;
  // "FireInflame" lights, "FirePutDown" puts out (Inflame).
  bool PerformAction(Action *action, AIBrain *unit) override;
  // After the AI entity's actions: for a unit on foot that is not busy
  // lighting or putting out a fire, "FirePutDown" while burning, else
  // "FireInflame". With strict only within 5 m in front of the person.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;

  // ---- network transfer ----
  // The update class is 137; other classes as the AI entity.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The update moves "burning" after the AI entity's items; an update
  // context of another data class is reported and moves nothing.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The AI entity's error, + 100 for an update whose "burning" differs; a
  // result that is not finite is reported.
  float CalculateError(NetworkMessageContext &context) override;

  // The AI entity's state, then "burning" (default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  bool _burning = false;
  EntityEffects _effects;
};

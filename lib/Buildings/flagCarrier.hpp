#pragma once
// Flag poles: an AI entity that holds the flag of one side (a picture and
// the side it belongs to). While nobody owns the flag it waves on the pole;
// a soldier of an enemy side who stands by the pole may take it, and after
// two seconds it is his until it is given to someone else or returned.
// Ownership is decided on the machine where the pole is local and reaches
// the others through the pole's update message (70) and the network
// manager's flag-carrier notice.
#include <cstdint>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"

class Texture;

class FlagCarrierType : public EntityAIType {
public:
  // Take progress per second: a flag is taken in 2 s.
  static constexpr float DefaultTakeSpeed = 0.5f;

  using EntityAIType::EntityAIType;
  // The AI type's load; the take speed is always 0.5.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsAbstract() const override { return false; }
  // The AI type's level data, then that of the model's own animation
  // holder when it has one (released in the opposite order).
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  bool NeedsEntity() const override { return true; }
  bool NeedsSimulationFirst() const override { return false; }
  bool NeedsSimulationSecond() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
  // "flag" (without case) reads the pole's take progress; other sources
  // are the AI type's.
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;
  using EntityAIType::CreateAnimationSource;

  float GetTakeSpeed() const { return _takeSpeed; }

private:
  float _takeSpeed = DefaultTakeSpeed;
};

// The pole's update: the AI entity's update, then "flagOwner",
// "flagOwnerWanted", "flagTexture" and "flagSide".
class NetworkMessageUpdateFlag : public NetworkMessageUpdateVehicleAI {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId flagOwner;
  NetworkId flagOwnerWanted;
  RString flagTexture;
  int32_t flagSide = EntityAI::FlagSideUnknown;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

extern const ObjectClassToken FlagCarrierClassToken;

class FlagCarrier : public EntityAI {
public:
  static constexpr float SimulationStep = 0.03f;
  // The error each differing flag item adds to an update.
  static constexpr float FlagItemError = 100.0f;

  FlagCarrier(EntityAIType *type, bool fullCreate);
  ~FlagCarrier() override;
  size_t GetClassSize() const override { return sizeof(FlagCarrier); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  int IsAnimated(int level) const override { return 0; }
  bool IsPlayerControlled() const override { return false; }

  // The AI entity's part, then "flagOwner", "flagOwnerWanted",
  // "flagTexture" (its name; an empty one loads no texture) and "flagSide".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The AI entity's steps and the flag's, then the taking: a taker without
  // a brain is dropped (locally); after 1 / take speed seconds the local
  // pole gives the flag to the taker, who is told so.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // To an enemy unit on foot within reach: "TakeFlag" (27) while nobody
  // takes the flag; to the person taking it: "CancelTakeFlag" (85).
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;

  Texture *GetFlagTexture() const override { return _flagTexture.GetRef(); }
  // The flag shows on the pole only while nobody owns it.
  Texture *HasFlag() const override { return _flagOwner.NotNull() ? nullptr : _flagTexture.GetRef(); }
  // A picture name loads the pole's flag texture; an empty name removes
  // the flag and takes it back from its owner.
  void SetFlagTexture(const RString &name) override;
  Person *GetFlagOwner() const override { return _flagOwner.GetLink(); }
  // On the local pole only. While nobody owns the flag a person starts to
  // take it; an owned flag goes to the person (null: back to the pole),
  // and the old and new owners are told.
  void SetFlagOwner(Person *person) override;
  int GetFlagSide() const override { return _flagSide; }
  void SetFlagSide(int side) override { _flagSide = side; }
  // Ends the taking of a flag nobody owns yet.
  void CancelTakeFlag() override;

  Person *GetFlagOwnerWanted() const { return _flagOwnerWanted.GetLink(); }
  float GetTakeProgress() const { return _takeProgress; }
  int32_t GetTakeStart() const { return _takeStart; }

  // ---- network ----
  // Create 65, update 70, position 67, damage 121.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The update moves the flag items after the AI entity's; a received
  // texture name that could lead out of the data folder (a drive, a
  // leading '/', a ".." component) loads no texture.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  float CalculateError(NetworkMessageContext &context) override;

private:
  float TakeSpeed() const;
  // The person learns the pole whose flag he carries (null: none), a
  // remote one through the network manager.
  void TellFlagCarrier(Person *person, EntityAI *carrier);

  Ref<Texture> _flagTexture;
  int32_t _flagSide = FlagSideUnknown;
  SoftLink<Person> _flagOwner;
  SoftLink<Person> _flagOwnerWanted;
  int32_t _takeStart = 0;
  float _takeProgress = 0;
};

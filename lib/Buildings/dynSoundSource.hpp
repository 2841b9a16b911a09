#pragma once
// An entity standing in the world that plays a dynamic sound at its place:
// made with a sound name by scripts, the world's sound sources and mission
// sound objects, without one by the creator of the simulation
// "dynamicsound", and from a peer's creation message (type 174). It is
// saved by the name of its sound and never deletes itself.
#include "Es/Strings/rString.hpp"
#include "lib/Buildings/dynSound.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityMessages.hpp"

namespace DynSoundSourceSource {
// Source position of the message-class assertion.
constexpr const char *File = "lib/dynSound";
constexpr int CreateLine = 0;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateDynSoundSource *>(ctx.GetNetworkMessage())";
// The statement a failed transfer of the name reports.
constexpr const char *NameStatement = "ar.Serialize(\"name\", name, 1, RString())";
} // namespace DynSoundSourceSource

// The creation message of a dynamic sound source: the entity's creation
// items, then "soundName".
class NetworkMessageCreateDynSoundSource : public NetworkMessageCreateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  RString soundName;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateDynSoundSource; }
};

class DynSoundSource : public Entity {
public:
  // A source of the internal type "#dynamicsound", without a model; with a
  // name it plays the dynamic sound of that name.
  explicit DynSoundSource(const RString &sound = RString());
  ~DynSoundSource() override;

  size_t GetClassSize() const override { return sizeof(DynSoundSource); }
  bool MustBeSaved() const override { return true; }
  // The entity's state, then "name" (the sound's name; empty for none).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Steps the sound; the source stays until its owner removes it.
  void Simulate(float deltaT, SimulationImportance precision) override;

  // The name of the dynamic sound it plays; empty while it has none.
  RString GetSoundName() const;
  // Plays the dynamic sound of the name from now on (none for an empty one).
  void SetSound(const RString &sound);
  DynSoundObject *GetSoundObject() const { return _sound.GetRef(); }

  // ---- network ----
  // Creation 174, position update 67, nothing else.
  int32_t GetNMType(int32_t messageClass) const override;
  int32_t TransferMsg(NetworkMessageContext &context) override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The entity of a creation message, given the sound "soundName" names.
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

private:
  Ref<DynSoundObject> _sound;
};

// The creator of the simulation "dynamicsound": a source without a sound.
Ref<Object> CreateDynSoundSource(EntityType *type, bool fullCreate);

/*
 * Puts a dynamic sound into the world as an entity, with the sound's name as the state it adds to
 * that entity. Construction, loading and a received creation message all end in SetSound, which
 * replaces the DynSoundObject that Simulate steps. Saving and sending read the name back from that
 * object.
 */
#include "lib/Buildings/dynSoundSource.hpp"

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleTypes.hpp"

void NetworkMessageCreateDynSoundSource::CreateFormat(NetworkMessageFormat &format) {
  // The base class adds its items first; the item added here is bound by the same name in
  // BindMembers, so the two must change together.
  NetworkMessageCreateVehicle::CreateFormat(format);
  format.Add("soundName", NDTString, NCTNone, RString());
}

void NetworkMessageCreateDynSoundSource::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("soundName", &NetworkMessageCreateDynSoundSource::soundName);
}

DynSoundSource::DynSoundSource(const RString &sound)
    : Entity(nullptr, VehicleTypes().New("#dynamicsound"), CreateObjectId{}) {
  SetSound(sound);
}

DynSoundSource::~DynSoundSource() = default;

void DynSoundSource::SetSound(const RString &sound) {
  // Even for an unchanged name a new object is made, with its timer at 0, so the sound starts
  // afresh; the wave of a released object finishes its pass.
  _sound = sound.IsEmpty() ? nullptr : new DynSoundObject(sound);
}

RString DynSoundSource::GetSoundName() const { return _sound ? _sound->GetName() : RString(); }

void DynSoundSource::Simulate(float deltaT, SimulationImportance precision) {
  if (_sound) _sound->Simulate(this, deltaT, precision);
}

LSError DynSoundSource::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), "base::Serialize(ar)");
  RString name = ar.IsSaving() ? GetSoundName() : RString();
  PAR_CHECK_AS(ar.Serialize("name", name, 1, RString()), DynSoundSourceSource::NameStatement);
  // Applying the name in the first pass alone keeps a later pass from remaking the sound object.
  if (ar.IsLoading() && ar.GetPass() == 1) SetSound(name);
  return LSOK;
}

// ---- network ----

int32_t DynSoundSource::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateDynSoundSource;
  case NMCUpdatePosition: return Entity::GetNMType(messageClass);
  // -1 stands for a message class this entity has no message type for.
  default: return -1;
  }
}

void DynSoundSource::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageCreateDynSoundSource::CreateFormat(format);
  NetworkMessageCreateDynSoundSource::BindMembers(format);
}

int32_t DynSoundSource::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateDynSoundSource *>(context.GetNetworkMessage())) {
    FailedAssertion(DynSoundSourceSource::File, DynSoundSourceSource::CreateLine,
                    DynSoundSourceSource::CreateExpression);
    return TMBadMessage;
  }
  // The receiving side takes nothing here: CreateFromMessage reads the name once the entity
  // exists.
  if (!context.IsSending()) return TMOK;
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  RString soundName = GetSoundName();
  if (const TMError e = context.Transfer("soundName", soundName); TransferFailed(e)) return e;
  return TMOK;
}

Ref<Entity> DynSoundSource::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  if (!entity) return entity;
  RString soundName;
  // A missing or empty name is no failure; the entity is returned as the base made it.
  if (TransferFailed(context.Read("soundName", soundName)) || soundName.IsEmpty()) return entity;
  // A peer may name another type in the message: only a sound source
  // takes the sound.
  if (auto *source = dynamic_cast<DynSoundSource *>(entity.GetRef())) source->SetSound(soundName);
  return entity;
}

// Both arguments are ignored, because the constructor looks up its own type.
Ref<Object> CreateDynSoundSource(EntityType *, bool) { return Ref<Object>(new DynSoundSource()); }

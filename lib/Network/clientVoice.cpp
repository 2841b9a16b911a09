// The client's radio channels and voice: which radio channel a chat channel
// means for a unit, which players a channel reaches, the voice channel, the
// voice masks of "CfgVoiceMask", and the voice values passed on to the
// session transport.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

// Each step allows for a missing unit, group or center, so a unit without the needed part gives
// null quietly. Only a channel number outside 0 to 5 is logged. Channel 0 does not depend on the
// unit at all.
RadioChannel *GetUnitRadioChannel(AIBrain *unit, int32_t channel) {
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  AICenter *center = group ? group->GetCenter() : nullptr;
  switch (channel) {
  case 0: return GWorld ? GWorld->GetRadio() : nullptr;
  case 1: return center ? center->GetSideRadio() : nullptr;
  case 2: return center ? center->GetCommandRadio() : nullptr;
  case 3: return group ? group->GetRadio() : nullptr;
  case 4: {
    // The cast gives null both for a unit on foot and for a vehicle that is not a Transport.
    auto *vehicle = dynamic_cast<Transport *>(unit ? unit->GetInVehicle() : nullptr);
    return vehicle ? vehicle->GetRadio() : nullptr;
  }
  case 5: {
    Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
    return person ? person->GetRadioChannel() : nullptr;
  }
  default: LogReportLine("Client: Bad radio channel %d", channel); return nullptr;
  }
}

namespace {

// A unit other than the own one that is alive and led by a player adds
// that player's id.
void AddChannelPlayer(AutoArray<int32_t> &list, const AIBrain *unit, const AIBrain *own) {
  // The null test comes first because callers pass group slots and leaders unchecked.
  if (!unit || unit == own || unit->GetLifeState() == 1) return;
  const Person *person = CastToPerson(unit->GetPerson());
  if (!person) return;
  const int32_t player = person->GetRemotePlayer();
  // 1 is the id for no player, as in FindPlayerByText, so units led by the computer add nothing.
  if (player != 1) list.Add(player);
}

void AddGroupPlayers(AutoArray<int32_t> &list, const AIGroup &group, const AIBrain *own) {
  for (int i = 0; i < group.NUnits(); ++i) AddChannelPlayer(list, group.GetUnit(i), own);
}

} // namespace

// The crew members of a vehicle other than the own person that are alive
// and led by a player; the walk visits the whole crew.
class PlayersInVehicleFunc : public ICrewFunc {
public:
  // Keeps a reference to the caller's list, so the list must outlive this object.
  PlayersInVehicleFunc(const Person *own, AutoArray<int32_t> &list) : _own(own), _list(list) {}
  bool operator()(Person *person) override {
    // False on every path, including the one that adds a player, keeps the walk going to the last
    // crew member.
    if (!person || person == _own) return false;
    const AIBrain *brain = person->GetBrain();
    if (!brain || brain->GetLifeState() == 1) return false;
    const int32_t player = person->GetRemotePlayer();
    if (player != 1) _list.Add(player);
    return false;
  }

private:
  const Person *_own;
  AutoArray<int32_t> &_list;
};

void NetworkClientEndpoint::GetChannelPlayers(AutoArray<int32_t> &list, int32_t channel) const {
  // Emptied before any test, so each early return leaves an empty list and not the players of an
  // earlier call.
  list.Clear();
  if (channel == 0) {
    FailedCheck(NetworkClientSource::ChannelPlayersFile, NetworkClientSource::GlobalChannelPlayersLine,
                "Do not call for global channel");
    return;
  }
  const Person *ownPerson = GWorld ? CastToPerson(GWorld->GetRealPlayer()) : nullptr;
  const AIBrain *own = ownPerson ? ownPerson->GetBrain() : nullptr;
  // Without an own unit there is nobody to leave out and no group to start from.
  if (!own) return;
  const AIGroup *group = own->GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  switch (channel) {
  case 1:
  case 2:
    if (!center) return;
    // Slots are numbered from 1 up to and including NGroupSlots(), and a slot may be empty.
    for (int i = 1; i <= center->NGroupSlots(); ++i) {
      const AIGroup *member = center->GetGroup(i);
      if (!member) continue;
      // Channel 1 reaches all units of the side, channel 2 the group leaders. With three groups of
      // four living players, one of them led by the own unit, channel 1 lists 11 players and
      // channel 2 lists 2.
      if (channel == 1)
        AddGroupPlayers(list, *member, own);
      else
        AddChannelPlayer(list, member->Leader(), own);
    }
    return;
  case 3:
    if (group) AddGroupPlayers(list, *group, own);
    return;
  case 4:
    // Crew members are compared by person, not by brain as in the group channels, so the functor
    // gets ownPerson.
    if (const auto *vehicle = dynamic_cast<const Transport *>(own->GetInVehicle())) {
      PlayersInVehicleFunc func(ownPerson, list);
      (void)vehicle->ForEachCrew(func);
    }
    return;
  // Channel 5 and unknown numbers give an empty list without a report.
  default: return;
  }
}

void NetworkClientEndpoint::SetVoiceChannel(int32_t channel) {
  // -1 means no voice channel and turns the switch off; any other number, 0 included, turns it on.
  // The channel is remembered even when there is no transport.
  if (_transport) _transport->SetVoiceSwitch(channel != -1);
  _voiceChannel = channel;
}

namespace {

// The four values of the mask's "CfgVoiceMask" class in the transport's
// order; false when there is no such class. A missing entry reads 0.
bool ReadVoiceMask(const RString &name, VoiceMaskParams &params) {
  // Nothing is written to params until the mask's class is found, so a false answer leaves it as
  // it was.
  ParamEntryPtr masks = Pars().FindEntry("CfgVoiceMask");
  if (!masks || !masks->IsClass() || !name.Data()) return false;
  ParamEntryPtr mask = masks->FindEntry(name.Data());
  if (!mask || !mask->IsClass()) return false;
  // The position in this array is the position in params.values, so the order must match what the
  // transport expects.
  const char *const names[4] = {"specEnergyWeight", "pitchScale", "whisperValue", "roboticValue"};
  for (int i = 0; i < 4; ++i) {
    ParamEntryPtr entry = mask->FindEntry(names[i]);
    params.values[i] = entry ? entry->GetFloat() : 0.0f;
  }
  return true;
}

// StartVoice is given a function to call; this one does nothing.
void ClientVoiceCallback(void *) {}

} // namespace

void NetworkClientEndpoint::InitVoice(bool flag) {
  if (!_transport) return;
  VoiceMaskParams params;
  const bool found = ReadVoiceMask(GVoiceMask, params);
  // A mask that cannot be found does not stop the voice from starting: null is passed in place of
  // the four values.
  _transport->StartVoice(found ? params.values : nullptr, &ClientVoiceCallback, flag);
}

void NetworkClientEndpoint::SetVoiceMask(const RString &name) {
  VoiceMaskParams params;
  // An unknown name sends nothing to the transport. This differs from InitVoice, which goes on
  // without a mask.
  if (_transport && ReadVoiceMask(name, params)) _transport->SetVoiceMask(params.values);
}

void NetworkClientEndpoint::SetVoicePosition(int32_t player, const float position[3], const float speed[3]) {
  // This and the calls below hand their values on unchanged, and without a transport they do
  // nothing, so game code may call them before a session exists.
  if (_transport) _transport->SetVoicePosition(player, position, speed);
}

void NetworkClientEndpoint::SetVoiceListener(const float position[3], const float speed[3]) {
  if (_transport) _transport->SetVoiceListener(position, speed);
}

void NetworkClientEndpoint::SetVoiceObstruction(int32_t player, const float values[3]) {
  if (_transport) _transport->SetVoiceObstruction(player, values);
}

void NetworkClientEndpoint::SetVoiceAccommodation(int32_t player, float first, float second) {
  if (_transport) _transport->SetVoiceAccommodation(player, first, second);
}

void NetworkClientEndpoint::SetVoiceVolume(int32_t player, float volume, float speech) {
  if (_transport) _transport->SetVoiceVolume(player, volume, speech);
}

void NetworkClientEndpoint::CloseSession() {
  if (_transport) _transport->CloseSession();
}

void NetworkClientEndpoint::CloseVoice() {
  if (_transport) _transport->CloseVoice();
}

// Sounds, music, radio texts, chat lines, radio trigger texts and dynamic
// sound sources for scripts.
#include "lib/Commands/soundRadioCommands.hpp"

#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace soundradiocmd {

// The settings of a sound played by playSound: positional, heard with its
// titles within 100 m, at normal speed.
constexpr bool PlayedSoundPositional = true;
constexpr float PlayedSoundTitleDistance = 100.0f;
constexpr float PlayedSoundTitleSpeed = 1.0f;
// How long a radio text waits to be spoken.
constexpr float TextTimeToLive = 2.0f;
// The list kind under which dynamic sound sources are announced.
constexpr int32_t SoundSourceListKind = 6;
// Radio calls 1 to 10 are the activation kinds from "ALPHA" on.
constexpr int RadioCalls = 10;

// The values go out as the channel numbers of SendChatLine and SendHQChatLine, so changing one
// moves its lines to another channel. The enum is unscoped so that they convert to int32_t without
// a cast.
enum ChatChannel : int32_t { ChatGlobal = 0, ChatSide = 1, ChatCommand = 2, ChatGroup = 3, ChatVehicle = 4 };

// A string without data counts as empty too, and the null test has to come first because the
// second test reads the first character.
bool IsEmpty(const RString &text) { return !text.Data() || !*text.Data(); }

// The commanding brain of an AI entity; null for other objects.
AIBrain *CommanderOf(Object *object) {
  EntityAI *entity = CastToEntityAI(object);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// Null passes through at each step, so no brain, no group or no centre all end as null and callers
// can hand the result straight to CentreChannel without testing it.
AICenter *GroupCenterOf(AIBrain *brain) {
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group ? group->GetCenter() : nullptr;
}

RadioChannel *GlobalChannel() { return GWorld ? GWorld->GetRadio() : nullptr; }

// One centre has two channels, and the flag picks between them: true gives the command channel,
// false the side channel. A null centre gives a null channel, which the callers take as nothing to
// send on.
RadioChannel *CentreChannel(AICenter *center, bool command) {
  if (!center) return nullptr;
  return command ? center->GetCommandRadio() : center->GetSideRadio();
}

RadioChannel *GroupChannel(AIBrain *brain) {
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group ? group->GetRadio() : nullptr;
}

// The dynamic_cast gives null both for a unit in no vehicle and for one in something that is no
// Transport, so one test covers the two cases.
RadioChannel *VehicleChannel(AIBrain *brain) {
  auto *vehicle = brain ? dynamic_cast<Transport *>(brain->GetInVehicle()) : nullptr;
  return vehicle ? vehicle->GetRadio() : nullptr;
}

RadioChannel *DirectChannel(AIBrain *brain) {
  Person *person = brain ? CastToPerson(brain->GetPerson()) : nullptr;
  return person ? person->GetRadioChannel() : nullptr;
}

// A missing channel counts as not audible, so a chat line whose channel cannot be found is dropped
// without a separate test in the callers.
bool IsAudible(const RadioChannel *channel) { return channel && channel->IsAudible(); }

// A radio text from the object's commanding brain on the channel found
// for it.
GameValue TransmitFromObject(const GameValue &object, const GameValue &text, RadioChannel *(*find)(AIBrain *)) {
  AIBrain *brain = CommanderOf(GetValueObject(object));
  // The finder settles which object is heard where. GroupChannel, VehicleChannel and DirectChannel
  // answer null for a null brain, and the message object is made only once a channel exists to
  // take it.
  RadioChannel *channel = find(brain);
  if (channel) channel->Transmit(new RadioMessageText(text.GetString(), brain, TextTimeToLive));
  return GameValue();
}

// The [side, HQ identity] operand; false after its DIM or TYPE error.
bool ReadHQSender(GameState *state, const GameValue &sender, int32_t &side, RString &identity) {
  // The size is checked before the elements are read, and the first wrong type ends the checks, so
  // one operand reports one error. Both outputs are written only on success.
  const GameArrayType &array = sender.GetArray();
  if (!CheckArraySize(state, array, 2)) return false;
  if (!CheckType(state, array[0], GameSide) || !CheckType(state, array[1], GameString)) return false;
  side = GetValueSide(array[0]);
  identity = array[1].GetString();
  return true;
}

// CentreRadio needs this separate question because it sends through Transmit, while CentreChat
// gets the same answer from the call that adds its line.
bool HasHQIdentity(const RString &identity) {
  // Asked without sending: the answer says whether the class exists.
  return SendHQChatLine(ChatSide, identity, RString(), false);
}

// sideRadio and commandRadio.
GameValue CentreRadio(GameState *state, const GameValue &sender, const GameValue &text, bool command) {
  // An operand that is no array is a speaking object, whose own group leads to the centre. An
  // array names the side directly and has no unit behind it, so its message carries the identity
  // in place of a brain.
  if (sender.GetType() != GameArray) {
    AIBrain *brain = CommanderOf(GetValueObject(sender));
    RadioChannel *channel = CentreChannel(GroupCenterOf(brain), command);
    if (channel) channel->Transmit(new RadioMessageText(text.GetString(), brain, TextTimeToLive));
    return GameValue();
  }
  int32_t side = 0;
  RString identity;
  if (!ReadHQSender(state, sender, side, identity)) return GameValue();
  // The identity is checked before the channel is looked up, so an unknown one reports the general
  // error even when the side has no centre or there is no world.
  if (!HasHQIdentity(identity)) {
    state->SetError(EvalGen);
    return GameValue();
  }
  RadioChannel *channel = CentreChannel(GWorld ? GWorld->GetCenter(side) : nullptr, command);
  if (channel) channel->Transmit(new RadioMessageText(text.GetString(), identity, TextTimeToLive));
  return GameValue();
}

// sideChat and commandChat.
GameValue CentreChat(GameState *state, const GameValue &sender, const GameValue &text, bool command) {
  const int32_t chatChannel = command ? ChatCommand : ChatSide;
  if (sender.GetType() != GameArray) {
    AIBrain *brain = CommanderOf(GetValueObject(sender));
    if (brain && IsAudible(CentreChannel(GroupCenterOf(brain), command)))
      SendChatLine(chatChannel, brain, text.GetString(), true);
    return GameValue();
  }
  int32_t side = 0;
  RString identity;
  if (!ReadHQSender(state, sender, side, identity)) return GameValue();
  // The audibility is passed on as a flag and does not skip the call: SendHQChatLine must run in
  // either case, because its answer is what tells an unknown identity, and that is an error even
  // when no line would be shown.
  const bool audible = IsAudible(CentreChannel(GWorld ? GWorld->GetCenter(side) : nullptr, command));
  if (!SendHQChatLine(chatChannel, identity, text.GetString(), audible)) state->SetError(EvalGen);
  return GameValue();
}

// A chat line from the object's commanding brain while the channel found
// for it is audible.
GameValue ChatFromObject(const GameValue &object, const GameValue &text, int32_t chatChannel,
                         RadioChannel *(*find)(AIBrain *)) {
  AIBrain *brain = CommanderOf(GetValueObject(object));
  // The brain needs its own test because GlobalChannelFor ignores its argument and finds the
  // world's channel even for a null brain, which would leave the line without a sender.
  if (brain && IsAudible(find(brain))) SendChatLine(chatChannel, brain, text.GetString(), true);
  return GameValue();
}

// The brain goes unused; the parameter is there so that the function fits the finder type that
// TransmitFromObject and ChatFromObject take.
RadioChannel *GlobalChannelFor(AIBrain *) { return GlobalChannel(); }
RadioChannel *SideChannelFor(AIBrain *brain) { return CentreChannel(GroupCenterOf(brain), false); }
RadioChannel *CommandChannelFor(AIBrain *brain) { return CentreChannel(GroupCenterOf(brain), true); }

// The empty name is handled before the lookup because it is a request to stop and not an unknown
// track. The start time has no effect in that case.
void StartMusic(const RString &name, float startTime) {
  if (!GSoundScene) return;
  if (IsEmpty(name)) {
    GSoundScene->StopMusic();
    return;
  }
  SoundPars pars;
  if (FindMusic(name, pars)) GSoundScene->StartMusic(pars, startTime);
}

// The "sound" of the vehicle class; empty when there is none.
RString SoundOfVehicleType(const RString &type) {
  // Each level is tested before the next is entered, as a configuration may lack the section, the
  // class or the entry. The last test also turns away a "sound" that is a class or an array, since
  // only a plain entry has one value to return.
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  if (!vehicles || !vehicles->IsClass() || IsEmpty(type)) return RString();
  ParamEntryPtr cls = vehicles->FindEntry(type.Data());
  if (!cls || !cls->IsClass()) return RString();
  ParamEntryPtr sound = cls->FindEntry("sound");
  if (!sound || sound->IsClass() || sound->IsArray()) return RString();
  return sound->GetValue();
}

} // namespace soundradiocmd

namespace sndradio = soundradiocmd;

GameValue PlaySound(GameState *, const GameValue &name) {
  if (!GWorld) return GameValue();
  // The two null arguments stand where Say in speechCommands.cpp passes the speaker and the
  // addressee: this sound has neither.
  Ref<SoundOnVehicle> sound = new SoundOnVehicle(name.GetString(), nullptr, sndradio::PlayedSoundPositional,
                                                 sndradio::PlayedSoundTitleDistance, sndradio::PlayedSoundTitleSpeed, nullptr);
  GWorld->InsertEntity(sound);
  return GameValue();
}

GameValue PlayMusic(GameState *state, const GameValue &operand) {
  if (operand.GetType() != GameArray) {
    sndradio::StartMusic(operand.GetString(), 0);
    return GameValue();
  }
  const GameArrayType &array = operand.GetArray();
  // The size is checked first because the next line reads elements 0 and 1.
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return GameValue();
  const float startTime = array[1].GetScalar();
  // A time that is no number would become the wave's play position.
  if (!std::isfinite(startTime)) return GameValue();
  sndradio::StartMusic(array[0].GetString(), startTime);
  return GameValue();
}

// True tells a script that there is nothing to wait for, so every way of having no wave gives
// true. False comes only from a wave that exists and is not ready yet.
GameValue SoundPreload(GameState *, const GameValue &name) {
  // A name beginning with '@' names a file directly, preloaded only by a
  // relative name: the names that lead out of the game folder make no wave.
  const RString text = name.GetString();
  SoundPars pars;
  if (text.Data() && text.Data()[0] == '@') {
    // The test and the stored name both leave out the '@': "@music/a.ogg" is checked and loaded as
    // "music/a.ogg". A lone "@" leaves an empty name, which gives true here or at the empty-name
    // test below.
    if (!Platform::IsRelativeDataName(text.Data() + 1)) return GameValue(true);
    pars.name = RString(text.Data() + 1);
  } else if (!FindSound(text, pars)) {
    return GameValue(true);
  }
  if (!GSoundSystem || sndradio::IsEmpty(pars.name)) return GameValue(true);
  Ref<AbstractWave> wave = GSoundSystem->CreateWave(pars.name.Data(), false, true);
  if (!wave) return GameValue(true);
  // The state is read once, without waiting, so a script that gets false has to ask again.
  return GameValue(wave->IsReady());
}

GameValue ObjGlobalRadio(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::TransmitFromObject(object, text, sndradio::GlobalChannelFor);
}

GameValue ObjSideRadio(GameState *state, const GameValue &sender, const GameValue &text) {
  return sndradio::CentreRadio(state, sender, text, false);
}

GameValue ObjCommandRadio(GameState *state, const GameValue &sender, const GameValue &text) {
  return sndradio::CentreRadio(state, sender, text, true);
}

GameValue ObjGroupRadio(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::TransmitFromObject(object, text, sndradio::GroupChannel);
}

GameValue ObjVehicleRadio(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::TransmitFromObject(object, text, sndradio::VehicleChannel);
}

GameValue ObjDirectRadio(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::TransmitFromObject(object, text, sndradio::DirectChannel);
}

GameValue ObjGlobalChat(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::ChatFromObject(object, text, sndradio::ChatGlobal, sndradio::GlobalChannelFor);
}

GameValue ObjSideChat(GameState *state, const GameValue &sender, const GameValue &text) {
  return sndradio::CentreChat(state, sender, text, false);
}

GameValue ObjCommandChat(GameState *state, const GameValue &sender, const GameValue &text) {
  return sndradio::CentreChat(state, sender, text, true);
}

GameValue ObjGroupChat(GameState *, const GameValue &object, const GameValue &text) {
  return sndradio::ChatFromObject(object, text, sndradio::ChatGroup, sndradio::GroupChannel);
}

// The operand is the vehicle itself, where ObjVehicleRadio takes a unit and finds the vehicle it
// sits in. That is why ChatFromObject is not used: the channel comes from the vehicle and the
// sender is its commander.
GameValue ObjVehicleChat(GameState *, const GameValue &vehicleValue, const GameValue &text) {
  auto *vehicle = dynamic_cast<Transport *>(GetValueObject(vehicleValue));
  if (!vehicle) return GameValue();
  AIBrain *brain = vehicle->GetCommanderBrain();
  if (brain && sndradio::IsAudible(vehicle->GetRadio())) SendChatLine(sndradio::ChatVehicle, brain, text.GetString(), true);
  return GameValue();
}

GameValue RadioClear(GameState *) {
  GChatList().Clear();
  return GameValue();
}

GameValue SetRadioMessage(GameState *, const GameValue &number, const GameValue &text) {
  int32_t call = 0;
  // The range is checked after rounding, so the kind formed below stays within the ten radio
  // kinds. Call 1 gives ASAAlpha + 0 and call 10 gives ASAAlpha + 9.
  if (!RoundScriptIndex(number.GetScalar(), call) || call < 1 || call > sndradio::RadioCalls || !GWorld) return GameValue();
  const int kind = ASAAlpha + (call - 1);
  // The list holds soft links, whose object may be gone, and the null test skips what gives no
  // trigger. The loop does not stop at a match, as several triggers may share one radio call.
  for (const SoftLink<Object> &link : GWorld->SensorsMap()) {
    Detector *trigger = AsDetector(link.GetLink());
    if (trigger && trigger->GetActivationBy() == kind) trigger->SetText(text.GetString());
  }
  return GameValue();
}

// Failures return a null object value and not nil, so the result is an object value on each path.
GameValue SoundSourceCreate(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 4)) return CreateGameObject(nullptr);
  if (!CheckType(state, array[0], GameString)) return CreateGameObject(nullptr);
  Vector3P position;
  if (!PlaceRandomly(state, array[1], array[2], array[3], position) || !GWorld) return CreateGameObject(nullptr);
  // A type without a usable "sound" gives an empty name here and still creates a source.
  Ref<DynSoundSource> source = new DynSoundSource(sndradio::SoundOfVehicleType(array[0].GetString()));
  // The position is set before the source enters the world and before it is announced, so neither
  // step handles a source that has not been placed yet.
  source->SetPosition(position);
  GWorld->InsertEntity(source);
  if (GWorld->GetMode() == World::GModeNetware)
    NetworkManager::GetInstance().CreateVehicle(source, sndradio::SoundSourceListKind, RString(""), -1);
  return CreateGameObject(source);
}

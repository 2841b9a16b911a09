/*
 * Decides who should hear a message and hands it to the network manager. A channel and a sender
 * give an audience, the audience gives a list of remote players' persons, and that list goes into
 * one network call, which is skipped when the list is empty on a channel other than the global
 * one. The client state gates each sender, except for typed "#" commands, which are handled first.
 * Typed lines also get a local row in the chat list. The chat line display acts when keys are
 * released and works on the shared current channel.
 */
#include "lib/Ui/chatSending.hpp"

#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {
// Scan codes of the chat line's own keys.
constexpr int32_t ChatKeyEscape = 1, ChatKeyReturn = 28, ChatKeyPadEnter = 156, ChatKeyUp = 200,
                  ChatKeyPageUp = 201, ChatKeyDown = 208, ChatKeyPageDown = 209;
constexpr int32_t ChatEditIdc = 101, ChatSendIdc = 1, ChatCancelIdc = 2;

// The remote test leaves out the local player, so the sender gets no copy over the network;
// SendChat adds his own row instead.
bool IsChatPlayerPerson(Person *person) {
  if (!person) return false;
  const AIBrain *brain = person->GetBrain();
  return brain && brain->GetLifeState() != LifeDead && person->IsRemotePlayer();
}

// The search before adding keeps a person reached twice from receiving the message twice.
void AddChatRecipient(ChatRecipients &recipients, Person *person) {
  if (IsChatPlayerPerson(person) && recipients.Find(Ref<NetworkObject>(person)) < 0)
    recipients.Add(Ref<NetworkObject>(person));
}

// Accepts null, so callers can pass empty unit slots and missing leaders unchecked.
void AddBrainRecipient(ChatRecipients &recipients, AIBrain *brain) {
  if (brain) AddChatRecipient(recipients, CastToPerson(brain->GetPerson()));
}

// Adds every crew person that is a remote player.
class WhatUnitsCrewFunc : public ICrewFunc {
public:
  explicit WhatUnitsCrewFunc(ChatRecipients &recipients) : _recipients(recipients) {}
  bool operator()(Person *person) override {
    AddChatRecipient(_recipients, person);
    // False lets the walk over the crew go on; stopping early would leave out the remaining seats.
    return false;
  }

private:
  // Refers to the caller's list, which has to outlive the functor.
  ChatRecipients &_recipients;
};

// Adds every crew person that is a remote player within the direct range
// of the sender's position (3D distance).
class AddVehCrewFunc : public ICrewFunc {
public:
  AddVehCrewFunc(ChatRecipients &recipients, const Vector3P &center) : _recipients(recipients), _center(center) {}
  bool operator()(Person *person) override {
    // Compares squares to avoid a root: an offset of (12, 0, 16) gives 144 + 256 = 400 = 20 * 20
    // and is still in range. The crew member's own position counts, not that of the vehicle.
    if (person && (person->GetPosition() - _center).SquareSize() <= DirectChatRange * DirectChatRange)
      AddChatRecipient(_recipients, person);
    return false;
  }

private:
  ChatRecipients &_recipients;
  Vector3P _center;
};

void AddGroupRecipients(ChatRecipients &recipients, const AIGroup *group) {
  for (int i = 0; i < group->NUnits(); ++i) AddBrainRecipient(recipients, group->GetUnit(i));
}

// Visits the landscape cells that the square around the centre touches; the functor then does the
// exact distance test. With cells of 50 m and X = 110, the span 90..130 gives cells 1 to 2.
// Clamping keeps the indices on the map, and a centre far outside leaves the minimum above the
// maximum, so the loops do not run.
void AddDirectRecipients(ChatRecipients &recipients, const Vector3P &center) {
  const Landscape *land = GLandscape;
  if (!land) return;
  const float inv = land->GetInvLandGrid();
  const int range = land->GetLandRange();
  const int xMin = std::max(0, int(std::floor((center.X() - DirectChatRange) * inv)));
  const int xMax = std::min(range - 1, int(std::floor((center.X() + DirectChatRange) * inv)));
  const int zMin = std::max(0, int(std::floor((center.Z() - DirectChatRange) * inv)));
  const int zMax = std::min(range - 1, int(std::floor((center.Z() + DirectChatRange) * inv)));
  AddVehCrewFunc func(recipients, center);
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = land->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        // The type test comes before the costlier casts. Persons on foot have to pass it too, or
        // the branch for them further down would not be reached.
        if (!object || object->GetObjectType() != Object::TypeVehicle) continue;
        EntityAI *entity = DynCastEntityAI(object);
        // Crew still inside a destroyed vehicle are not reached through it.
        if (!entity || entity->IsDestroyed()) continue;
        if (auto *transport = dynamic_cast<Transport *>(entity)) transport->ForEachCrew(func);
        else if (auto *person = dynamic_cast<Person *>(entity)) person->ForEachCrew(func);
      }
    }
}

// The recipients of a send for the local player's audience, and whether
// the message goes out: on the global channel always, else only to
// somebody.
bool ChatGoesOut(int32_t channel, const ChatRecipients &recipients) {
  // CollectRecipients leaves the list empty for the global channel, so an empty list does not mean
  // "nobody" there.
  return channel == CCGlobal || recipients.Size() > 0;
}

// The result holds plain pointers; the counted list has to stay alive until the network call that
// uses them returns.
AutoArray<NetworkObject *> ChatRecipientPointers(const ChatRecipients &recipients) {
  AutoArray<NetworkObject *> units;
  for (int i = 0; i < recipients.Size(); ++i) units.Add(recipients[i].GetRef());
  return units;
}
} // namespace

// ---- recipients ----

void CollectRecipients(ChatRecipients &recipients, int32_t channel, const ChatAudience &audience) {
  // Adds to the list without clearing it, so callers start with an empty one.
  switch (channel) {
  case CCGlobal:
    return;
  case CCSide:
  case CCCommand:
    if (!audience.center) return;
    // Group ids run from 1 up to and including the slot count, while units within a group count
    // from 0. Unused slots give null.
    for (int id = 1; id <= audience.center->NGroupSlots(); ++id) {
      const AIGroup *group = audience.center->GetGroup(id);
      if (!group) continue;
      // The side channel reaches whole groups, the command channel just their leaders: three
      // groups of four remote players give 12 recipients on the first and 3 on the second.
      if (channel == CCSide) AddGroupRecipients(recipients, group);
      else AddBrainRecipient(recipients, group->Leader());
    }
    return;
  case CCGroup:
    if (audience.group) AddGroupRecipients(recipients, audience.group);
    return;
  case CCVehicle:
    // The cast also fails on null, so a sender without a vehicle reaches nobody here.
    if (auto *vehicle = dynamic_cast<Transport *>(audience.object)) {
      WhatUnitsCrewFunc func(recipients);
      vehicle->ForEachCrew(func);
    }
    return;
  case CCDirect:
    if (auto *person = dynamic_cast<Person *>(audience.object)) AddDirectRecipients(recipients, person->GetPosition());
    return;
  default:
    LogErrorLine("Bad radio channel");
    return;
  }
}

// Has to fill the very member that CollectRecipients reads for the same channel: the centre for
// side and command, the group for group, the object for vehicle and direct. A missing brain or
// group gives an empty audience, which adds nobody.
ChatAudience ChatAudienceOf(AIBrain *brain, int32_t channel) {
  if (!brain) return ChatAudience();
  AIGroup *group = brain->GetGroup();
  switch (channel) {
  case CCSide:
  case CCCommand:
    return ChatAudience(group ? group->GetCenter() : nullptr);
  case CCGroup:
    return ChatAudience(group);
  case CCVehicle:
    return ChatAudience(brain->GetInVehicle());
  case CCDirect:
    return ChatAudience(brain->GetPerson());
  default:
    return ChatAudience();
  }
}

void CollectBrainRecipients(ChatRecipients &recipients, int32_t channel, AIBrain *brain) {
  CollectRecipients(recipients, channel, ChatAudienceOf(brain, channel));
}

void CollectPlayerRecipients(ChatRecipients &recipients, int32_t channel) {
  auto *person = CastToPerson(GWorld ? GWorld->GetRealPlayer() : nullptr);
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  if (brain) CollectBrainRecipients(recipients, channel, brain);
}

// ---- sending ----

void SendChat(int32_t channel, const RString &text) {
  NetworkManager &network = NetworkManager::GetInstance();
  const ChatChannel rowChannel = ChatChannel(channel);
  // The length is tested before the first character is read. The command's row goes in before the
  // command runs, so rows that the command adds come after it.
  if (text.GetLength() > 0 && text[0] == '#') {
    GChatList().AddRow(rowChannel, RString(""), text, false, true);
    network.ProcessChatCommand(text);
    return;
  }
  const int32_t state = network.GetClientState();
  auto *person = CastToPerson(GWorld ? GWorld->GetRealPlayer() : nullptr);
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  // With a living unit in a shown or running mission, the message names its recipients one by one.
  // The local row is added even when nobody is in reach and nothing was sent.
  if ((state == ChatClientBriefingShown || state == ChatClientBriefingRead) && brain &&
      brain->GetLifeState() != LifeDead) {
    ChatRecipients recipients;
    CollectPlayerRecipients(recipients, channel);
    if (ChatGoesOut(channel, recipients)) network.ChatUnit(channel, person, ChatRecipientPointers(recipients), text);
    GChatList().AddMessage(rowChannel, brain, text, false, true);
    return;
  }
  // Without a living unit there is no audience to work out, so just the channel is passed on and
  // the row carries a name instead of a unit.
  network.ChatChannel(channel, text);
  const PlayerIdentity *identity = network.FindIdentity(network.GetPlayer());
  const RString name = identity ? identity->name : GetLocalPlayerName();
  GChatList().AddRow(rowChannel, name, text, false, true);
}

void SendRadioWave(int32_t channel, const ChatAudience &audience, const RString &wave, AIBrain *sender,
                   const RString &senderName) {
  NetworkManager &network = NetworkManager::GetInstance();
  // Stricter than SendChat: the briefing has to be read, so radio stays silent in state 9, where
  // typed chat already goes to units.
  if (network.GetClientState() != ChatClientBriefingRead) return;
  ChatRecipients recipients;
  CollectRecipients(recipients, channel, audience);
  if (ChatGoesOut(channel, recipients))
    network.RadioChatWave(channel, ChatRecipientPointers(recipients), wave, sender, senderName);
}

// The audience is the sender's own, not the local player's. A null sender has an empty audience,
// so just the global channel goes out.
void SendPlayerRadioWave(int32_t channel, const RString &wave, AIBrain *sender, const RString &senderName) {
  SendRadioWave(channel, ChatAudienceOf(sender, channel), wave, sender, senderName);
}

void SendRadioChat(int32_t channel, AIBrain *sender, const ChatAudience &audience, const RString &text,
                   const AutoArray<RadioWord> &sentence) {
  NetworkManager &network = NetworkManager::GetInstance();
  if (network.GetClientState() != ChatClientBriefingRead) return;
  ChatRecipients recipients;
  CollectRecipients(recipients, channel, audience);
  if (ChatGoesOut(channel, recipients))
    network.RadioChat(channel, sender, ChatRecipientPointers(recipients), text, sentence);
}

void SendMarker(int32_t channel, NetworkObject *sender, const MissionMarker &marker) {
  NetworkManager &network = NetworkManager::GetInstance();
  // Relies on the states being numbered in order: 8, 9 and 10 pass.
  if (network.GetClientState() < ChatClientGameLoaded) return;
  ChatRecipients recipients;
  // The recipients come from the local player's audience; the sender argument is merely passed on
  // with the marker.
  CollectPlayerRecipients(recipients, channel);
  if (ChatGoesOut(channel, recipients)) network.MarkerCreate(channel, sender, ChatRecipientPointers(recipients), marker);
}

// ---- the chat line ----

DisplayChatLine::DisplayChatLine() {
  // Paired with the destructor, so the count stays right however the display is deleted.
  ++GOpenInteractiveDisplays;
  LoadDisplayResource("RscDisplayChat");
  if (auto *edit = dynamic_cast<CEditContainer *>(GetEditContainer(GetCtrl(ChatEditIdc))))
    edit->SetMaxLength(MaxChatLength);
}

DisplayChatLine::~DisplayChatLine() { --GOpenInteractiveDisplays; }

// Claims the presses of the keys that OnKeyUp acts on, so that the base class does not handle them
// as well. Both lists of keys have to match.
bool DisplayChatLine::OnKeyDown(int32_t key) {
  switch (key) {
  case ChatKeyEscape:
  case ChatKeyReturn:
  case ChatKeyPadEnter:
  case ChatKeyUp:
  case ChatKeyPageUp:
  case ChatKeyDown:
  case ChatKeyPageDown:
    return true;
  default:
    return Display::OnKeyDown(key);
  }
}

// Acting on release means that a held key steps the channel or scrolls once, not at the key repeat
// rate.
bool DisplayChatLine::OnKeyUp(int32_t key) {
  switch (key) {
  case ChatKeyEscape:
    OnButtonClicked(ChatCancelIdc);
    return true;
  case ChatKeyReturn:
  case ChatKeyPadEnter:
    OnButtonClicked(ChatSendIdc);
    return true;
  case ChatKeyUp:
  case ChatKeyDown:
    if (key == ChatKeyUp) NextChatChannel();
    else PrevChatChannel();
    // Told after the step, so the world finds the new channel in place.
    if (GWorld) GWorld->OnChatChannelChanged();
    return true;
  case ChatKeyPageUp:
    GChatList().ScrollUp();
    return true;
  case ChatKeyPageDown:
    GChatList().ScrollDown();
    return true;
  default:
    return Display::OnKeyUp(key);
  }
}

// The text is read and sent before the base class handles the button, which may close the display.
// Cancel goes straight to the base and sends nothing.
void DisplayChatLine::OnButtonClicked(int32_t idc) {
  if (idc == ChatSendIdc)
    if (ITextContainer *edit = GetEditContainer(GetCtrl(ChatEditIdc))) SendChat(GChatChannel, edit->GetText());
  Display::OnButtonClicked(idc);
}

void DisplayChatLine::OnRootClosed(int32_t exitCode) {
  // The world deletes this display here, so no member may be touched afterwards; the chat list is
  // global.
  if (GWorld) GWorld->DestroyChatLine(exitCode);
  GChatList().ResetScroll();
}

Ref<Display> CreateDisplayChatLine() { return Ref<Display>(new DisplayChatLine()); }

// What is said for support, cease-fire and formation orders, and the
// centre's book of support requests those messages act on.
#include "lib/AI/aiRadioSupport.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"

namespace SupportRadioSource {
// Source position of the check of a support kind no support gives.
constexpr const char *File = "lib/AI/aiRadio";
constexpr int AskLine = 2861;
constexpr const char *CenterFile = "lib/AI/aiCenter";
constexpr int CenterAskLine = 1733;
} // namespace SupportRadioSource

namespace {

// Falls back to the origin without a leader or vehicle object, so callers get a usable vector but
// cannot tell the two cases apart by it.
Vector3P SupportLeaderPosition(const AIBrain *leader) {
  const Object *object = leader ? leader->GetVehicle() : nullptr;
  return object ? object->GetPosition() : Vector3P(0, 0, 0);
}

// Whether the type gives the supply kind.
bool SupportTypeGives(const EntityAIType *type, int kind) {
  // Lets callers pass the result of SupportTypeOf straight in, which is null for an object that is
  // no EntityAI.
  if (!type) return false;
  switch (kind) {
  case AICenter::SupportHeal: return type->GetFlag(EntityAIType::FlagAttendant);
  case AICenter::SupportRepair: return type->GetTransportRepair() > 0.0f;
  case AICenter::SupportRefuel: return type->GetTransportFuel() > 0.0f;
  case AICenter::SupportRearm: return type->GetTransportAmmo() > 0.0f;
  default: return false;
  }
}

const EntityAIType *SupportTypeOf(const Object *object) {
  const EntityAI *entity = CastToEntityAI(object);
  return entity ? entity->GetAIType() : nullptr;
}

// The formation sentences by AI::Formation.
constexpr const char *RadioFormationSentences[] = {
    "SentFormColumn", "SentFormStaggeredColumn", "SentFormWedge",   "SentFormEcholonLeft", "SentFormEcholonRight",
    "SentFormVee",    "SentFormLine",            "SentFormDiamond", "SentFormFile"};
// Ties the table's length to the enum, so a new formation does not compile without a sentence.
// Only the count is checked; the order must be kept by hand.
static_assert(sizeof RadioFormationSentences / sizeof RadioFormationSentences[0] == AI::NFormations);

// The sentence of a support request of the kind (UIActionType); null for
// a kind no support gives.
const char *SupportAskSentence(int kind) {
  // Going through the supply kind makes ATHeal and ATHealSoldier share "SentSupportAskHeal".
  switch (AICenter::SupportKindOf(kind)) {
  case AICenter::SupportHeal: return "SentSupportAskHeal";
  case AICenter::SupportRepair: return "SentSupportAskRepair";
  case AICenter::SupportRefuel: return "SentSupportAskRefuel";
  case AICenter::SupportRearm: return "SentSupportAskRearm";
  default: return nullptr;
  }
}

} // namespace

// ---- the centre's support requests ----

int AICenter::SupportKindOf(int type) {
  // The result also indexes a request's kinds, so callers must rule out -1 before using it there.
  switch (type) {
  case ATHeal:
  case ATHealSoldier: return SupportHeal;
  case ATRepair: return SupportRepair;
  case ATRefuel: return SupportRefuel;
  case ATRearm: return SupportRearm;
  default: return -1;
  }
}

bool AICenter::HasSupport(int type) const {
  const int kind = SupportKindOf(type);
  if (kind < 0) return false;
  // One unit that gives the supply, in any support group, is enough.
  for (int i = 0; i < _supportGroups.Size(); ++i) {
    const AIGroup *group = _supportGroups[i];
    if (!group) continue;
    for (int slot = 0; slot < group->NUnits(); ++slot) {
      const AIBrain *unit = group->GetUnit(slot);
      if (!unit) continue;
      // The person's own type is asked first, which finds a medic on foot; the vehicle's type
      // below finds supplies carried by a vehicle.
      if (SupportTypeGives(SupportTypeOf(unit->GetPerson()), kind)) return true;
      if (unit->IsInVehicle() && SupportTypeGives(SupportTypeOf(unit->GetInVehicle()), kind)) return true;
    }
  }
  return false;
}

bool AICenter::HasSupportRequest(const AIGroup *group, int type) const {
  const int kind = SupportKindOf(type);
  for (int i = 0; i < _supportRequests.Size(); ++i) {
    const SupportRequest &request = _supportRequests[i];
    if (!group || request.group != group) continue;
    // ATNone asks whether the group has any request at all, so it is answered before the kind is
    // looked at.
    if (type == ATNone) return true;
    // The first entry of the group settles the answer, because AskSupport keeps one entry per
    // group.
    return kind >= 0 && request.kinds[kind];
  }
  return false;
}

void AICenter::AskSupport(AIGroup *group, int type) {
  const int kind = SupportKindOf(type);
  if (kind < 0) {
    FailedCheck(SupportRadioSource::CenterFile, SupportRadioSource::CenterAskLine, "Action");
    return;
  }
  if (!group) return;
  // When no support group can give the kind, the asking group is told by radio and nothing is
  // entered in the book.
  if (!HasSupport(type)) {
    if (RadioChannel *channel = GetCommandRadio()) channel->Transmit(new RadioMessageSupportNotAvailable(group));
    return;
  }
  // A group's later requests join its existing entry: asking for heal and then refuel leaves one
  // entry with both kinds set.
  SupportRequest *request = nullptr;
  for (int i = 0; i < _supportRequests.Size() && !request; ++i)
    if (_supportRequests[i].group == group) request = &_supportRequests[i];
  if (!request) {
    SupportRequest made;
    made.group = group;
    // The pointer is taken after Add, from the index it returns, because adding may move the
    // array's elements.
    request = &_supportRequests[_supportRequests.Add(made)];
  }
  // Renewed at each request, so the entry holds the leader's position at the latest one.
  request->position = SupportLeaderPosition(group->Leader());
  request->kinds[kind] = true;
}

void AICenter::SupportDone(AIGroup *group) {
  if (!group) return;
  // The whole entry goes, with all its kinds. Backwards, so that Delete does not shift entries
  // still to be visited.
  for (int i = _supportRequests.Size() - 1; i >= 0; --i)
    if (_supportRequests[i].group == group) _supportRequests.Delete(i);
  // Support groups still assigned to this group are released as well; otherwise they would go on
  // naming it as the one they support.
  for (int i = 0; i < _supportGroups.Size(); ++i)
    if (AIGroup *support = _supportGroups[i]; support && support->GetSupportedGroup() == group)
      support->SetSupportedGroup(nullptr);
}

// ---- support messages ----

AIBrain *RadioMessageSupportGroup::GetSender() const {
  const AIGroup *group = _from.GetLink();
  return group ? group->Leader() : nullptr;
}

RString RadioMessageSupportAsk::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *leader = GetSender();
  if (!leader) return RString();
  sentence.AddText(PositionToGrid(SupportLeaderPosition(leader)));
  const char *name = SupportAskSentence(_type);
  // The grid text is already in the sentence here; the empty name is what keeps the message
  // unsaid.
  if (!name) {
    FailedCheck(SupportRadioSource::File, SupportRadioSource::AskLine, "Action");
    return RString();
  }
  return RString(name);
}

void RadioMessageSupportAsk::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  AICenter *center = group ? group->GetCenter() : nullptr;
  // A request no support can meet is kept out of the centre's book.
  if (!center || !GetSender() || AICenter::SupportKindOf(_type) < 0) return;
  // The kind was checked above, so AskSupport does not reach its own failed check from here. It
  // may still answer that no support is available.
  center->AskSupport(group, _type);
}

// Both constructors pick the headquarters' name and speaker, so a message made without a recipient
// has them too.
RadioMessageSupportNotAvailable::RadioMessageSupportNotAvailable() { SelectHQIdentity(_senderName, _speaker); }

RadioMessageSupportNotAvailable::RadioMessageSupportNotAvailable(AIGroup *to) : _to(to) {
  SelectHQIdentity(_senderName, _speaker);
}

RString RadioMessageSupportNotAvailable::PrepareSentence(RadioSentence &sentence) const {
  return _to.GetLink() ? RString("SentSupportNotAvailable") : RString();
}

RString RadioMessageSupportTask::PrepareTask(RadioSentence &sentence, const char *name) const {
  const AIGroup *group = _from.GetLink();
  // SupportDone clears the supported group, so a task message prepared after that says nothing.
  const AIGroup *supported = group ? group->GetSupportedGroup() : nullptr;
  if (!GetSender() || !supported) return RString();
  sentence.AddWordText(RString(), supported->GetName());
  sentence.AddText(PositionToGrid(group->GetState()._supportPosition));
  return RString(name);
}

RString RadioMessageSupportDone::PrepareSentence(RadioSentence &sentence) const {
  return GetSender() ? RString("SentSupportDone") : RString();
}

void RadioMessageSupportDone::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  AICenter *center = group ? group->GetCenter() : nullptr;
  // The sender is the group that was supported, and it is this group's request that gets closed.
  if (center && GetSender()) center->SupportDone(group);
}

// ---- cease-fire ----

RString RadioMessageCeaseFire::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  AIBrain *to = _to.GetLink();
  const AIGroup *group = to ? to->GetGroup() : nullptr;
  // The recipient must still have a group, since its name may be spoken, and a dead sender says
  // nothing.
  if (!from || !group || !from->IsAlive()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == to;
  // Inside the group the unit alone is addressed; otherwise the group's name comes before the
  // unit.
  if (_flag) {
    sentence.AddUnit(to);
    return RString("SentCeaseFireInsideGroup");
  }
  sentence.AddWordText(RString(), group->GetName());
  sentence.AddUnit(to);
  return RString("SentCeaseFire");
}

// ---- formation ----

int RadioMessageFormation::FormationOrLine(int formation) {
  // Keeps the value a valid index into the sentence table: -1 or NFormations becomes FormLine.
  return formation >= 0 && formation < AI::NFormations ? formation : AI::FormLine;
}

RString RadioMessageFormation::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *leader = GetSender();
  if (!leader) return RString();
  sentence.AddUnit(leader);
  return RString(RadioFormationSentences[FormationOrLine(_formation)]);
}

// ---- the group's support talk ----

void AIGroup::SendSupportDone() {
  // The message is made only once a channel is found, so none is left without an owner.
  if (RadioChannel *channel = GetCenterCommandChannel()) channel->Transmit(new RadioMessageSupportDone(this));
}

void AIGroup::SendSupportAsk(int kind) {
  if (RadioChannel *channel = GetCenterCommandChannel()) channel->Transmit(new RadioMessageSupportAsk(this, kind));
}

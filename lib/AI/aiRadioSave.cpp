// The radio messages in saved games: the table of type numbers with their
// save names, the factory that makes an empty message of a type again, and
// the keys every message class writes after the base's. A saved game is
// outside data: a type without a class, a missing key or a reference to
// nothing gives no message, an error code or a null link, never a crash.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transportRadio.hpp"

// ---- the type table and the factory ----------------------------------------------------

const EnumNameEntry RadioMessageTypeNames[] = {
    {0, "COMMAND"},         {1, "FORM"},
    {2, "BEHAVIOUR"},       {3, "OPEN FIRE"},
    {4, "CEASE FIRE"},      {5, "LOOSE FORM"},
    {6, "STATUS"},          {7, "TARGET"},
    {8, "SUBGRP ANS"},      {9, "RETURN TO FORM"},
    {10, "FIRE STATUS"},    {11, "UNIT ANS"},
    {12, "UNIT KILLED"},    {13, "TEXT"},
    {14, "REPORT TARGET"},  {15, "OBJ DESTROYED"},
    {16, "CONTACT"},        {17, "UNDER FIRE"},
    {18, "CLEAR"},          {19, "REPEAT COMMAND"},
    {20, "WHERE ARE YOU"},  {21, "NOTIFY"},
    {22, "CONFIRM"},        {23, "WATCH AROUND"},
    {24, "WATCH DIR"},      {25, "WATCH POS"},
    {26, "WATCH TGT"},      {27, "WATCH AUTO"},
    {28, "POSITION"},       {29, "FORM POS"},
    {30, "TEAM"},           {31, "SUPPORT ASK"},
    {32, "SUPPORT CONFIRM"}, {33, "SUPPORT READY"},
    {34, "SUPPORT DONE"},   {35, "JOIN"},
    {36, "JOIN DONE"},      {37, "TALK"},
    {38, "SUPPORT NOT AVAILABLE"}, {39, "TASK"},
    {40, "TASK RECEIVED"},  {41, "TASK RESULT"},
    {42, "COVERING"},       {43, "COVER ME"},
    {256, "V MOVE"},        {257, "V FIRE"},
    {258, "V FORM"},        {259, "V SIMPLE COMMAND"},
    {260, "V TARGET"},      {261, "V LOAD"},
    {262, "V AZIMUT"},      {263, "V STOP TURNING"},
    {264, "V FIRE FAILED"}, {265, "V LOAD MAGAZINE"},
    {266, "V WATCH TGT"},   {267, "V WATCH POS"},
    {-1, ""}};

// The names are what a save holds, so renaming an entry makes older saves unreadable for that
// value. The row {-1, ""} ends the table.
const EnumNameEntry OpenFireStateNames[] = {{0, "NEVER FIRE"}, {1, "HOLD FIRE"}, {2, "OPEN FIRE"}, {-1, ""}};

// Used for the "state" key of RadioMessageFormationPos, where entry 0 is the default.
const EnumNameEntry FormationPositionNames[] = {{0, "InFormation"}, {1, "Advance"},    {2, "StayBack"},
                                                {3, "FlankLeft"},   {4, "FlankRight"}, {-1, ""}};

// Must cover each Subject value, since the report's "subject" is saved through these names.
const EnumNameEntry RadioMessageReportTarget::SubjectNames[] = {
    {RadioMessageReportTarget::ReportNew, "NEW"}, {RadioMessageReportTarget::ReportDestroy, "DESTROY"}, {-1, ""}};

// Makes a message with empty fields, which its Serialize fills afterwards. The object comes from
// new and passes to the caller. The table has 44 names below 256 and this switch 40 cases, so a
// known name can still end in null; a new message class needs both a row and a case.
RadioMessage *CreateRadioMessage(int type) {
  switch (type) {
  case RadioMessageCommand::Type: return new RadioMessageCommand();
  case RadioMessageFormation::Type: return new RadioMessageFormation();
  case RadioMessageBehaviour::Type: return new RadioMessageBehaviour();
  case RadioMessageOpenFire::Type: return new RadioMessageOpenFire();
  case RadioMessageCeaseFire::Type: return new RadioMessageCeaseFire();
  case RadioMessageLooseFormation::Type: return new RadioMessageLooseFormation();
  case RadioMessageReportStatus::Type: return new RadioMessageReportStatus();
  case RadioMessageTarget::Type: return new RadioMessageTarget();
  case RadioMessageSubgroupAnswer::Type: return new RadioMessageSubgroupAnswer();
  case RadioMessageReturnToFormation::Type: return new RadioMessageReturnToFormation();
  case RadioMessageFireStatus::Type: return new RadioMessageFireStatus();
  case RadioMessageUnitAnswer::Type: return new RadioMessageUnitAnswer();
  case RadioMessageUnitKilled::Type: return new RadioMessageUnitKilled();
  case RadioMessageText::Type: return new RadioMessageText();
  case RadioMessageReportTarget::Type: return new RadioMessageReportTarget();
  case RadioMessageObjectDestroyed::Type: return new RadioMessageObjectDestroyed();
  case RadioMessageContact::Type: return new RadioMessageContact();
  case RadioMessageUnderFire::Type: return new RadioMessageUnderFire();
  case RadioMessageClear::Type: return new RadioMessageClear();
  case RadioMessageRepeatCommand::Type: return new RadioMessageRepeatCommand();
  case RadioMessageWhereAreYou::Type: return new RadioMessageWhereAreYou();
  case RadioMessageNotifyCommand::Type: return new RadioMessageNotifyCommand();
  case RadioMessageCommandConfirm::Type: return new RadioMessageCommandConfirm();
  case RadioMessageWatchAround::Type: return new RadioMessageWatchAround();
  case RadioMessageWatchDir::Type: return new RadioMessageWatchDir();
  case RadioMessageWatchPos::Type: return new RadioMessageWatchPos();
  case RadioMessageWatchTgt::Type: return new RadioMessageWatchTgt();
  case RadioMessageWatchAuto::Type: return new RadioMessageWatchAuto();
  case RadioMessageUnitPos::Type: return new RadioMessageUnitPos();
  case RadioMessageFormationPos::Type: return new RadioMessageFormationPos();
  case RadioMessageTeam::Type: return new RadioMessageTeam();
  case RadioMessageSupportAsk::Type: return new RadioMessageSupportAsk();
  case RadioMessageSupportConfirm::Type: return new RadioMessageSupportConfirm();
  case RadioMessageSupportReady::Type: return new RadioMessageSupportReady();
  case RadioMessageSupportDone::Type: return new RadioMessageSupportDone();
  case RadioMessageJoin::Type: return new RadioMessageJoin();
  case RadioMessageJoinDone::Type: return new RadioMessageJoinDone();
  case RadioMessageSupportNotAvailable::Type: return new RadioMessageSupportNotAvailable();
  case RadioMessageCovering::Type: return new RadioMessageCovering();
  case RadioMessageCoverMe::Type: return new RadioMessageCoverMe();
  default: break;
  }
  // Numbers from 256 up belong to the vehicle messages and have a factory of their own, which
  // decides about unknown ones.
  if (type > 255) return CreateVehicleRadioMessage(type);
  // Reached by numbers up to 255 without a case: the type is logged and the caller gets null.
  LogErrorLine("Uknown radio message Type %d", type);
  return nullptr;
}

// The first step of loading a message: only "type" is read here, to choose the class. The other
// keys are read later by the new object's own Serialize.
RadioMessage *RadioMessage::CreateObject(ParamArchive &ar) {
  // Preset to the not-found value, so that a transfer that sets nothing ends in null and not in
  // type 0, a command.
  int32_t type = EnumValueNotFound;
  if (ar.SerializeEnum("type", type, 1, RadioMessageTypeNames) != LSOK) return nullptr;
  // A name outside the table has been reported by the transfer.
  if (type == EnumValueNotFound) return nullptr;
  return CreateRadioMessage(type);
}

// A name without data is given as "", so the result is never null.
const char *RadioMessage::GetTypeName() const {
  const RStringB &name = GetEnumName(RadioMessageTypeNames, GetType());
  return name.Data() ? name.Data() : "";
}

// ---- the keys of the classes -----------------------------------------------------------

LSError RadioMessage::Serialize(ParamArchive &ar) {
  // Written only. On a load CreateObject has already read "type" to make this object, whose class
  // fixes the type.
  if (ar.IsSaving()) {
    int32_t type = GetType();
    PAR_CHECK(ar.SerializeEnum("type", type, 1, RadioMessageTypeNames));
  }
  PAR_CHECK(ar.Serialize("priority", _priority, 1, 0));
  // The member holds plain milliseconds while the archive transfers a Time, so the value passes
  // through a local.
  Time timeout(_timeOut);
  PAR_CHECK(ar.SerializeTime("timeout", timeout, 1));
  // Copied back in the first pass only, the one that reads plain values; a later pass leaves the
  // member as it is.
  if (ar.IsLoading() && ar.GetPass() == 1) _timeOut = timeout.Ms();
  // This flag and the next fall back to false when the key is missing.
  PAR_CHECK(ar.Serialize("playerMsg", _playerMsg, 1, false));
  PAR_CHECK(ar.Serialize("transmitted", _transmitted, 1, false));
  return LSOK;
}

// Its link keys are in lower case, unlike the "From" and "To" of the replies. The spelling is part
// of the save format, so do not unify them.
LSError RadioMessageCeaseFire::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("from", _from, 1));
  PAR_CHECK(ar.SerializeRef("to", _to, 1));
  // The member _flag is saved as "insideGroup"; a save without the key loads it as true.
  PAR_CHECK(ar.Serialize("insideGroup", _flag, 1, true));
  return LSOK;
}

// The shared part of the target report, the destroyed object and the command confirmation; those
// classes call it first and then add their own keys. A change here changes the saves of all three.
LSError RadioMessageReply::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  return LSOK;
}

// Writes the same keys as RadioMessageReply but starts from RadioMessage, so a key added to the
// reply does not appear here.
LSError RadioMessageJoinDone::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  return LSOK;
}

LSError RadioMessageText::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  // "wave" and "ttl" have no default, so a save must hold them; "senderName" may be missing and is
  // then empty.
  PAR_CHECK(ar.Serialize("wave", _wave, 1));
  PAR_CHECK(ar.Serialize("ttl", _timeToLive, 1));
  PAR_CHECK(ar.SerializeRef("sender", _sender, 1));
  PAR_CHECK(ar.Serialize("senderName", _senderName, 1, RString()));
  return LSOK;
}

// The shared part of orders to several units: one sender and a list of receivers under "To".
// Derived orders call it before their own keys.
LSError RadioMessageGroupOrder::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRefs("To", _to, 1));
  return LSOK;
}

// The base wants a sender and a unit list; the empty message for loading gives it no sender and no
// units, and Serialize fills both in.
RadioMessageCommand::RadioMessageCommand() : RadioMessageMoveValues(nullptr, UnitList()) {}

LSError RadioMessageCommand::Serialize(ParamArchive &ar) {
  // Goes straight to the group order's keys although the constructor's base is
  // RadioMessageMoveValues. Values added to that class would need keys here to be saved.
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  PAR_CHECK(ar.SerializeObject("Command", _command, 1));
  PAR_CHECK(ar.Serialize("toMainSubgrp", _toMainSubgroup, 1, false));
  // The two flags have opposite defaults: without its key a command is transmitted, but is not for
  // the main subgroup.
  PAR_CHECK(ar.Serialize("transmit", _transmit, 1, true));
  return LSOK;
}

// Here "To" is a single link and not a list, so the method starts from RadioMessage and not from
// the group order.
LSError RadioMessageFormation::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  // A save without the key loads as the line formation.
  PAR_CHECK(ar.SerializeEnum("formation", _formation, 1, FormationNames, int32_t(AI::FormLine)));
  return LSOK;
}

LSError RadioMessageBehaviour::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // Saved by name through CombatModeNames; a missing key loads as CMAware.
  PAR_CHECK(ar.SerializeEnum("behaviour", _behaviour, 1, CombatModeNames, int32_t(CMAware)));
  return LSOK;
}

LSError RadioMessageOpenFire::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // The default 2 is "OPEN FIRE" in OpenFireStateNames; keep the two in step if the table changes.
  PAR_CHECK(ar.SerializeEnum("open", _open, 1, OpenFireStateNames, 2));
  return LSOK;
}

LSError RadioMessageLooseFormation::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // A missing key loads as false.
  PAR_CHECK(ar.Serialize("loose", _loose, 1, false));
  return LSOK;
}

// The target is saved as a reference and may load as a null link. The three flags are independent
// keys and each is false when missing.
LSError RadioMessageTarget::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("target", _target, 1));
  PAR_CHECK(ar.Serialize("engage", _engage, 1, false));
  PAR_CHECK(ar.Serialize("fire", _fire, 1, false));
  PAR_CHECK(ar.Serialize("cancelTarget", _cancelTarget, 1, false));
  return LSOK;
}

LSError RadioMessageWatchDir::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // The leading :: is needed: inside the class the member Serialize hides the free function that
  // transfers a vector.
  PAR_CHECK(::Serialize(ar, "dir", _dir, 1));
  return LSOK;
}

LSError RadioMessageWatchPos::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // Takes the free function for the same reason as "dir" above; "pos" has no default.
  PAR_CHECK(::Serialize(ar, "pos", _pos, 1));
  return LSOK;
}

LSError RadioMessageWatchTgt::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // The key is "tgt" here but "target" in RadioMessageTarget; the two are not interchangeable in a
  // save.
  PAR_CHECK(ar.SerializeRef("tgt", _tgt, 1));
  return LSOK;
}

LSError RadioMessageUnitPos::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // The same key "state" is used by RadioMessageFormationPos with another table, so the text only
  // has meaning together with the message's type.
  PAR_CHECK(ar.SerializeEnum("state", _state, 1, UnitPositionNames, int32_t(UPAuto)));
  return LSOK;
}

LSError RadioMessageFormationPos::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // The default 0 is "InFormation" in FormationPositionNames.
  PAR_CHECK(ar.SerializeEnum("state", _state, 1, FormationPositionNames, 0));
  return LSOK;
}

// Sender and leader are saved as separate links, since either can be gone on its own when the game
// is loaded.
LSError RadioMessageSubgroupAnswer::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("Leader", _leader, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  // Has no default, so an answer without this key is an error and not some first entry of
  // AnswerNames.
  PAR_CHECK(ar.SerializeEnum("answer", _answer, 1, AnswerNames));
  PAR_CHECK(ar.SerializeObject("cmd", _cmd, 2));
  PAR_CHECK(ar.Serialize("display", _display, 1, false));
  PAR_CHECK(ar.Serialize("forceLeader", _forceLeader, 1, false));
  return LSOK;
}

// Holds the same three links as the subgroup's answer, but neither an answer nor a command.
LSError RadioMessageReturnToFormation::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("Leader", _leader, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  return LSOK;
}

LSError RadioMessageFireStatus::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  // A plain true or false under "answer"; the subgroup's and the unit's answers keep a name from
  // AnswerNames under the same key.
  PAR_CHECK(ar.Serialize("answer", _answer, 1, false));
  return LSOK;
}

// The links use the reply's key names but are written here, not through RadioMessageReply.
LSError RadioMessageUnitAnswer::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("To", _to, 1));
  PAR_CHECK(ar.SerializeEnum("answer", _answer, 1, AnswerNames));
  return LSOK;
}

// Both keys are in lower case, and "who" is a second unit beside the sender.
LSError RadioMessageUnitKilled::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("from", _from, 1));
  PAR_CHECK(ar.SerializeRef("who", _who, 1));
  return LSOK;
}

LSError RadioMessageObjectDestroyed::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageReply::Serialize(ar));
  // The type is saved by its name, not as a reference; no type gives an empty name.
  RString name = _vehicleType ? _vehicleType->GetName() : RString();
  PAR_CHECK(ar.Serialize("vehicleType", name, 1));
  // Only the first pass looks the type up, since it is the one that reads the name.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    _vehicleType = nullptr;
    // An empty name leaves the type null, as it was when saved.
    if (name.GetLength() > 0) {
      Ref<EntityType> found = VehicleTypes().New(name.Data());
      // The cast gives null when the name belongs to a type that is not an EntityAIType, or when
      // no type was found, so users of _vehicleType must expect null.
      _vehicleType = dynamic_cast<const EntityAIType *>(found.GetRef());
    }
  }
  return LSOK;
}

// The reply's keys followed by the whole command being confirmed, saved as an object of its own
// under "Command".
LSError RadioMessageCommandConfirm::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageReply::Serialize(ar));
  PAR_CHECK(ar.SerializeObject("Command", _command, 1));
  return LSOK;
}

LSError RadioMessageNotifyCommand::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  // The speaker is the first unit of the list: "From" is kept for the
  // reply's layout and not read back.
  LLink<AIBrain> from(GetSender());
  if (ar.IsSaving()) PAR_CHECK(ar.SerializeRef("From", from, 1));
  // The key names do not match the members: _from goes under "To" and the unit list _to under
  // "List". Swapping them to fit would break existing saves.
  PAR_CHECK(ar.SerializeRef("To", _from, 1));
  PAR_CHECK(ar.SerializeObject("Command", _command, 1));
  PAR_CHECK(ar.SerializeRefs("List", _to, 1));
  return LSOK;
}

namespace {
// One entry of a target report's saved list: a class with the "Target".
struct RadioReportedTarget {
  // Null when the record is gone; the entry is still written, so the number of items stays that of
  // the list.
  LLink<TargetNormal> target;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) { return ar.SerializeRef("Target", target, 1); }
};
} // namespace

// Only what is needed to prepare the sentence again is saved: the measures and the place are left
// out, because PrepareSentence works them out anew.
LSError RadioMessageReportTarget::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageReply::Serialize(ar));
  PAR_CHECK(ar.SerializeEnum("subject", _subject, 1, SubjectNames, int32_t(ReportNew)));
  // The square is saved and not derived from the targets again, so the map mark stays where the
  // report was made.
  PAR_CHECK(ar.Serialize("x", _x, 1));
  PAR_CHECK(ar.Serialize("z", _z, 1));
  // The list goes through records of its own; a load sizes it in the first
  // pass and resolves the targets in the second.
  AutoArray<RadioReportedTarget> items;
  items.Realloc(_targets.Size());
  // Also runs on a load. With three targets the first pass reads three items and leaves three
  // entries in _targets; the second pass starts from those three and fills in their links.
  for (int i = 0; i < _targets.Size(); ++i) items.Add(RadioReportedTarget{_targets[i]});
  PAR_CHECK(ar.SerializeArrayOfClasses("Targets", items, 1));
  // Not limited to one pass, unlike the plain values elsewhere: the first pass gives the list its
  // size, and the second must carry the resolved links back.
  if (ar.IsLoading()) {
    _targets.Clear();
    _targets.Realloc(items.Size());
    for (int i = 0; i < items.Size(); ++i) _targets.Add(items[i].target);
  }
  return LSOK;
}

LSError RadioMessageTeam::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageGroupOrder::Serialize(ar));
  // A missing key loads as value 0 of TeamNames.
  PAR_CHECK(ar.SerializeEnum("team", _team, 1, TeamNames, 0));
  return LSOK;
}

// Three kinds of link: the sender, the unit to follow, and under "To" the list of those who join.
LSError RadioMessageJoin::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("From", _from, 1));
  PAR_CHECK(ar.SerializeRef("Follow", _follow, 1));
  PAR_CHECK(ar.SerializeRefs("To", _to, 1));
  return LSOK;
}

// The shared part of the support messages, holding only the sender under the lower-case "from";
// RadioMessageSupportAsk adds its kind to it.
LSError RadioMessageSupportGroup::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("from", _from, 1));
  return LSOK;
}

LSError RadioMessageSupportAsk::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessageSupportGroup::Serialize(ar));
  // The kind has a key of its own: "type" holds the message's type, and a
  // key holds one value. No save of the kind under "type" exists to be read.
  PAR_CHECK(ar.SerializeEnum("supportType", _type, 1, UIActionTypeNames, int32_t(ATNone)));
  return LSOK;
}

// Only the receiver is saved, under the lower-case "to"; this message keeps no sender in the save.
LSError RadioMessageSupportNotAvailable::Serialize(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("to", _to, 1));
  return LSOK;
}

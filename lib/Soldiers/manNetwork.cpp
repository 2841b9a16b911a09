// The man's network messages: the soldier update (95) and the soldier
// position update (96), their formats, the man's transfer into and out of
// them, and the two update errors (the man against the last message sent,
// and one message against another). Values come from peers: stances
// outside 0..3, ladder indices below -1 and wanted speeds that are not
// finite are replaced before they are stored, links name only objects of
// the kind they hold, and a received move is used only by name.
#include <cmath>
#include <cstdint>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"

namespace {

constexpr float ManNetHideBodyError = 0.1f;
constexpr float ManNetLinkError = 100.0f;
constexpr float ManNetItemError = 10.0f;
constexpr float ManNetLadderPositionError = 10.0f;
constexpr float ManNetAngleError = 0.1f;
constexpr float ManNetNameError = 100.0f;
// The man against his last message: a changed move or shown gesture.
constexpr float ManNetMoveError = 10000.0f;

template <class Message>
std::unique_ptr<NetworkMessage> ManNetNew() {
  return std::make_unique<Message>();
}

[[maybe_unused]] const bool ManNetRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateMan, NMCUpdateGeneric, ManNetNew<NetworkMessageUpdateMan>,
                             Man::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionMan, NMCUpdatePosition, ManNetNew<NetworkMessageUpdatePositionMan>,
                             Man::DefineMessageFormat);
  return true;
}();

// The nine angles of the position update in format order, with the man's
// member and the message's.
struct ManNetAngle {
  const char *name;
  float Man::*man;
  float NetworkMessageUpdatePositionMan::*message;
  NetworkCompressionType compression;
};
const ManNetAngle ManNetAngles[] = {
    {"gunXRotWanted", &Man::_gunXRotWanted, &NetworkMessageUpdatePositionMan::gunXRotWanted, NCTFloatAngle},
    {"gunYRotWanted", &Man::_gunYRotWanted, &NetworkMessageUpdatePositionMan::gunYRotWanted, NCTFloatAngle},
    {"headXRotWanted", &Man::_headXRotWanted, &NetworkMessageUpdatePositionMan::headXRotWanted, NCTFloatAngle},
    {"headYRotWanted", &Man::_headYRotWanted, &NetworkMessageUpdatePositionMan::headYRotWanted, NCTFloatAngle},
    {"lookXRotWanted", &Man::_lookXRotWanted, &NetworkMessageUpdatePositionMan::lookXRotWanted, NCTFloatAngle},
    {"lookYRotWanted", &Man::_lookYRotWanted, &NetworkMessageUpdatePositionMan::lookYRotWanted, NCTFloatAngle},
    {"headXRotWantedCont", &Man::_headXRotWantedCont, &NetworkMessageUpdatePositionMan::headXRotWantedCont,
     NCTFloatAngle},
    {"headYRotWantedCont", &Man::_headYRotWantedCont, &NetworkMessageUpdatePositionMan::headYRotWantedCont,
     NCTFloatAngle},
    {"leanZRotWanted", &Man::_leanZRotWanted, &NetworkMessageUpdatePositionMan::leanZRotWanted, NCTFloatM1ToP1},
};

const char *ManNetText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Two names equal ignoring case; an empty name is the empty text.
bool ManNetSameName(const RString &a, const RString &b) { return stricmp(ManNetText(a), ManNetText(b)) == 0; }

// An id that names no network object: the null id, or any id of creator 0.
bool ManNetNoObject(const NetworkId &id) { return id.creator == 0; }

// The id a link is sent as: the object's id, the null id for no object.
NetworkId ManNetIdOf(const Object *object) { return object ? object->GetNetworkId() : NetworkId{}; }

// The ladder building as sent: a building without a network id is
// reported and sent as the null id.
NetworkId ManNetLadderIdOf(const Object *building) {
  const NetworkId id = NetworkSentRefId(building);
  return id.creator != 0 ? id : NetworkId{};
}

// The network object a received id names; null for an id of creator 0.
Object *ManNetObjectOf(const NetworkId &id) {
  return ManNetNoObject(id) ? nullptr : NetworkManager::GetInstance().GetObject(id);
}

// Whether a link differs from the id of a message: a set link by its
// target's id, an empty one when the id names an object.
bool ManNetLinkDiffers(const Object *object, const NetworkId &id) {
  return object ? !(object->GetNetworkId() == id) : !ManNetNoObject(id);
}

// A stance from a peer: UPAuto for anything outside 0..3.
UnitPosition ManNetStance(int32_t value) {
  return value >= UPUp && value <= UPAuto ? UnitPosition(value) : UPAuto;
}

// A wanted speed from a peer (sent uncompressed): 0 when not finite.
float ManNetSpeed(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

// ---- the message data ----

void BindUpdateManFields(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateMan;
  format.SetItemOffset("hideBodyWanted", &M::hideBodyWanted);
  format.SetItemOffset("tired", &M::tired);
  format.SetItemOffset("walkSpeedWanted", &M::walkSpeedWanted);
  format.SetItemOffset("sideSpeedWanted", &M::sideSpeedWanted);
  format.SetItemOffset("unitPosCommanded", &M::unitPosCommanded);
  format.SetItemOffset("unitPosScripted", &M::unitPosScripted);
  format.SetItemOffset("flagCarrier", &M::flagCarrier);
  format.SetItemOffset("nvg", &M::nvg);
  format.SetItemOffset("ladderBuilding", &M::ladderBuilding);
  format.SetItemOffset("ladderIndex", &M::ladderIndex);
  format.SetItemOffset("ladderPosition", &M::ladderPosition);
}

void BindUpdatePositionManFields(NetworkMessageFormat &format) {
  for (const ManNetAngle &angle : ManNetAngles) format.SetItemOffset(angle.name, angle.message);
  format.SetItemOffset("move", &NetworkMessageUpdatePositionMan::move);
  format.SetItemOffset("gesture", &NetworkMessageUpdatePositionMan::gesture);
}

// ---- the man ----

int32_t Man::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateMan;
  case NMCUpdatePosition: return NMTUpdatePositionMan;
  default: return Person::GetNMType(messageClass);
  }
}

void Man::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  Person::DefineMessageFormat(messageClass, format);
  if (messageClass == NMCUpdateGeneric) {
    format.Add("hideBodyWanted", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, ManNetHideBodyError);
    format.Add("tired", NDTFloat, NCTFloat0To1, 0.0f, None, 0.0f);
    format.Add("walkSpeedWanted", NDTFloat, NCTNone, 0.0f, None, 0.0f);
    format.Add("sideSpeedWanted", NDTFloat, NCTNone, 0.0f, None, 0.0f);
    format.Add("unitPosCommanded", NDTInteger, NCTSmallUnsigned, int32_t(UPAuto), None, 0.0f);
    format.Add("unitPosScripted", NDTInteger, NCTSmallUnsigned, int32_t(UPAuto), None, 0.0f);
    format.Add("flagCarrier", NDTRef, NCTNone, NetworkId{}, NotEqual, ManNetLinkError);
    format.Add("nvg", NDTBool, NCTNone, false, NotEqual, ManNetItemError);
    format.Add("ladderBuilding", NDTRef, NCTNone, NetworkId{}, NotEqual, ManNetLinkError);
    format.Add("ladderIndex", NDTInteger, NCTDefault, int32_t(-1), NotEqual, ManNetItemError);
    format.Add("ladderPosition", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, ManNetLadderPositionError);
    BindUpdateManFields(format);
  } else if (messageClass == NMCUpdatePosition) {
    for (const ManNetAngle &angle : ManNetAngles)
      format.Add(angle.name, NDTFloat, angle.compression, 0.0f, AbsDif, ManNetAngleError);
    format.Add("move", NDTString, NCTStringMoves, RString("Stand"), NotEqual, ManNetNameError);
    format.Add("gesture", NDTString, NCTStringMoves, RString(""), NotEqual, ManNetNameError);
    BindUpdatePositionManFields(format);
  }
}

RString Man::NetworkMoveName() const {
  const MovesTypeMan *type = GetMovesType();
  return type ? RString(type->GetMoveName(_moves._primary._move.move).Data()) : RString();
}

RString Man::NetworkGestureName() const {
  const MovesTypeGestureMan *gestures = GetGesturesType();
  if (!gestures || !(_gestureFactor > 0)) return RString("");
  return RString(gestures->GetMoveName(_gesture._primary._move.move).Data());
}

int32_t Man::TransferMsg(NetworkMessageContext &context) {
  const NetworkMessageClass messageClass = context.GetClass();
  if (messageClass != NMCUpdateGeneric && messageClass != NMCUpdatePosition) return Person::TransferMsg(context);
  if (const int32_t e = Person::TransferMsg(context); TransferFailed(e)) return e;
  const bool sending = context.IsSending();

  if (messageClass == NMCUpdateGeneric) {
    if (!dynamic_cast<NetworkMessageUpdateMan *>(context.GetNetworkMessage())) {
      FailedAssertion(ManMessageSource::File, ManMessageSource::UpdateLine, ManMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    if (const TMError e = context.Transfer("hideBodyWanted", _hideBodyWanted); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("tired", _tired); TransferFailed(e)) return e;
    float walk = _walkSpeedWantedZ, side = _walkSpeedWantedX;
    if (const TMError e = context.Transfer("walkSpeedWanted", walk); TransferFailed(e)) return e;
    _walkSpeedWantedZ = ManNetSpeed(walk);
    if (const TMError e = context.Transfer("sideSpeedWanted", side); TransferFailed(e)) return e;
    _walkSpeedWantedX = ManNetSpeed(side);
    int32_t commanded = _unitPosCommanded, scripted = _unitPosScripted;
    if (const TMError e = context.Transfer("unitPosCommanded", commanded); TransferFailed(e)) return e;
    _unitPosCommanded = ManNetStance(commanded);
    if (const TMError e = context.Transfer("unitPosScripted", scripted); TransferFailed(e)) return e;
    _unitPosScripted = ManNetStance(scripted);
    NetworkId flag = ManNetIdOf(_flagCarrier.GetLink());
    if (const TMError e = context.Transfer("flagCarrier", flag); TransferFailed(e)) return e;
    // A flag carrier must be an AI entity: any other object links none.
    if (!sending) _flagCarrier = SoftLink<EntityAI>(CastToEntityAI(ManNetObjectOf(flag)));
    if (const TMError e = context.Transfer("nvg", _nvg); TransferFailed(e)) return e;
    NetworkId ladder = sending ? ManNetLadderIdOf(_ladderBuilding.GetLink()) : NetworkId{};
    if (const TMError e = context.Transfer("ladderBuilding", ladder); TransferFailed(e)) return e;
    if (!sending) {
      Object *object = ManNetObjectOf(ladder);
      _ladderBuilding = SoftLink<Object>(object && object->IsKindOf(BuildingClassToken) ? object : nullptr);
    }
    int32_t ladderIndex = _ladderIndex;
    if (const TMError e = context.Transfer("ladderIndex", ladderIndex); TransferFailed(e)) return e;
    _ladderIndex = ladderIndex < -1 ? -1 : ladderIndex;
    return context.Transfer("ladderPosition", _ladderPosition);
  }

  if (!dynamic_cast<NetworkMessageUpdatePositionMan *>(context.GetNetworkMessage())) {
    FailedAssertion(ManMessageSource::File, ManMessageSource::PositionLine, ManMessageSource::PositionExpression);
    return TMBadMessage;
  }
  for (const ManNetAngle &angle : ManNetAngles)
    if (const TMError e = context.Transfer(angle.name, this->*angle.man); TransferFailed(e)) return e;
  if (sending) {
    RString move = NetworkMoveName(), gesture = NetworkGestureName();
    if (const TMError e = context.Transfer("move", move); TransferFailed(e)) return e;
    return context.Transfer("gesture", gesture);
  }
  if (!IsInLandscape()) {
    // Inside a vehicle: the man has no aiming or camera point of his own.
    _aimingPositionWorld = VZero;
    _cameraPositionWorld = VZero;
    return TMOK;
  }
  RString move;
  if (const TMError e = context.Transfer("move", move); TransferFailed(e)) return e;
  if (!move.IsEmpty()) {
    if (NetworkManager::GetInstance().GetClientState() == NetworkManager::ClientStateBriefingRead) {
      const MovesTypeMan *type = GetMovesType();
      const int index = type ? type->FindMove(move.Data()) : -1;
      if (index >= 0) PlayMove(index, nullptr);
    } else {
      SwitchMoveByName(RStringB(move), nullptr);
    }
  }
  if (GetGesturesType()) {
    // Read as sent; the gesture layer is not driven from the network.
    RString gesture;
    if (const TMError e = context.Transfer("gesture", gesture); TransferFailed(e)) return e;
  }
  UpdateAimingPositions();
  return TMOK;
}

float Man::CalculateError(NetworkMessageContext &context) {
  float error = Person::CalculateError(context);
  const NetworkMessageClass messageClass = context.GetClass();
  if (messageClass == NMCUpdateGeneric) {
    const auto *message = dynamic_cast<const NetworkMessageUpdateMan *>(context.GetNetworkMessage());
    if (!message) return error;
    if (ManNetLinkDiffers(_flagCarrier.GetLink(), message->flagCarrier)) error += ManNetLinkError;
    if (ManNetLinkDiffers(_ladderBuilding.GetLink(), message->ladderBuilding)) error += ManNetLinkError;
    if (_ladderIndex != message->ladderIndex) error += ManNetItemError;
    // Any change of the ladder position counts the same.
    if (_ladderPosition != message->ladderPosition) error += ManNetItemError;
    return error;
  }
  if (messageClass == NMCUpdatePosition) {
    const auto *message = dynamic_cast<const NetworkMessageUpdatePositionMan *>(context.GetNetworkMessage());
    if (!message) return error;
    if (!ManNetSameName(NetworkMoveName(), message->move)) error += ManNetMoveError;
    if (GetGesturesType() && _gestureFactor > 0 && !ManNetSameName(NetworkGestureName(), message->gesture))
      error += ManNetMoveError;
    for (const ManNetAngle &angle : ManNetAngles)
      error += ManNetAngleError * std::fabs(this->*angle.man - message->*angle.message);
    return error;
  }
  return error;
}

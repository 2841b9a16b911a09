// The helicopter's state in saved games and on the network: the archive
// keys of the helicopter and the AI helicopter, the message data classes and
// factory rows of the creation (123), update (105) and position update
// (106), their formats, the transfers between the helicopter and the
// messages, and the errors that decide when to send. What a receiver takes
// comes from a peer: a message of another class is refused after its check
// line, and wishes that are not finite or enumerations outside their tables
// leave their members as they were.
#include "lib/AirVehicles/helicopterTransfer.hpp"

#include <cmath>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/stopMode.hpp"

namespace {

// Error weights of the update and position items.
constexpr float HeliXferStateError = 100.0f;
// A wish that is off by 0.05 adds 0.5 to the error and one off by 2 adds 20. The format table and
// HelicopterAuto::CalculateError both use these weights, so a change here reaches the two sums
// alike.
constexpr float HeliXferWishError = 10.0f;
constexpr float HeliXferHelperError = 10.0f;
// The weight is per unit of distance: a stop point moved by 50 adds 5, while a changed state or
// stop mode adds 100 at once.
constexpr float HeliXferStopPositionError = 0.1f;
constexpr float HeliXferSpeedError = 1.0f;
// What a wish that is not finite counts as in the position error.
constexpr float HeliXferInfiniteRepair = 1000.0f;
// The highest values of the enumerations a peer sends.
constexpr int32_t HeliXferLastStopMode = SMGetOut;
// Both limits are inclusive. A value added to either enumeration above its limit is refused on
// arrival until the constant here is raised with it.
constexpr int32_t HeliXferLastStopResult = SPNotReady;

template <class Message>
std::unique_ptr<NetworkMessage> HeliXferNew() {
  // The message is default-constructed, so its members hold the initialisers of its class until a
  // transfer fills them.
  return std::make_unique<Message>();
}

// The lambda runs while the program's static objects are initialised, so the registry has to be
// usable that early. The bool exists only to trigger it. The three rows share one format function,
// which tells them apart by the message class it is given.
[[maybe_unused]] const bool HeliXferRegistered = [] {
  RegisterNetworkMessageType(NMTCreateHelicopter, NMCCreate, HeliXferNew<NetworkMessageCreateHelicopter>,
                             Helicopter::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdateHelicopter, NMCUpdateGeneric, HeliXferNew<NetworkMessageUpdateHelicopter>,
                             Helicopter::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionHelicopter, NMCUpdatePosition,
                             HeliXferNew<NetworkMessageUpdatePositionHelicopter>, Helicopter::DefineMessageFormat);
  return true;
}();

// An object-status archive (1 in the upper 16 bits of the version) keeps
// only the crewed vehicle's state.
bool HeliXferStatusArchive(const ParamArchive &ar) { return (uint32_t(ar.GetArVersion()) >> 16) == 1u; }

// The line passed in is the one reported, not the line of this call. Callers carry on afterwards:
// a transfer still returns TMBadMessage and an error calculation still returns the base's sum.
void HeliXferAssert(int line, const char *expression) {
  FailedAssertion(HelicopterTransferSource::File, line, expression);
}

// A receiver not yet in the game, or one taking the first update, starts
// with the rotor where the sender has it.
bool HeliXferSnapsRotor(const NetworkMessageContext &context) {
  // The second test relies on the order of the client states: each state up to and including
  // ClientStateMissionReceived counts as not yet in the game.
  return context.IsInitialUpdate() ||
         NetworkManager::GetInstance().GetClientState() <= NetworkManager::ClientStateMissionReceived;
}

// A wish that is not finite is reported with its name and counts as 1000.
void HeliXferRepair(float &value, const char *name) {
  // Both infinities and NaN fail this test; a finite value is left alone, however large it is.
  if (std::isfinite(value)) return;
  char text[256];
  CrtFormat(text, sizeof text, HelicopterTransferSource::InfiniteValueFormat, name, double(value));
  FailedCheck(HelicopterTransferSource::File, HelicopterTransferSource::InfiniteLine, text);
  // The reference is to the helicopter's own member, so the repair outlasts the error calculation.
  // Against a last sent wish of 0 it counts 1000 times the wish weight of 10, which is 10000.
  value = HeliXferInfiniteRepair;
}

// The names of the nine wishes of the position update, in order.
constexpr const char *HeliXferPositionItems[] = {
    "backRotorWanted", "mainRotorWanted", "cyclicForwardWanted", "cyclicAsideWanted", "rotorDiveWanted",
    "bankWanted",      "diveWanted",      "pilotHeading",        "pilotDive"};
// This count sizes the value, member and difference arrays as well, so a tenth wish has to be
// added to each of those lists together with its name.
constexpr int HeliXferPositionCount = 9;

// The nine wishes of a position update message, in the order above.
void HeliXferPositionValues(const NetworkMessageUpdatePositionHelicopter &m, float (&values)[HeliXferPositionCount]) {
  // The differences are taken index by index, so this order must also match the list of the
  // helicopter's own wishes in HelicopterAuto::CalculateError. A swap would compare, say, bank
  // with dive and report an error where nothing changed.
  const float v[HeliXferPositionCount] = {m.backRotorWanted, m.mainRotorWanted, m.cyclicForwardWanted,
                                          m.cyclicAsideWanted, m.rotorDiveWanted, m.bankWanted,
                                          m.diveWanted,        m.pilotHeading,    m.pilotDive};
  for (int i = 0; i < HeliXferPositionCount; ++i) values[i] = v[i];
}

// Absolute values keep opposite changes from cancelling: differences of 0.2 and -0.1 give 0.3, not
// 0.1. One NaN on either side makes the whole sum NaN.
float HeliXferDifference(const float (&a)[HeliXferPositionCount], const float (&b)[HeliXferPositionCount]) {
  float sum = 0.0f;
  for (int i = 0; i < HeliXferPositionCount; ++i) sum += std::fabs(a[i] - b[i]);
  return sum;
}

} // namespace

// ---- the messages ----

float NetworkMessageUpdateHelicopter::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTransport::CalculateError(other);
  // The cast serves only as a test. A mismatch is reported, but the sum already taken from the
  // base class is returned unchanged.
  if (!dynamic_cast<const NetworkMessageUpdateHelicopter *>(&other))
    FailedAssertion(HelicopterTransferSource::MessageFile, HelicopterTransferSource::MessageUpdateLine,
                    HelicopterTransferSource::MessageUpdateExpression);
  return error;
}

float NetworkMessageUpdatePositionHelicopter::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdatePositionVehicle::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdatePositionHelicopter *>(&other))
    FailedAssertion(HelicopterTransferSource::MessageFile, HelicopterTransferSource::MessagePositionLine,
                    HelicopterTransferSource::MessagePositionExpression);
  return error;
}

// ---- formats ----

void Helicopter::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // The base class adds its items first, so the helicopter's items follow the inherited ones in
  // each format. A message class without a case below keeps the inherited items alone.
  Transport::DefineMessageFormat(messageClass, format);
  switch (messageClass) {
  case NMCCreate:
    // The error kind None with weight 0 keeps the rotor speed of a creation out of any error sum.
    format.Add("rotorSpeed", NDTFloat, NCTFloat0To1, 0.0f, None, 0.0f);
    BindCreateHelicopterFields(format);
    break;
  case NMCUpdateGeneric:
    // The default values of these items repeat the initialisers of NetworkMessageUpdateHelicopter,
    // for example 2 for stopResult and true for the height and direction helpers. Keep the two in
    // step.
    format.Add("rotorSpeedWanted", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, HeliXferWishError);
    format.Add("state", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, HeliXferStateError);
    format.Add("pilotHeight", NDTFloat, NCTNone, 0.0f, AbsDif, HeliXferWishError);
    format.Add("pilotSpeed", NDTVector, NCTNone, VZero, AbsDif, HeliXferSpeedError);
    format.Add("stopMode", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, HeliXferStateError);
    format.Add("stopResult", NDTInteger, NCTSmallUnsigned, int32_t(2), NotEqual, HeliXferStateError);
    format.Add("stopPosition", NDTVector, NCTNone, VZero, AbsDif, HeliXferStopPositionError);
    format.Add("pilotSpeedHelper", NDTBool, NCTNone, false, NotEqual, HeliXferHelperError);
    format.Add("pilotHeightHelper", NDTBool, NCTNone, true, NotEqual, HeliXferHelperError);
    format.Add("pilotDirHelper", NDTBool, NCTNone, true, NotEqual, HeliXferHelperError);
    format.Add("pilotGear", NDTBool, NCTNone, false, NotEqual, HeliXferStateError);
    format.Add("hoveringAutopilot", NDTBool, NCTNone, false, NotEqual, HeliXferStateError);
    // Binding comes after the items are added, because it refers to them by name. The same names
    // are used again in HelicopterAuto::TransferMsg, so renaming an item means changing it in all
    // three places.
    BindUpdateHelicopterFields(format);
    break;
  case NMCUpdatePosition:
    for (int i = 0; i < HeliXferPositionCount; ++i) {
      // Index 7 is pilotHeading, the one wish packed as an angle; the other eight are packed for
      // the range -1 to 1. Reordering HeliXferPositionItems means changing this index too.
      const bool heading = i == 7;
      format.Add(HeliXferPositionItems[i], NDTFloat, heading ? NCTFloatMostlyAngle : NCTFloatM1ToP1, 0.0f, AbsDif,
                 HeliXferWishError);
    }
    BindUpdatePositionHelicopterFields(format);
    break;
  default: break;
  }
}

void Helicopter::BindCreateHelicopterFields(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("rotorSpeed", &NetworkMessageCreateHelicopter::rotorSpeed);
}

void Helicopter::BindUpdateHelicopterFields(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateHelicopter;
  // The inherited items are bound by the base message's own helper, then the twelve items added
  // for this class are bound one by one.
  NetworkMessageUpdateTransport::BindMembers(format);
  format.SetItemOffset("rotorSpeedWanted", &M::rotorSpeedWanted);
  format.SetItemOffset("state", &M::state);
  format.SetItemOffset("pilotHeight", &M::pilotHeight);
  format.SetItemOffset("pilotSpeed", &M::pilotSpeed);
  format.SetItemOffset("stopMode", &M::stopMode);
  format.SetItemOffset("stopResult", &M::stopResult);
  format.SetItemOffset("stopPosition", &M::stopPosition);
  format.SetItemOffset("pilotSpeedHelper", &M::pilotSpeedHelper);
  format.SetItemOffset("pilotHeightHelper", &M::pilotHeightHelper);
  format.SetItemOffset("pilotDirHelper", &M::pilotDirHelper);
  format.SetItemOffset("pilotGear", &M::pilotGear);
  format.SetItemOffset("hoveringAutopilot", &M::hoveringAutopilot);
}

void Helicopter::BindUpdatePositionHelicopterFields(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdatePositionHelicopter;
  NetworkMessageUpdatePositionVehicle::BindMembers(format);
  format.SetItemOffset("backRotorWanted", &M::backRotorWanted);
  format.SetItemOffset("mainRotorWanted", &M::mainRotorWanted);
  format.SetItemOffset("cyclicForwardWanted", &M::cyclicForwardWanted);
  format.SetItemOffset("cyclicAsideWanted", &M::cyclicAsideWanted);
  format.SetItemOffset("rotorDiveWanted", &M::rotorDiveWanted);
  format.SetItemOffset("bankWanted", &M::bankWanted);
  format.SetItemOffset("diveWanted", &M::diveWanted);
  format.SetItemOffset("pilotHeading", &M::pilotHeading);
  format.SetItemOffset("pilotDive", &M::pilotDive);
}

// ---- save and load ----

LSError Helicopter::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(PlaneOrHeli::Serialize(ar), "base::Serialize(ar)");
  // A version of 0x00010007 has 1 in its upper half, so the archive ends here with success and
  // holds none of the rotor keys below.
  if (HeliXferStatusArchive(ar)) return LSOK;
  // Pairing each key with a member pointer lets one loop both save and load the floats. The
  // statement text goes along so that a failure names its own key and not the loop.
  struct HeliXferFloatKey {
    const char *key;
    float Helicopter::*member;
    float def;
    const char *statement;
  };
  // The rotor speed and its wish default to 1 and the other values to 0, so an archive without
  // these keys yields a helicopter with its rotor at full speed and its controls centred.
  static const HeliXferFloatKey keys[] = {
      {"rotorPosition", &Helicopter::_rotorPosition, 0, "ar.Serialize(\"rotorPosition\", _rotorPosition, 1, 0)"},
      {"rotorSpeed", &Helicopter::_rotorSpeed, 1, "ar.Serialize(\"rotorSpeed\", _rotorSpeed, 1, 1)"},
      {"rotorSpeedWanted", &Helicopter::_rotorSpeedWanted, 1,
       "ar.Serialize(\"rotorSpeedWanted\", _rotorSpeedWanted, 1, 1)"},
      {"backRotor", &Helicopter::_backRotor, 0, "ar.Serialize(\"backRotor\", _backRotor, 1, 0)"},
      {"backRotorWanted", &Helicopter::_backRotorWanted, 0,
       "ar.Serialize(\"backRotorWanted\", _backRotorWanted, 1, 0)"},
      {"mainRotor", &Helicopter::_mainRotor, 0, "ar.Serialize(\"mainRotor\", _mainRotor, 1, 0)"},
      {"mainRotorWanted", &Helicopter::_mainRotorWanted, 0,
       "ar.Serialize(\"mainRotorWanted\", _mainRotorWanted, 1, 0)"},
      {"cyclicForward", &Helicopter::_cyclicForward, 0, "ar.Serialize(\"cyclicForward\", _cyclicForward, 1, 0)"},
      {"cyclicForwardWanted", &Helicopter::_cyclicForwardWanted, 0,
       "ar.Serialize(\"cyclicForwardWanted\", _cyclicForwardWanted, 1, 0)"},
      {"cyclicAside", &Helicopter::_cyclicAside, 0, "ar.Serialize(\"cyclicAside\", _cyclicAside, 1, 0)"},
      {"cyclicAsideWanted", &Helicopter::_cyclicAsideWanted, 0,
       "ar.Serialize(\"cyclicAsideWanted\", _cyclicAsideWanted, 1, 0)"},
      {"rotorDive", &Helicopter::_rotorDive, 0, "ar.Serialize(\"rotorDive\", _rotorDive, 1, 0)"},
      {"rotorDiveWanted", &Helicopter::_rotorDiveWanted, 0,
       "ar.Serialize(\"rotorDiveWanted\", _rotorDiveWanted, 1, 0)"},
  };
  for (const HeliXferFloatKey &key : keys)
    PAR_CHECK_AS(ar.Serialize(key.key, this->*key.member, 1, key.def), key.statement);
  // The gear position is restored where it can be; its failure is not
  // passed on.
  (void)ar.Serialize("gearsUp", _gearsUp, 1, 0.0f);
  PAR_CHECK_AS(ar.Serialize("pilotGear", _pilotGear, 1, true), "ar.Serialize(\"pilotGear\", _pilotGear, 1, true)");
  return LSOK;
}

LSError HelicopterAuto::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Helicopter::Serialize(ar), "base::Serialize(ar)");
  // The test is repeated because Helicopter::Serialize returns LSOK for a status archive too, so
  // its result can't tell this method to stop.
  if (HeliXferStatusArchive(ar)) return LSOK;
  PAR_CHECK_AS(ar.Serialize("defPilotHeight", _defPilotHeight, 1, 50.0f),
               "ar.Serialize(\"defPilotHeight\", _defPilotHeight, 1, 50)");
  // Some keys carry the leading underscore of the member and some don't. The spelling is part of
  // the save format: a key changed here would no longer be found in existing saves.
  PAR_CHECK_AS(ar.Serialize("_pilotHeight", _pilotHeight, 1, 2.5f),
               "ar.Serialize(\"_pilotHeight\", _pilotHeight, 1, 2.5)");
  PAR_CHECK_AS(::Serialize(ar, "_pilotSpeed", _pilotSpeed, 1, VZero),
               "::Serialize(ar, \"_pilotSpeed\", _pilotSpeed, 1, VZero)");
  PAR_CHECK_AS(::Serialize(ar, "_stopPosition", _stopPosition, 1, VZero),
               "::Serialize(ar, \"_stopPosition\", _stopPosition, 1, VZero)");
  PAR_CHECK_AS(SerializeEnum(ar, "stopMode", _stopMode, 1, SMNone), "ar.SerializeEnum(\"stopMode\", _stopMode, 1, SMNone)");
  PAR_CHECK_AS(SerializeEnum(ar, "stopResult", _stopResult, 1, SPNotReady),
               "ar.SerializeEnum(\"stopResult\", _stopResult, 1, SPNotReady)");
  // The table version works on an int32_t, so the state passes through a local. When saving, the
  // local supplies the value; when loading, it receives it, and the member changes only once the
  // call has succeeded.
  int32_t state = _state;
  PAR_CHECK_AS(SerializeEnumInTable(ar, "state", state, 1, AutopilotStateNames(), AutopilotNear),
               "ar.SerializeEnum(\"state\", _state, 1, AutopilotNear)");
  _state = static_cast<AutopilotState>(state);
  PAR_CHECK_AS(ar.Serialize("hoveringAutopilot", _hoveringAutopilot, 1, false),
               "ar.Serialize(\"hoveringAutopilot\", _hoveringAutopilot, 1, false)");
  return LSOK;
}

// ---- transfer ----

int32_t HelicopterAuto::GetNMType(int32_t messageClass) const {
  // These are the types registered at the top of the file. The dynamic casts in TransferMsg and
  // CalculateError expect the message objects that those registrations create.
  switch (messageClass) {
  case NMCCreate: return NMTCreateHelicopter;
  case NMCUpdateGeneric: return NMTUpdateHelicopter;
  case NMCUpdatePosition: return NMTUpdatePositionHelicopter;
  default: return Helicopter::GetNMType(messageClass);
  }
}

// One method serves both directions. The current values are copied to locals, the locals go
// through the context, and only a receiver writes them back, after checking them.
int32_t HelicopterAuto::TransferMsg(NetworkMessageContext &context) {
  using namespace HelicopterTransferSource;
  NetworkMessage *message = context.GetNetworkMessage();
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCCreate: {
    // The class is tested before the base runs but acted on after it, so the mismatch is reported
    // first and the base's part is still moved when sending.
    const bool own = dynamic_cast<NetworkMessageCreateHelicopter *>(message) != nullptr;
    if (!own) HeliXferAssert(CreateLine, CreateExpression);
    // A receiver's creation reads the rest of the message itself.
    if (sending)
      if (const int32_t e = Helicopter::TransferMsg(context); TransferFailed(e)) return e;
    if (!own) return TMBadMessage;
    if (sending) return TransferItemCode(context, "rotorSpeed", _rotorSpeed);
    // Reading into a local protects the member: if the item fails or holds NaN, _rotorSpeed keeps
    // the value it had.
    float rotorSpeed = _rotorSpeed;
    if (const int32_t e = TransferItemCode(context, "rotorSpeed", rotorSpeed)) return e;
    int32_t result = TMOK;
    TakeReceivedFinite(_rotorSpeed, rotorSpeed, result);
    return result;
  }
  case NMCUpdateGeneric: {
    const bool own = dynamic_cast<NetworkMessageUpdateHelicopter *>(message) != nullptr;
    if (!own) HeliXferAssert(UpdateLine, UpdateExpression);
    if (const int32_t e = Helicopter::TransferMsg(context); TransferFailed(e)) return e;
    // A message of another class keeps what the crewed vehicle's part
    // moved; none of the helicopter's items is read from it.
    if (!own) return TMBadMessage;
    // The locals start from the current state, which is what a sender writes. A receiver touches
    // no member until all twelve items are read, so a failure at the last one leaves these members
    // unchanged, though the base's part has already been applied.
    float rotorSpeedWanted = _rotorSpeedWanted, pilotHeight = _pilotHeight;
    int32_t state = _state, stopMode = _stopMode, stopResult = _stopResult;
    Vector3P pilotSpeed = _pilotSpeed, stopPosition = _stopPosition;
    bool speedHelper = _pilotSpeedHelper, heightHelper = _pilotHeightHelper, dirHelper = _pilotDirHelper;
    bool gear = _pilotGear, hovering = _hoveringAutopilot;
    if (const int32_t e = TransferItemCode(context, "rotorSpeedWanted", rotorSpeedWanted)) return e;
    if (const int32_t e = TransferItemCode(context, "state", state)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotHeight", pilotHeight)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotSpeed", pilotSpeed)) return e;
    if (const int32_t e = TransferItemCode(context, "stopMode", stopMode)) return e;
    if (const int32_t e = TransferItemCode(context, "stopResult", stopResult)) return e;
    if (const int32_t e = TransferItemCode(context, "stopPosition", stopPosition)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotSpeedHelper", speedHelper)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotHeightHelper", heightHelper)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotDirHelper", dirHelper)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotGear", gear)) return e;
    if (const int32_t e = TransferItemCode(context, "hoveringAutopilot", hovering)) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    TakeReceivedFinite(_rotorSpeedWanted, rotorSpeedWanted, result);
    // AutopilotStateCount is a count, so the highest valid state is one less. The two stop limits
    // below are already highest values and are passed as they are.
    TakeReceivedInRange(_state, state, AutopilotStateCount - 1, result);
    TakeReceivedFinite(_pilotHeight, pilotHeight, result);
    TakeReceivedFinite(_pilotSpeed, pilotSpeed, result);
    TakeReceivedInRange(_stopMode, stopMode, HeliXferLastStopMode, result);
    TakeReceivedInRange(_stopResult, stopResult, HeliXferLastStopResult, result);
    TakeReceivedFinite(_stopPosition, stopPosition, result);
    // Each of the two values of a bool is valid, so the switches are taken without a check, even
    // when one of the values above was refused.
    _pilotSpeedHelper = speedHelper;
    _pilotHeightHelper = heightHelper;
    _pilotDirHelper = dirHelper;
    _pilotGear = gear;
    _hoveringAutopilot = hovering;
    // This has to follow the taking of the wish: it copies the checked member, not the raw value
    // from the message. At other times only the wish is taken and _rotorSpeed is left alone here.
    if (HeliXferSnapsRotor(context)) _rotorSpeed = _rotorSpeedWanted;
    return result;
  }
  case NMCUpdatePosition: {
    const bool own = dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(message) != nullptr;
    if (!own) HeliXferAssert(PositionLine, PositionExpression);
    // The orientation is copied before the base transfer changes it. A reference would show the
    // new orientation on both sides of MoveTurrets, and the turrets would see no turn.
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = Helicopter::TransferMsg(context); TransferFailed(e)) return e;
    // The turrets follow what the entity's part moved.
    MoveTurrets(oldOrientation, Orientation());
    if (!own) return TMBadMessage;
    // Pointers let one list supply the values to send and take the values received. Its order must
    // match HeliXferPositionItems, or a wish would travel under another wish's name.
    float *const members[HeliXferPositionCount] = {
        &_backRotorWanted, &_mainRotorWanted, &_cyclicForwardWanted, &_cyclicAsideWanted, &_rotorDiveWanted,
        &_bankWanted,      &_diveWanted,      &_pilotHeading,        &_pilotDive};
    float values[HeliXferPositionCount];
    for (int i = 0; i < HeliXferPositionCount; ++i) values[i] = *members[i];
    for (int i = 0; i < HeliXferPositionCount; ++i)
      if (const int32_t e = TransferItemCode(context, HeliXferPositionItems[i], values[i])) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    // Each wish is judged by itself: with a NaN for the bank, the old bank wish stays and the
    // other eight are still taken.
    for (int i = 0; i < HeliXferPositionCount; ++i) TakeReceivedFinite(*members[i], values[i], result);
    if (HeliXferSnapsRotor(context)) _mainRotor = _mainRotorWanted;
    return result;
  }
  default: return Helicopter::TransferMsg(context);
  }
}

float HelicopterAuto::CalculateError(NetworkMessageContext &context) {
  using namespace HelicopterTransferSource;
  // The base's part is counted first, and it is all that is returned when the message is of
  // another class.
  float error = Helicopter::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateHelicopter *>(message);
    if (!m) {
      HeliXferAssert(UpdateErrorLine, UpdateExpression);
      return error;
    }
    // The terms add up. A rotor wish changed from 1 to 0.5 gives 5, a height wish from 50 to 52
    // gives 20, a velocity wish off by 3 gives 3 and a new state gives 100, 128 in all.
    error += HeliXferWishError * std::fabs(m->rotorSpeedWanted - _rotorSpeedWanted);
    if (m->state != _state) error += HeliXferStateError;
    error += HeliXferWishError * std::fabs(m->pilotHeight - _pilotHeight);
    error += HeliXferSpeedError * (m->pilotSpeed - _pilotSpeed).Size();
    if (m->stopMode != _stopMode) error += HeliXferStateError;
    if (m->stopResult != _stopResult) error += HeliXferStateError;
    error += HeliXferStopPositionError * (m->stopPosition - _stopPosition).Size();
    if (m->pilotSpeedHelper != _pilotSpeedHelper) error += HeliXferHelperError;
    if (m->pilotHeightHelper != _pilotHeightHelper) error += HeliXferHelperError;
    if (m->pilotDirHelper != _pilotDirHelper) error += HeliXferHelperError;
    if (m->pilotGear != _pilotGear) error += HeliXferStateError;
    if (m->hoveringAutopilot != _hoveringAutopilot) error += HeliXferStateError;
    break;
  }
  case NMCUpdatePosition: {
    // The tilt wish of the rotor is left as it is.
    HeliXferRepair(_backRotorWanted, "_backRotorWanted");
    // The repairs run before the class check, so they change the members even when the message
    // turns out to be of another class.
    HeliXferRepair(_mainRotorWanted, "_mainRotorWanted");
    HeliXferRepair(_cyclicForwardWanted, "_cyclicForwardWanted");
    HeliXferRepair(_cyclicAsideWanted, "_cyclicAsideWanted");
    HeliXferRepair(_bankWanted, "_bankWanted");
    HeliXferRepair(_diveWanted, "_diveWanted");
    HeliXferRepair(_pilotHeading, "_pilotHeading");
    HeliXferRepair(_pilotDive, "_pilotDive");
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionHelicopter *>(message);
    if (!m) {
      HeliXferAssert(PositionErrorLine, PositionExpression);
      return error;
    }
    // Copied after the repairs, so that a wish that was infinite enters as 1000. _rotorDiveWanted
    // enters unrepaired; if it is not finite, the sum isn't either, and the check at the end
    // reports it.
    const float mine[HeliXferPositionCount] = {_backRotorWanted, _mainRotorWanted, _cyclicForwardWanted,
                                               _cyclicAsideWanted, _rotorDiveWanted, _bankWanted,
                                               _diveWanted,        _pilotHeading,    _pilotDive};
    float sent[HeliXferPositionCount];
    HeliXferPositionValues(*m, sent);
    // With the bank wish off by 0.3 and the dive wish off by 0.1, the difference is 0.4 and the
    // error grows by 4.
    error += HeliXferWishError * HeliXferDifference(mine, sent);
    break;
  }
  default: return error;
  }
  // A sum that is not finite is only reported; the caller still receives it as it is.
  if (!std::isfinite(error)) HeliXferAssert(FiniteErrorLine, FiniteErrorExpression);
  return error;
}

// The base creates the entity from the message, and TransferMsg then adds the rotor speed, since a
// receiver's creation skips the base transfer there. Its result is dropped: if the rotor speed
// can't be read, the helicopter is still returned with the speed it had.
Ref<Entity> HelicopterAuto::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  // An entity of another kind is not handed on: returning null gives up the reference held here.
  if (!entity || !entity->IsKindOf(HelicopterClassToken)) return nullptr;
  auto *helicopter = dynamic_cast<HelicopterAuto *>(entity.GetRef());
  if (!helicopter) return nullptr;
  (void)helicopter->TransferMsg(context);
  return entity;
}

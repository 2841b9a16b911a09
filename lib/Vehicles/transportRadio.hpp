#pragma once
// The orders a commander gives inside a crewed vehicle over the vehicle's
// own radio channel, and the gunner's report of a shot that could not be
// fired: move, fire, formation, simple commands, target, load, azimut,
// stop turning, load magazine, watch target and watch position. Each is
// queued on the channel, spoken as a sentence when its turn comes and
// applied to the vehicle at that moment; each is saved with the game.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

class Transport;
class Person;

enum SimpleCommand : int32_t {
  SCForward, SCStop, SCBack, SCFast, SCSlow, SCLeft, SCRight, SCFire, SCCeaseFire, SCKeyUp, SCKeyDown, SCKeySlow,
  SCKeyFast, SCKeyFire, SCManualFire, SCCancelManualFire, SCCount
};
// "FORWARD" ... "CANCEL MANUAL FIRE", the names save games keep.
const EnumNameEntry *SimpleCommandNames();

namespace VehicleRadioSource {
constexpr const char *File = "Lib/transportRadio";
constexpr int MessageTypeLine = 0;
constexpr const char *MessageTypeExpression = "Message Type";
constexpr int SimpleCommandLine = 0;
constexpr const char *SimpleCommandExpression = "Simple command";
constexpr int LoadWeaponLine = 0;
constexpr const char *LoadWeaponExpression = "weapon < context._weapons->_magazineSlots.Size()";
// A dead addressee's group notices its state within this time (ms).
constexpr int32_t DeadReceiverReportMs = 10000;
// A target order cuts the pending time of its crew's record to this (ms).
constexpr int32_t TargetPendingMs = 300;
} // namespace VehicleRadioSource

// The type numbers of the vehicle-internal messages.
enum VehicleRadioType : int32_t {
  VRTMove = 256, VRTFire, VRTFormation, VRTSimpleCommand, VRTTarget, VRTLoad, VRTAzimut, VRTStopTurning,
  VRTFireFailed, VRTLoadMagazine, VRTWatchTarget, VRTWatchPos, VRTLast = VRTWatchPos
};

// A message that can be re-created from its type number on loading, and
// sent to another machine as a network message of its class.
class RadioMessageVehicle : public RadioMessage, public NetworkSimpleObject {
public:
  // The network message type of the class (the same for every message
  // class of the network interface).
  virtual int32_t GetNMType() const = 0;
  int32_t GetNMType(int32_t) const final { return GetNMType(); }
  // Copies the message into or out of the network message of the context,
  // which must be of the class's data class; 0 on success, else the code
  // of the failed item (a message of another class fails at once).
  int32_t TransferMsg(NetworkMessageContext &context) override = 0;
  Transport *GetVehicle() const;

protected:
  RadioMessageVehicle() = default;
  explicit RadioMessageVehicle(Transport *vehicle);
  // The vehicle's effective commander's brain; null without a vehicle.
  AIBrain *CommanderSender() const;
  [[nodiscard]] LSError SerializeVehicle(ParamArchive &ar);
  // "vehicle" as a reference to a crewed vehicle.
  int32_t TransferVehicle(NetworkMessageContext &context);

  SoftLink<Object> _vehicle;
};

// The move-sentence data of a move order: the brain, its group and the
// destination the sentence speaks of, and the move values the sentence
// variables read (as the group's commands have them).
class RadioMessageWithMove : public RadioMessageMoveValues<RadioMessageVehicle> {
public:
  struct MoveParams {
    AIBrain *brain = nullptr;
    AIGroup *group = nullptr;
    Vector3P destination{0, 0, 0};
  };
  // The move parameters recorded for the sentence (their words come with
  // the radio of the groups).
  const MoveParams &GetMoveParams() const { return _moveParams; }

protected:
  using RadioMessageMoveValues::RadioMessageMoveValues;
  void PrepareMoveParams(AIBrain *brain, AIGroup *group, const Vector3P &destination) const;

private:
  mutable MoveParams _moveParams;
};

class RadioMessageVMove : public RadioMessageWithMove {
public:
  RadioMessageVMove() = default;
  RadioMessageVMove(Transport *vehicle, const Vector3P &destination)
      : RadioMessageWithMove(vehicle), _destination(destination) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTMove; }
  RString GetCategory() const override { return "NormalCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  AIBrain *GetSender() const override { return CommanderSender(); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 51; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  const Vector3P &GetDestination() const { return _destination; }

private:
  Vector3P _destination{0, 0, 0};
};

// The fire, target and watch-target orders: a receiver and a target record.
class RadioMessageWithTarget : public RadioMessageVehicle {
public:
  AIBrain *GetSender() const override { return CommanderSender(); }
  AIBrain *GetTo() const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  Person *GetReceiver() const;
  Target *GetTarget() const { return _target.GetLink(); }
  void SetTarget(Target *target) { _target = target; }

protected:
  RadioMessageWithTarget() = default;
  RadioMessageWithTarget(Transport *vehicle, Person *receiver, Target *target);
  // The target type's word, or "unknown" without a target.
  void AddTargetWord(SentenceParams &params) const;
  // The bearing (tens of degrees, "%02d") to the target.
  void AddTargetBearing(SentenceParams &params) const;
  // The fire state at the receiver's position takes the target (the limit
  // of its initial state under a player commander, the gunner and the
  // current weapon); false without a position.
  bool SetFireTarget(bool commanded) const;
  // "vehicle", "receiver" and "target" (the entity the record describes;
  // received, the receiver's own record of it).
  int32_t TransferWithTarget(NetworkMessageContext &context);

  SoftLink<Object> _receiver;
  LLink<Target> _target;
};

class RadioMessageVFire : public RadioMessageWithTarget {
public:
  RadioMessageVFire() = default;
  RadioMessageVFire(Transport *vehicle, Person *receiver, Target *target)
      : RadioMessageWithTarget(vehicle, receiver, target) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTFire; }
  RString GetCategory() const override { return "UrgentCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  int32_t GetNMType() const override { return 50; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

class RadioMessageVTarget : public RadioMessageWithTarget {
public:
  RadioMessageVTarget() = default;
  RadioMessageVTarget(Transport *vehicle, Person *receiver, Target *target)
      : RadioMessageWithTarget(vehicle, receiver, target) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTTarget; }
  RString GetCategory() const override { return "UrgentCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  int32_t GetNMType() const override { return 49; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

class RadioMessageVWatchTgt : public RadioMessageWithTarget {
public:
  RadioMessageVWatchTgt() = default;
  RadioMessageVWatchTgt(Transport *vehicle, Person *receiver, Target *target)
      : RadioMessageWithTarget(vehicle, receiver, target) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTWatchTarget; }
  RString GetCategory() const override { return "NormalCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  int32_t GetNMType() const override { return 171; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

// The base of the orders addressed to one crew member.
class RadioMessageVReceiver : public RadioMessageVehicle {
public:
  AIBrain *GetSender() const override { return CommanderSender(); }
  AIBrain *GetTo() const override;
  Person *GetReceiver() const;

protected:
  RadioMessageVReceiver() = default;
  RadioMessageVReceiver(Transport *vehicle, Person *receiver);
  [[nodiscard]] LSError SerializeReceiver(ParamArchive &ar);
  // "vehicle" and "receiver".
  int32_t TransferReceiver(NetworkMessageContext &context);

  SoftLink<Object> _receiver;
};

class RadioMessageVWatchPos : public RadioMessageVReceiver {
public:
  RadioMessageVWatchPos() = default;
  RadioMessageVWatchPos(Transport *vehicle, Person *receiver, const Vector3P &position)
      : RadioMessageVReceiver(vehicle, receiver), _position(position) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTWatchPos; }
  RString GetCategory() const override { return "NormalCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 172; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  const Vector3P &GetPosition() const { return _position; }

private:
  Vector3P _position{0, 0, 0};
};

class RadioMessageVFormation : public RadioMessageVehicle {
public:
  RadioMessageVFormation() = default;
  explicit RadioMessageVFormation(Transport *vehicle) : RadioMessageVehicle(vehicle) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTFormation; }
  RString GetCategory() const override { return "NormalCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  AIBrain *GetSender() const override { return CommanderSender(); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeVehicle(ar); }
  int32_t GetNMType() const override { return 52; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

class RadioMessageVSimpleCommand : public RadioMessageVReceiver {
public:
  RadioMessageVSimpleCommand() = default;
  RadioMessageVSimpleCommand(Transport *vehicle, Person *receiver, SimpleCommand cmd)
      : RadioMessageVReceiver(vehicle, receiver), _cmd(cmd) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTSimpleCommand; }
  // "UrgentCommand" for FIRE, CEASE FIRE and KEY FIRE.
  RString GetCategory() const override;
  RString PrepareSentence(RadioSentence &params) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 53; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  SimpleCommand GetCommand() const { return _cmd; }
  // The command the key commands and KEY FIRE stand for now.
  SimpleCommand GetEffectiveCommand() const;

private:
  SimpleCommand _cmd = SCForward;
};

class RadioMessageVLoad : public RadioMessageVReceiver {
public:
  RadioMessageVLoad() = default;
  RadioMessageVLoad(Transport *vehicle, Person *receiver, int weapon)
      : RadioMessageVReceiver(vehicle, receiver), _weapon(weapon) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTLoad; }
  RString GetCategory() const override { return "UrgentCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 54; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  int GetWeapon() const { return _weapon; }
  void SetWeapon(int weapon) { _weapon = weapon; }

private:
  int32_t _weapon = 0;
};

class RadioMessageVLoadMagazine : public RadioMessageVReceiver {
public:
  RadioMessageVLoadMagazine() = default;
  RadioMessageVLoadMagazine(Transport *vehicle, Person *receiver, int creator, int id, const RString &weapon,
                            const RString &muzzle)
      : RadioMessageVReceiver(vehicle, receiver), _magazineCreator(creator), _magazineId(id), _weapon(weapon),
        _muzzle(muzzle) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTLoadMagazine; }
  RString GetCategory() const override { return "UrgentCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 170; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // A queued order takes another magazine for another weapon and muzzle.
  void SetMagazine(int creator, int id, const RString &weapon, const RString &muzzle) {
    _magazineCreator = creator;
    _magazineId = id;
    _weapon = weapon;
    _muzzle = muzzle;
  }
  int GetMagazineCreator() const { return _magazineCreator; }
  int GetMagazineId() const { return _magazineId; }
  const RString &GetWeapon() const { return _weapon; }
  const RString &GetMuzzle() const { return _muzzle; }

private:
  int32_t _magazineCreator = 0, _magazineId = 0;
  RString _weapon, _muzzle;
};

// Azimut and stop turning: a heading in radians.
class RadioMessageVAzimut : public RadioMessageVehicle {
public:
  RadioMessageVAzimut() = default;
  RadioMessageVAzimut(Transport *vehicle, float azimut) : RadioMessageVehicle(vehicle), _azimut(azimut) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTAzimut; }
  RString GetCategory() const override { return "NormalCommand"; }
  RString PrepareSentence(RadioSentence &params) const override;
  AIBrain *GetSender() const override { return CommanderSender(); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 55; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  float GetAzimut() const { return _azimut; }

protected:
  float _azimut = 0.0f;
};

class RadioMessageVStopTurning : public RadioMessageVAzimut {
public:
  RadioMessageVStopTurning() = default;
  RadioMessageVStopTurning(Transport *vehicle, float azimut) : RadioMessageVAzimut(vehicle, azimut) {}
  void OnTransmitted(int channelKind) override;
  int GetType() const override { return VRTStopTurning; }
  RString PrepareSentence(RadioSentence &params) const override;
  int32_t GetNMType() const override { return 56; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

class RadioMessageVFireFailed : public RadioMessageVehicle {
public:
  RadioMessageVFireFailed() = default;
  RadioMessageVFireFailed(Transport *vehicle, Person *sender);
  void OnTransmitted(int channelKind) override {}
  int GetType() const override { return VRTFireFailed; }
  RString GetCategory() const override { return "Failure"; }
  RString PrepareSentence(RadioSentence &params) const override;
  // The sender person's brain.
  AIBrain *GetSender() const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  int32_t GetNMType() const override { return 57; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  Person *GetSenderPerson() const;

private:
  SoftLink<Object> _sender;
};

// An empty message of the type 256 to 267; any other reports the check
// "Message Type" and gives null.
RadioMessage *CreateVehicleRadioMessage(int type);

// Whether an addressee takes an order: alive, asleep or unconscious. A dead
// one's group notices its state within DeadReceiverReportMs.
bool RadioReceiverLives(AIBrain *brain);
// FORWARD, STOP, BACK, FAST, SLOW and the four key commands.
bool IsMoveCommand(SimpleCommand cmd);

// ---- scans of a vehicle's channel ----
// Each visits the queued messages from the newest to the oldest, then the
// message being spoken.
// A fire order is queued or being spoken.
bool IsFirePending(const RadioChannel &channel);
// Every queued driving simple command (FORWARD ... SLOW, the four keys) is
// cancelled; the one being spoken stays.
void CancelQueuedMoves(RadioChannel &channel, AIBrain *owner);
// Up to a FIRE simple command (true): the newest queued load order takes
// the slot (found set, true); a load being spoken only tells its slot
// (spoken, -1 for none).
bool UpdateQueuedLoad(RadioChannel &channel, int weapon, bool &found, int &spoken);
// The newest queued LEFT or RIGHT stays, older ones and every queued stop
// turning are cancelled.
void CancelQueuedTurns(RadioChannel &channel, AIBrain *owner);
// The scan before a target order, up to a queued FIRE simple command
// (stopped true, found false): a target order being spoken for another
// target is cancelled (stopped, not found); a queued one takes the target;
// either target order found stops the scan (found true).
void ScanTargetOrders(RadioChannel &channel, Target *target, AIBrain *owner, bool &stopped, bool &found);
// The scan before a load-magazine order, up to a queued FIRE simple
// command: a queued load-magazine order takes the magazine, weapon and
// muzzle (found); the one being spoken is found only when it loads the
// same magazine into the same weapon and muzzle.
bool ScanLoadMagazineOrders(RadioChannel &channel, int creator, int id, const RString &weapon,
                            const RString &muzzle);

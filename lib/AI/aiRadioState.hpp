#pragma once
// The standing orders a group leader gives some of his units by radio:
// behaviour, fire discipline, keeping formation, the place in the
// formation, stance, what to watch, which target to take and the status
// report. Each names its group and its recipients and carries one value;
// it takes effect on each recipient when it has been spoken. The group's
// SendState applies a copy at once to the units that need no radio.
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiRadioOrders.hpp"

class Target;
class Transport;
class Turret;

// The save names of the fire discipline an open-fire order gives: 0
// "NEVER FIRE", 1 "HOLD FIRE", 2 "OPEN FIRE"; the end row {-1, ""}.
extern const EnumNameEntry OpenFireStateNames[];
// The save names of the places in a formation: 0 "InFormation",
// "Advance", "StayBack", "FlankLeft", 4 "FlankRight"; the end row.
extern const EnumNameEntry FormationPositionNames[];

// A standing order of the group to its listed units.
class RadioMessageState : public RadioMessageGroupOrder {
public:
  RadioMessageState() : RadioMessageGroupOrder(nullptr, UnitList()) {}
  RadioMessageState(AIGroup *group, const UnitList &to) : RadioMessageGroupOrder(group, to) {}
  RadioMessageState(const RadioMessageState &other) = default;
  // A new message of the same class with the same values.
  virtual RadioMessageState *Clone() const = 0;
  void ClearRecipients() { _to.Clear(); }
  // The shared sentence: nothing without group, leader or a recipient
  // left; the recipients, the class's own parameters, the leader.
  RString PrepareSentence(RadioSentence &params) const override;

protected:
  // Whether the unit list is said with crews addressed through their
  // commanders.
  virtual bool SentenceVehicleFlag() const { return false; }
  // Whether recipients that are gone or have no number leave the message
  // before it is said.
  virtual bool DropsUnnumbered() const { return false; }
  // Adds the class's parameters and answers the sentence name; "" when
  // nothing is said.
  virtual RString StateSentence(RadioSentence &params) const = 0;
  // Calls the functor with every recipient whose link holds.
  template <class Apply> void ForEachRecipient(Apply &&apply) const {
    for (int i = 0; i < _to.Size(); ++i)
      if (AIUnit *unit = _to[i].GetLink()) apply(unit);
  }
};

class RadioMessageBehaviour : public RadioMessageState {
public:
  static constexpr int Type = 2;
  RadioMessageBehaviour() = default;
  RadioMessageBehaviour(AIGroup *group, const UnitList &to, int behaviour)
      : RadioMessageState(group, to), _behaviour(behaviour) {}
  RadioMessageState *Clone() const override { return new RadioMessageBehaviour(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  int GetValue() const { return _behaviour; }
  void SetValue(int behaviour) { _behaviour = behaviour; }
  // Behaviours 1..5 only; another value is reported and not applied.
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "behaviour" by name (default AWARE).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  int _behaviour = 0;
};

class RadioMessageOpenFire : public RadioMessageState {
public:
  static constexpr int Type = 3;
  RadioMessageOpenFire() = default;
  RadioMessageOpenFire(AIGroup *group, const UnitList &to, int openFire) : RadioMessageState(group, to), _open(openFire) {}
  RadioMessageState *Clone() const override { return new RadioMessageOpenFire(*this); }
  int GetType() const override { return Type; }
  // "UrgentCommand" for never and hold fire, "NormalCommand" for open fire
  // (and, reported, for a state outside 0..2).
  RString GetCategory() const override;
  int GetValue() const { return _open; }
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "open" by name (default OPEN FIRE).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  bool DropsUnnumbered() const override { return true; }
  RString StateSentence(RadioSentence &params) const override;

private:
  int _open = 0;
};

class RadioMessageLooseFormation : public RadioMessageState {
public:
  static constexpr int Type = 5;
  RadioMessageLooseFormation() = default;
  RadioMessageLooseFormation(AIGroup *group, const UnitList &to, bool loose) : RadioMessageState(group, to), _loose(loose) {}
  RadioMessageState *Clone() const override { return new RadioMessageLooseFormation(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  int GetValue() const { return _loose ? 1 : 0; }
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "loose" (default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  bool _loose = false;
};

// The recipients report their status: living ones have their slot's
// report states reset, others must answer within 5 s.
class RadioMessageReportStatus : public RadioMessageState {
public:
  static constexpr int Type = 6;
  RadioMessageReportStatus() = default;
  RadioMessageReportStatus(AIGroup *group, const UnitList &to) : RadioMessageState(group, to) {}
  RadioMessageState *Clone() const override { return new RadioMessageReportStatus(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  void OnTransmitted(int channelKind) override;

protected:
  RString StateSentence(RadioSentence &) const override { return RString("SentReportStatus"); }
};

// The recipients take the target (as engage and fire target as the flags
// say) and drop the one they had when cancel-target is set.
class RadioMessageTarget : public RadioMessageState {
public:
  static constexpr int Type = 7;
  RadioMessageTarget() = default;
  RadioMessageTarget(AIGroup *group, const UnitList &to, Target *target, bool engage, bool fire, bool cancelTarget)
      : RadioMessageState(group, to), _target(target), _engage(engage), _fire(fire), _cancelTarget(cancelTarget) {}
  RadioMessageState *Clone() const override { return new RadioMessageTarget(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("UrgentCommand"); }
  Target *GetTarget() const { return _target.GetLink(); }
  bool GetEngage() const { return _engage; }
  bool GetFire() const { return _fire; }
  bool GetCancelTarget() const { return _cancelTarget; }
  void OnTransmitted(int channelKind) override;
  // Unsaid: each recipient's slot forgets the target assigned to it.
  void OnCanceled() override;
  // Nothing is said of a vanished or destroyed target.
  RString PrepareSentence(RadioSentence &params) const override;

  // The order's keys, then "target" (a reference), "engage", "fire" and
  // "cancelTarget" (all default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  bool DropsUnnumbered() const override { return true; }
  RString StateSentence(RadioSentence &params) const override;

private:
  LLink<Target> _target;
  bool _engage = false, _fire = false, _cancelTarget = false;
};

class RadioMessageWatchAround : public RadioMessageState {
public:
  static constexpr int Type = 23;
  RadioMessageWatchAround() = default;
  RadioMessageWatchAround(AIGroup *group, const UnitList &to) : RadioMessageState(group, to) {}
  RadioMessageState *Clone() const override { return new RadioMessageWatchAround(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  void OnTransmitted(int channelKind) override;

protected:
  RString StateSentence(RadioSentence &) const override { return RString("SentWatchAround"); }
};

class RadioMessageWatchDir : public RadioMessageState {
public:
  static constexpr int Type = 24;
  RadioMessageWatchDir() = default;
  RadioMessageWatchDir(AIGroup *group, const UnitList &to, const Vector3P &dir) : RadioMessageState(group, to), _dir(dir) {}
  RadioMessageState *Clone() const override { return new RadioMessageWatchDir(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  const Vector3P &GetValue() const { return _dir; }
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "dir" as a vector.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  Vector3P _dir{0, 0, 0};
};

class RadioMessageWatchPos : public RadioMessageState {
public:
  static constexpr int Type = 25;
  RadioMessageWatchPos() = default;
  RadioMessageWatchPos(AIGroup *group, const UnitList &to, const Vector3P &pos) : RadioMessageState(group, to), _pos(pos) {}
  RadioMessageState *Clone() const override { return new RadioMessageWatchPos(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  const Vector3P &GetValue() const { return _pos; }
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "pos" as a vector.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  Vector3P _pos{0, 0, 0};
};

class RadioMessageWatchTgt : public RadioMessageState {
public:
  static constexpr int Type = 26;
  RadioMessageWatchTgt() = default;
  RadioMessageWatchTgt(AIGroup *group, const UnitList &to, Target *target) : RadioMessageState(group, to), _tgt(target) {}
  RadioMessageState *Clone() const override { return new RadioMessageWatchTgt(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  Target *GetValue() const { return _tgt.GetLink(); }
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "tgt" (a reference).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  LLink<Target> _tgt;
};

class RadioMessageWatchAuto : public RadioMessageState {
public:
  static constexpr int Type = 27;
  RadioMessageWatchAuto() = default;
  RadioMessageWatchAuto(AIGroup *group, const UnitList &to) : RadioMessageState(group, to) {}
  RadioMessageState *Clone() const override { return new RadioMessageWatchAuto(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  void OnTransmitted(int channelKind) override;

protected:
  RString StateSentence(RadioSentence &) const override { return RString("SentNoTarget"); }
};

// A stance order (0 up, 1 middle, 2 down, 3 auto).
class RadioMessageUnitPos : public RadioMessageState {
public:
  static constexpr int Type = 28;
  RadioMessageUnitPos() = default;
  RadioMessageUnitPos(AIGroup *group, const UnitList &to, int state) : RadioMessageState(group, to), _state(state) {}
  RadioMessageState *Clone() const override { return new RadioMessageUnitPos(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  int GetValue() const { return _state; }
  // Stances 0..3 only; another value is reported and not applied.
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "state" by name (UnitPositionNames, default
  // Auto).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  RString StateSentence(RadioSentence &params) const override;

private:
  int _state = 3;
};

// A place in the formation (0 in formation, 1 advance, 2 stay back, 3
// flank left, 4 flank right).
class RadioMessageFormationPos : public RadioMessageState {
public:
  static constexpr int Type = 29;
  RadioMessageFormationPos() = default;
  RadioMessageFormationPos(AIGroup *group, const UnitList &to, int state) : RadioMessageState(group, to), _state(state) {}
  RadioMessageState *Clone() const override { return new RadioMessageFormationPos(*this); }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  int GetValue() const { return _state; }
  // Places 0..4 only; another value is reported and not applied.
  void OnTransmitted(int channelKind) override;

  // The order's keys, then "state" by name (default InFormation).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
protected:
  bool SentenceVehicleFlag() const override { return true; }
  RString StateSentence(RadioSentence &params) const override;

private:
  int _state = 0;
};

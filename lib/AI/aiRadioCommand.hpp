#pragma once
// The leader's smaller orders about the group's structure: the colour team
// a unit belongs to and whom a unit follows. The command message itself
// (RadioMessageCommand) lives with the group's other orders.
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiRadioOrders.hpp"

// The leader assigns the units to a colour team (0 main, 1 red, 2 green,
// 3 blue, 4 yellow). The interface learns the new teams when the message
// is made, not when it is said.
class RadioMessageTeam : public RadioMessageGroupOrder {
public:
  static constexpr int Type = 30;
  static constexpr int TeamCount = 5;
  RadioMessageTeam() : RadioMessageGroupOrder(nullptr, UnitList()) {}
  // A team outside 0..4 is kept but given to no unit.
  RadioMessageTeam(AIGroup *group, const UnitList &to, int team);
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  int GetTeam() const { return _team; }
  void OnTransmitted(int channelKind) override {}
  // "SentTeam" for one unit, "SentTeamPlural" for more: the units, the
  // team's word and the leader; nothing without group, leader or a living
  // unit.
  RString PrepareSentence(RadioSentence &params) const override;
  // The order's keys, then "team" by name (TeamNames, default the main
  // team).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  int _team = 0;
};

// The leader tells the units to follow a unit (the joining is the group's).
class RadioMessageJoin : public RadioMessageGroupOrder {
public:
  static constexpr int Type = 35;
  RadioMessageJoin() : RadioMessageGroupOrder(nullptr, UnitList()) {}
  RadioMessageJoin(AIGroup *group, AIUnit *follow, const UnitList &to)
      : RadioMessageGroupOrder(group, to), _follow(follow) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  AIUnit *GetFollow() const { return _follow.GetLink(); }
  void OnTransmitted(int channelKind) override {}
  // "SentCmdFollow": the units and the unit to follow (the leader when it
  // is dead); nothing without group, leader or a living unit.
  RString PrepareSentence(RadioSentence &params) const override;
  // The base, then "From" (the group), "Follow" (the unit to follow) and
  // "To" (the units) as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIUnit> _follow;
};

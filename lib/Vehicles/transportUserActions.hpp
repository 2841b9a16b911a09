#pragma once
// The turret functors of the user actions a crewed vehicle offers: the
// get-in actions of the turrets (every turret to a unit free to choose, the
// assigned turret only to the others) and the seat changes to the turrets.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Entities/turretContext.hpp"

class AIBrain;
struct UIAction;

// Every turret the unit's person may take gets "GetInTurret". In the
// proximity variant only within reach of the turret's nearest get-in point
// (squared radius; facing it with checkDir), at that point, and with the
// priority lowered by 0.3 d^2 / radius^2; the radius must be above 0.
// Never stops.
class GetGetInTurretActionsLeader : public ITurretFunc {
public:
  GetGetInTurretActionsLeader(AutoArray<UIAction> &actions, AIBrain *unit, bool proximity, bool checkDir,
                              float radius2)
      : _actions(actions), _unit(unit), _proximity(proximity), _checkDir(checkDir), _radius2(radius2) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AutoArray<UIAction> &_actions;
  AIBrain *_unit;
  bool _proximity, _checkDir;
  float _radius2;
};

// Stops at the turret the unit is assigned to, which gets "GetInTurret" at
// the position when the unit's person may take it.
class GetGetInTurretActions : public ITurretFunc {
public:
  GetGetInTurretActions(AutoArray<UIAction> &actions, AIBrain *unit, const Vector3P &position)
      : _actions(actions), _unit(unit), _position(position) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AutoArray<UIAction> &_actions;
  AIBrain *_unit;
  Vector3P _position;
};

// "MoveToTurret" for every turret the unit's person may move to from a
// place of the compartment mask: held neither by the person nor by a
// player, sharing a compartment, its gunner move playable. Never stops.
class GetMoveToTurretActions : public ITurretFunc {
public:
  GetMoveToTurretActions(AutoArray<UIAction> &actions, AIBrain *unit, int compartments)
      : _actions(actions), _unit(unit), _compartments(compartments) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  AutoArray<UIAction> &_actions;
  AIBrain *_unit;
  int _compartments;
};

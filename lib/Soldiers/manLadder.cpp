// Ladders: catching a ladder of a building (facing it, upright), letting go
// of it, and the climbing step that moves the man along the line between
// the ladder's two memory points while the moves graph plays the ladder
// moves, until a move that is no ladder move takes him off it.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"

namespace {

constexpr float LadderPi = 3.14159265358979f;
// A full deflection of the aim axes turns this many radians a second at a
// field of view of 0.7; narrower views turn slower.
constexpr float LadderAimRate = 3.0f;
constexpr float LadderFovRate = 1.4285714f;
// Inputs within this of 0 hold the man still in the moves (he still moves).
constexpr float LadderStopInput = 0.1f;
// A side axis shorter than this (squared) means the ladder is vertical.
constexpr float LadderVertical2 = 0.1f;

// The model positions of the ladder's bottom and top points through the
// building's point animation in its memory level; false when the object is
// no building or its type has no ladder of the index.
bool LadderEndsInModel(const Object *object, int index, Vector3P &bottom, Vector3P &top) {
  const auto *building = dynamic_cast<const Building *>(object);
  const BuildingType *type = building ? building->GetType() : nullptr;
  if (!type || index < 0 || index >= type->GetLadders().Size()) return false;
  const BuildingLadder &ladder = type->GetLadders()[index];
  const LODShape *model = building->GetShape();
  const int level = model ? model->FindMemoryLevel() : -1;
  building->AnimatePoint(bottom, level, ladder.bottom);
  building->AnimatePoint(top, level, ladder.top);
  return true;
}

const MoveInfoMan *LadderMoveInfo(const MovesTypeMan *type, int move) {
  return type ? static_cast<const MoveInfoMan *>(type->GetMoveInfo(move)) : nullptr;
}

} // namespace

bool Man::CatchLadder(Object *building, int ladder, bool top) {
  if (building) {
    Vector3P bottomPoint, topPoint;
    if (!LadderEndsInModel(building, ladder, bottomPoint, topPoint)) {
      // An index from a saved game, a peer or a path that the type does not
      // have: nothing is caught.
      _ladderBuilding = SoftLink<Object>();
      _ladderIndex = -1;
      return false;
    }
    const Vector3P up(0, 1, 0);
    Vector3P side = (bottomPoint - topPoint).CrossProduct(up);
    if (side.SquareSize() < LadderVertical2) {
      const LODShape *model = building->GetShape();
      LogReportLine("Ladder in %s is vertical", model ? model->GetName() : "");
      side = Vector3P(1, 0, 0);
    } else {
      side = side.Normalized();
    }
    const Vector3P facing = building->GetTransform().Orientation() * up.CrossProduct(side).Normalized();
    Matrix4P frame = GetTransform();
    Matrix3P orientation;
    orientation.SetUpAndDirection(up, facing);
    frame.SetOrientation(orientation);
    Move(frame);
  }
  _ladderBuilding = SoftLink<Object>(building);
  _ladderIndex = ladder;
  _ladderPosition = top ? 1.0f : 0.0f;
  _ladderMove = top ? -1 : 1;
  return building != nullptr;
}

bool Man::DropLadder(Object *building, int ladder) {
  _ladderBuilding = SoftLink<Object>();
  _ladderIndex = -1;
  return true;
}

void Man::SimulateLadder(float deltaT, SimulationImportance precision) {
  const int importance = int(precision);

  // 1. the moves and the status, as on foot
  float turn = 0, moveX = 0, moveZ = 0;
  const bool poseChanged = AdvanceMoves(turn, moveX, moveZ, deltaT, importance);
  SimulateStatus(deltaT, importance);

  // 2.-3. the ladder's ends in the world
  Object *building = _ladderBuilding.GetLink();
  if (!building) return;
  Vector3P bottom, top;
  if (!LadderEndsInModel(building, _ladderIndex, bottom, top)) {
    DropLadder(building, _ladderIndex);
    return;
  }
  const Matrix4P buildingFrame = building->GetTransform();
  bottom = buildingFrame.FastTransform(bottom);
  top = buildingFrame.FastTransform(top);

  // 4. the climbing input
  float input = 0;
  if (IsLocal() && IsManualControlled()) {
    Input &keys = GInput();
    _headYRotWantedCont = (keys.GetAction(UALookLeftCont) - keys.GetAction(UALookRightCont)) * LadderPi;
    _headXRotWantedCont = (keys.GetAction(UALookUpCont) - keys.GetAction(UALookDownCont)) * LadderPi;
    float elevation = 0, heading = 0;
    ReadLookKeys(deltaT, keys.GetActionToDo(UALookCenter), elevation, heading);
    _headXRotWanted += elevation;
    _headYRotInput = heading;
    const float k = _zoom.GetFov() * LadderFovRate;
    const ActionAxisValue h = keys.GetActionAxisValue(UAAimHeadRight, UAAimHeadLeft);
    const ActionAxisValue v = keys.GetActionAxisValue(UAAimHeadUp, UAAimHeadDown);
    _headXRotWanted += v.value * LadderAimRate * k * deltaT;
    const float headingTurn = -h.value * LadderAimRate * k * deltaT;
    if (headingTurn != 0) {
      Matrix3P rotation;
      rotation.SetRotationY(headingTurn);
      Matrix4P frame = GetTransform();
      frame.SetOrientation(frame.Orientation() * rotation);
      Move(frame);
    }
    const float forward = keys.GetAction(UAMoveForward);
    float fast = keys.GetAction(UAMoveFastForward);
    if (keys.GetAction(UATurbo) > 0.5f) fast = std::clamp(fast + forward, 0.0f, 1.0f);
    input = std::clamp(forward + fast - keys.GetAction(UAMoveBack) + keys.GetAction(UAMoveUp) -
                           keys.GetAction(UAMoveDown),
                       -1.0f, 1.0f);
  } else if (IsLocal()) {
    input = float(_ladderMove);
    _headYRotInput = _lookXRotSaved = _headXRotWantedCont = _headYRotWantedCont = 0;
  }

  // 5. the gun, head and look
  (void)TurnGun(deltaT, poseChanged);

  // 6. along the ladder; a ladder of no length moves nobody
  bool reachedTop = false, reachedBottom = false;
  const float length = (top - bottom).Size();
  if (length > 0) {
    const float change = input * deltaT / length;
    const float position = _ladderPosition + change;
    reachedTop = position >= 1 && change > 0;
    reachedBottom = position <= 0 && change < 0;
    _ladderPosition = position;
  }
  _ladderPosition = std::clamp(_ladderPosition, 0.0f, 1.0f);

  // 7. a move that is no ladder move takes the man off the ladder
  const MovesTypeMan *type = GetMovesType();
  const int primary = _moves._primary._move.move;
  const int dominant = _moves._primaryFactor < 0.5f ? _moves._secondary._move.move : primary;
  const ActionMap *actions = type ? type->GetMoveActions(primary) : nullptr;
  const bool usePending = importance < 2;
  if (const MoveInfoMan *info = LadderMoveInfo(type, dominant); info && !info->_onLadder) {
    DropLadder(building, _ladderIndex);
    const int move = actions ? actions->GetEntry(type->GetActionId(MALadderOffTop)).GetPrimaryMove() : -1;
    if (move >= 0) (void)PlayAction(move, nullptr, usePending);
    return;
  }

  // 8. the ladder move of the input, or the way off at an end
  if (actions) {
    ManActionId action = input < -LadderStopInput ? MADown : input > LadderStopInput ? MAUp : MAStop;
    if (reachedTop) action = MALadderOffTop;
    if (reachedBottom) action = MALadderOffBottom;
    const int move = actions->GetEntry(type->GetActionId(action)).GetPrimaryMove();
    if (move >= 0) (void)PlayAction(move, nullptr, usePending);
  }

  // 9. on the ladder line, the orientation kept
  Matrix4P frame = GetTransform();
  frame.SetPosition(bottom + (top - bottom) * _ladderPosition);
  Move(frame);
  UpdateAimTransforms();
  UpdateAimingPositions();
}

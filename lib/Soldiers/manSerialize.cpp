// The man's part of the save game: the person first, then the man's own
// members by name, and what loading recomputes from them. Saved games are
// outside data: loaded angles that are not finite, ladder values out of
// their range and stance or cover phases of unknown names are brought back
// to values the later steps can use.
#include <algorithm>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/world.hpp"
#include "lib/Paths/path.hpp"

namespace {

// The archives of identities only: 1 in the upper 16 bits of the version.
bool ManIdentityArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) == 0x10000; }

// Infinities become 0 like NaN does. A finite angle passes through unchanged, however large it is.
void FiniteOrZero(float &angle) {
  if (!std::isfinite(angle)) angle = 0.0f;
}

// Valid values run from 0 to count - 1. With a count of 4, a loaded 3 stays, while 4 and -1 both
// turn into the fallback. The signed cast is what lets the first test catch negative values.
template <class E> void InRangeOr(E &value, int32_t count, E fallback) {
  if (int32_t(value) < 0 || int32_t(value) >= count) value = fallback;
}

// Position and direction are compared for exact equality, with no tolerance. The other members of
// the records do not take part.
bool SameCover(const CoverVars &a, const CoverVars &b) {
  return a._pos == b._pos && a._coverPos.Direction() == b._coverPos.Direction();
}

} // namespace

// The person's data goes first, in saving as in loading. An archive of version 0x10003 masks to
// 0x10000, so it holds identities and the man's own members are skipped.
LSError Man::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Person::Serialize(ar), "base::Serialize(ar)");
  if (!ManIdentityArchive(ar)) {
    // The result is kept instead of returned at once, so that the range checks below also run when
    // reading stopped halfway.
    const LSError result = SerializeMembers(ar);
    // Whatever was read before a failure is kept within its range too.
    if (ar.IsLoading() && ar.GetPass() == 1) {
      // The second loading pass copies most of these wanted angles into the current ones and then
      // rebuilds the aim transforms. A NaN let through here would spread into all of that.
      for (float *angle : {&_turnWanted, &_headXRotWanted, &_headYRotWanted, &_lookXRotWanted, &_lookYRotWanted,
                           &_gunXRotWanted, &_gunYRotWanted})
        FiniteOrZero(*angle);
      // Simulate takes the ladder branch for an index of 0 or more together with a building, so -1
      // stands for no ladder. A loaded -7 becomes -1.
      if (_ladderIndex < -1) _ladderIndex = -1;
      // NaN needs its own test because std::clamp hands a NaN back unchanged: both of its
      // comparisons are false. NaN gives -1, the same as the default of the entry, while an
      // infinity ends at -1 or 1.
      _ladderPosition = std::isnan(_ladderPosition) ? -1.0f : std::clamp(_ladderPosition, -1.0f, 1.0f);
      InRangeOr(_unitPosCommanded, 4, UPAuto);
      InRangeOr(_unitPosScripted, 4, UPAuto);
      InRangeOr(_unitPosFSM, 4, UPAuto);
      // UpdateLeanTransform and the other steps do not check the phase again, so a value outside 0
      // to 3 falls back to CoverNo here.
      InRangeOr(_coverState, 4, CoverNo);
    }
    // The error leaves after the values were put in range, but before the progress refresh.
    if (result != LSOK) return result;
  }
  ProgressRefresh();
  return LSOK;
}

// One routine serves both directions: each call writes the member when saving and reads it when
// loading, under the quoted name. Renaming an entry therefore breaks the reading of existing
// saves. The first failing entry ends the routine, and the members after it keep what they held.
// Work that belongs to one loading pass is guarded by GetPass.
LSError Man::SerializeMembers(ParamArchive &ar) {
  // The move state is stored in terms of its moves type. A man without one skips the entry, and
  // the gesture entry below works the same way.
  if (const MovesTypeMan *moves = GetMovesType())
    PAR_CHECK_AS(_moves.Serialize(ar, "move", *moves), "_moves.Serialize(\"move\",GetMovesType(), ar)");
  if (const MovesTypeGestureMan *gestures = GetGesturesType())
    PAR_CHECK_AS(_gesture.Serialize(ar, "gesture", *gestures), "_gesture.Serialize(\"gesture\",GetGesturesType(), ar)");
  PAR_CHECK_AS(ar.Serialize("walkSpeedWanted", _walkSpeedWantedZ, 1, 0.0f),
               "ar.Serialize(\"walkSpeedWanted\", _walkSpeedWantedZ, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("sideSpeedWanted", _walkSpeedWantedX, 1, 0.0f),
               "ar.Serialize(\"sideSpeedWanted\", _walkSpeedWantedX, 1, 0)");
  // The pilot sets the wanted turn in its own rhythm, not every step: the
  // steps of a loaded man up to its next run turn him as they did.
  PAR_CHECK_AS(ar.Serialize("turnWanted", _turnWanted, 1, 0.0f), "ar.Serialize(\"turnWanted\", _turnWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("whenScreamed", _whenScreamed, 1, ManTime::Never),
               "ar.Serialize(\"whenScreamed\", _whenScreamed, 1, 0x7fffffff)");
  PAR_CHECK_AS(ar.Serialize("tired", _tired, 1, 0.0f), "ar.Serialize(\"tired\", _tired, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("hideBody", _hideBody, 1, 0.0f), "ar.Serialize(\"hideBody\", _hideBody, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("hideBodyWanted", _hideBodyWanted, 1, 0.0f),
               "ar.Serialize(\"hideBodyWanted\", _hideBodyWanted, 1, 0)");
  PAR_CHECK_AS(ar.SerializeEnum("unitPosCommanded", _unitPosCommanded, 1, UnitPositionNames, UPAuto),
               "ar.SerializeEnum(\"unitPosCommanded\", _unitPosCommanded, 1, UPAuto)");
  PAR_CHECK_AS(ar.SerializeEnum("unitPosScripted", _unitPosScripted, 1, UnitPositionNames, UPAuto),
               "ar.SerializeEnum(\"unitPosScripted\", _unitPosScripted, 1, UPAuto)");
  PAR_CHECK_AS(ar.SerializeEnum("unitPosFSM", _unitPosFSM, 1, UnitPositionNames, UPAuto),
               "ar.SerializeEnum(\"unitPosFSM\", _unitPosFSM, 1, UPAuto)");
  PAR_CHECK_AS(ar.SerializeRef("flagCarrier", _flagCarrier, 1), "ar.SerializeRef(\"flagCarrier\", _flagCarrier, 1)");
  // The laser designator's target and switch live in the weapons state, yet they are saved among
  // the man's own entries.
  WeaponsState &weapons = GetWeaponsState();
  PAR_CHECK_AS(ar.SerializeRef("laserTarget", weapons._laserTarget, 1),
               "ar.SerializeRef(\"laserTarget\", _weaponsState._laserTarget, 1)");
  PAR_CHECK_AS(ar.Serialize("laserTargetOn", weapons._laserTargetOn, 1, false),
               "ar.Serialize(\"laserTargetOn\", _weaponsState._laserTargetOn, 1, false)");
  // Building, index and position belong together: Simulate treats the man as climbing when the
  // building link resolves and the index is not negative.
  PAR_CHECK_AS(ar.SerializeRef("ladderBuilding", _ladderBuilding, 1),
               "ar.SerializeRef(\"ladderBuilding\", _ladderBuilding, 1)");
  PAR_CHECK_AS(ar.Serialize("ladderIndex", _ladderIndex, 1, -1), "ar.Serialize(\"ladderIndex\", _ladderIndex, 1, -1)");
  PAR_CHECK_AS(ar.Serialize("ladderPosition", _ladderPosition, 1, -1.0f),
               "ar.Serialize(\"ladderPosition\", _ladderPosition, 1, -1)");
  PAR_CHECK_AS(ar.SerializeRefs("pipeBombs", _pipeBombs, 1), "ar.SerializeRefs(\"pipeBombs\", _pipeBombs, 1)");
  PAR_CHECK_AS(ar.Serialize("handGun", _handGun, 1, false), "ar.Serialize(\"handGun\", _handGun, 1, false)");
  PAR_CHECK_AS(ar.Serialize("nvg", _nvg, 1, false), "ar.Serialize(\"nvg\", _nvg, 1, false)");
  // For head, look and gun, just the wanted angles are saved. The current angles are derived from
  // them in the second pass, so a new current angle needs its line there too.
  PAR_CHECK_AS(ar.Serialize("headXRotWanted", _headXRotWanted, 1, 0.0f),
               "ar.Serialize(\"headXRotWanted\", _headXRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("headYRotWanted", _headYRotWanted, 1, 0.0f),
               "ar.Serialize(\"headYRotWanted\", _headYRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("lookXRotWanted", _lookXRotWanted, 1, 0.0f),
               "ar.Serialize(\"lookXRotWanted\", _lookXRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("lookYRotWanted", _lookYRotWanted, 1, 0.0f),
               "ar.Serialize(\"lookYRotWanted\", _lookYRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("gunXRotWanted", _gunXRotWanted, 1, 0.0f),
               "ar.Serialize(\"gunXRotWanted\", _gunXRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("gunYRotWanted", _gunYRotWanted, 1, 0.0f),
               "ar.Serialize(\"gunYRotWanted\", _gunYRotWanted, 1, 0)");
  PAR_CHECK_AS(ar.SerializeObject("zoom", _zoom, 1), "ar.Serialize(\"zoom\", _zoom, 1)");
  PAR_CHECK_AS(ar.SerializeObject("directSpeaking", _directSpeaking, 1),
               "ar.Serialize(\"directSpeaking\", _directSpeaking, 1)");
  // The loaded handles replace those of the effects made so far.
  if (ar.IsLoading() && ar.GetPass() == 1) DestroyPostProcessEffects();
  // This has to come after the effects were destroyed. Loading overwrites the array, and the
  // handles in it would be lost with their effects still existing.
  PAR_CHECK_AS(ar.SerializeArray("ppeHndls", _ppeHndls, 1), "ar.SerializeArray(\"ppeHndls\", _ppeHndls, 1)");
  // By the second pass the first one has read the wanted angles and Serialize has put them in
  // range, so they can be used for computing.
  if (ar.IsLoading() && ar.GetPass() == 2) {
    RefreshNVGState();
    // Current angles jump straight to the wanted ones, so a loaded man does not swing his head or
    // gun round from the pose he had before loading. The Last and Aim copies follow for the same
    // reason.
    _headXRot = _headXRotWanted;
    _headYRot = _headYRotWanted;
    _lookXRot = _lookXRotLast = _lookXRotWanted;
    _lookYRot = _lookYRotWanted;
    _gunXRot = _gunXRotAim = _gunXRotWanted;
    _gunYRot = _gunYRotAim = _gunYRotLast = _gunYRotWanted;
    // The transforms are rebuilt once the angles above are in place, and the aiming positions come
    // after them. Keep this order.
    UpdateAimTransforms();
    RebuildGroundFit();
    if (GetMoveOutState() == MOIn) {
      UpdateAimingPositions();
    } else {
      // In any state but MOIn the world positions are zeroed, so that none from before the load
      // remain.
      _aimingPositionWorld = VZero;
      _cameraPositionWorld = VZero;
    }
  }
  PAR_CHECK_AS(ar.Serialize("cover", _cover, 1), "ar.Serialize(\"cover\", _cover, 1)");
  PAR_CHECK_AS(ar.Serialize("inOpenCover", _inOpenCover, 1), "ar.Serialize(\"inOpenCover\", _inOpenCover, 1)");
  PAR_CHECK_AS(ar.Serialize("coverEntered", _coverEntered, 1, int8_t(0)),
               "ar.Serialize(\"coverEntered\", _coverEntered, 1, 0)");
  PAR_CHECK_AS(ar.Serialize("leaveCoverSemaphore", _leaveCoverSemaphore, 1, 0),
               "ar.Serialize(\"leaveCoverSemaphore\", _leaveCoverSemaphore, 1, 0)");
  PAR_CHECK_AS(ar.SerializeEnum("coverState", _coverState, 1, CoverStateNames, CoverNo),
               "ar.SerializeEnum(\"coverState\", _coverState, 1, CoverNo)");
  // The cover of the man has to be loaded before this, which is why the block stands after the
  // cover entries.
  if (ar.IsLoading() && ar.GetPass() == 2 && _cover) {
    // The brain's cover record and the man's share one object.
    if (AIBrain *brain = GetBrain()) {
      Path &path = brain->GetPath();
      const CoverVars *record = path.GetCover()._payload.GetRef();
      // Loading can leave two equal records, one in the path and one here. When they match, the
      // path is given the man's object, and later changes through either one are seen by both. A
      // record that is already shared, or that describes another place, is left alone.
      if (record && record != _cover.GetRef() && SameCover(*record, *_cover)) path.SetCoverPayload(_cover);
    }
  }
  return LSOK;
}

#pragma once
// A unit's report of enemies its group does not know yet: the targets are
// grouped by kind, the two strongest kinds are named, and the position of
// the best one is measured against the group, the speaking unit, the
// nearest other unit and the nearest named place; the configuration picks
// the phrasing by these measures. When heard, the group knows the targets
// at once and a group led by the player sees them on the map.
#include <cstdint>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiRadio.hpp"

class Location;
class TargetNormal;

class RadioMessageReportTarget : public RadioMessageReply {
public:
  static constexpr int Type = 14;
  // The kind of report; the group's reports are all new targets.
  enum Subject : int32_t { ReportNew = 0, ReportDestroy = 1 };
  // Their save names: "NEW", "DESTROY"; the end row {-1, ""}.
  static const EnumNameEntry SubjectNames[];
  // How soon the group knows a reported target once the report is heard (ms).
  static constexpr int32_t KnownAfterMs = 300;

  // An empty list, for loading.
  RadioMessageReportTarget() = default;
  // The square of the first target's position is kept for the map; an
  // empty list gives square (0, 0) and a report that says nothing.
  RadioMessageReportTarget(AIBrain *from, AIGroup *to, int subject, const std::vector<Ref<TargetNormal>> &targets);

  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Detected"); }
  // "SelectEnemyDetectedSentence" with its parameters; "" when the
  // sender is not living, the group has no leader or centre, the camera is
  // on nothing, or no listed target is left to report.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The group knows the targets within KnownAfterMs; a group led by the
  // local player marks the enemies among them on the map. Nothing when
  // the group is gone or the reporter no longer lives.
  void OnTransmitted(int channelKind) override;
  // The reply's keys, then "subject" by name (default NEW), the square "x"
  // and "z", and "Targets": "items" and one "Item%d" per listed target
  // holding "Target" (a reference).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The measures the phrasing is chosen by; set by PrepareSentence.
  float GetGroupCompactness() const override { return _groupCompactness; }
  float GetDistanceToUnit() const override { return _distanceToUnit; }
  float GetDistanceToSender() const override { return _distanceToSender; }
  float GetDistanceToGroup() const override { return _distanceToGroup; }
  float GetDistanceToLocation() const override { return _distanceToLocation; }
  float GetGroupCoreRadius() const override { return _groupCoreRadius; }
  float GetUnitDistanceFactor() const override { return _unitDistanceFactor; }
  // 1 when a place was found and the first listed target lies inside it.
  float GetInsideLocation() const override;

  int GetSubject() const { return _subject; }
  int GetX() const { return _x; }
  int GetZ() const { return _z; }
  const AutoArray<LLink<TargetNormal>> &GetTargets() const { return _targets; }
  const Location *GetLocation() const { return _location; }
  // The side word of the target's side for the centre: "unknown" for side
  // 4, else "enemy", "friendly" or "neutral" as the centre holds it.
  static void AddSideWord(RadioSentence &sentence, const AICenter &center, int side);
  // The map square of a world coordinate: coordinate / 128 - 0.5 to the
  // nearest integer, kept within the 32-bit range (0 for no number).
  static int32_t SquareOf(float coordinate);

private:
  mutable float _distanceToUnit = 1.0f;
  mutable float _distanceToSender = 1.0f;
  mutable float _distanceToGroup = 1.0f;
  mutable float _distanceToLocation = 1.0f;
  mutable float _groupCoreRadius = 0.0f;
  mutable float _groupCompactness = 1.0f;
  mutable float _unitDistanceFactor = 0.0f;
  mutable const Location *_location = nullptr;
  int32_t _subject = ReportNew;
  int32_t _x = 0, _z = 0;
  // Emptied of records that are gone or became friendly when the sentence
  // is prepared.
  mutable AutoArray<LLink<TargetNormal>> _targets;
};

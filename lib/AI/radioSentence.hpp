#pragma once
// The parameters of a radio sentence: each fills one slot of a configured
// phrase and can both be spoken (the recorded words it appends) and written
// (its text for the chat line and the subtitle). Beside them the routines
// that turn numbers, texts and lists of units into recorded words.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

class AIBrain;
class AISubgroup;
class ParamEntryPtr;
class EntityAIType;
class Location;
class RadioMessage;

// One word of a sentence and the pause after it, in seconds.
struct RadioWord {
  RString word;
  float pause = 0;
};
using SentenceWord = RadioWord;

// The pauses of the channel that speaks, in seconds.
struct SentencePauses {
  float pauseAfterWord = 0.0f;
  float pauseInNumber = 0.0f;
  float pauseAfterNumber = 0.0f;
  float pauseInUnitList = 0.0f;
  float pauseAfterUnitList = 0.0f;
};

class SentenceParam : public RefCount {
public:
  ~SentenceParam() override = default;
  // Appends the words to say for the variant (1 for the plain form).
  virtual void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const = 0;
  // The written form for the variant.
  virtual RString GetText(int variant) const = 0;
};

// One kind of the aggregated targets of a report: its type and whether
// fewer than two targets are of it.
struct AggrTargetKind {
  const EntityAIType *type = nullptr;
  bool singular = false;
};

// The parameters of one sentence in slot order (element 0 is parameter 1).
class SentenceParams : public AutoArray<Ref<SentenceParam>> {
public:
  // Appends the parameter (a null one too) and answers its index.
  int Add(SentenceParam *param) { return AutoArray<Ref<SentenceParam>>::Add(Ref<SentenceParam>(param)); }
  // A unit, said and written by its number in its group.
  void AddUnit(AIBrain *unit);
  // A text, spelled.
  void AddText(const RString &text);
  // A number ("%d"), and a number written through a format; both answer
  // the parameter's index.
  int AddNumber(int value);
  int AddFormat(const RString &format, int value);
  // A word to say with a text of its own.
  void AddWordText(const RString &word, const RString &text);
  // A kind of entity by its spoken and short display names; "unknown" for
  // none.
  void AddTypeWords(const EntityAIType *type);
  // The bearing of the vector in tens of degrees (0..35) as "%02d"; a zero
  // vector, or one that is no number, gives "00".
  void AddAzimuth(const Vector3P &direction);
  // The clock word of a vector in the observer's frame; nothing when the
  // angle has no clock word.
  void AddClockWord(const Vector3P &relative);
  // The clock word of a world position (AddClockDirection: a world
  // direction) seen from the unit controlling the camera's object: in the
  // frame of its group's main direction at its leader, else in the frame
  // of the camera's object; twelve o'clock without such a unit.
  void AddClockPosition(const Vector3P &position);
  void AddClockDirection(const Vector3P &direction);
  // A distance spoken from the levels of the marked-target class of the
  // index (its battle and far radius; 50 and 150 for an index below 0).
  void AddDistance(float distance, int markedTargetIndex, const RadioMessage *message);
  // A direction, relative (mode 0) or by the compass (any other mode).
  void AddDirection(float relativeAngle, float compassAngle, int mode, const RadioMessage *message);
  // A location: only written, never said.
  void AddLocation(const Location *location);
  // Kinds of targets said by their types' words, and the report's text.
  void AddAggrTargets(const AutoArray<AggrTargetKind> &kinds, const RString &text, const RadioMessage *message);
  // A list of units ("all", a team, or their numbers); with the vehicle
  // flag crews are addressed through their commanders, with the no-team
  // flag the list is never said as a team.
  void AddUnitList(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam);
  // Every unit of the subgroup as such a list.
  void AddSubgroupUnits(const AISubgroup *subgroup, bool vehicle, bool noTeam);
};

// A unit, by its number in its group.
class SentenceParamUnit : public SentenceParam {
public:
  explicit SentenceParamUnit(AIBrain *unit);
  // Its number (SpeakUnitNumber with the variant as mode), last pause
  // "pauseAfterUnitList".
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  // Variant 1: "%d" of the number; another variant: the check "Mode" and
  // "". A dead link writes "".
  RString GetText(int variant) const override;
  AIBrain *GetUnit() const;

private:
  LLink<AIBrain> _unit;
};

// A text spelled character by character.
class SentenceParamText : public SentenceParam {
public:
  explicit SentenceParamText(const RString &text) : _text(text) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override { return _text; }

private:
  RString _text;
};

// A distance said by the level class of the speaker's protocol
// ("Arguments" >> "Distance<V % 100>" >> "Level0".."Level2"), or, in the
// variants 100..199, by the hundreds table.
class SentenceParamDistance : public SentenceParam {
public:
  SentenceParamDistance(float distance, float nearLimit, float farLimit, const RadioMessage *message)
      : _distance(distance), _nearLimit(nearLimit), _farLimit(farLimit), _message(message) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override;
  // The row of the hundreds table: distance x 0.01 to the nearest integer,
  // kept within 0..26; a distance that is no number takes the last row.
  static int HundredsIndex(float distance);
  static const char *HundredsWord(float distance);
  static const char *HundredsText(float distance);
  float GetDistance() const { return _distance; }

private:
  ParamEntryPtr LevelClass(int variant) const;
  float _distance;
  float _nearLimit, _farLimit;
  const RadioMessage *_message;
};

// A direction said by the direction class of the speaker's protocol
// ("Arguments" >> "Direction" >> "Compass<V % 100>" or "Relative<V % 100>"
// >> the class named by the degrees), or, relative in the variants
// 200..299, by the clock word.
class SentenceParamDirection : public SentenceParam {
public:
  SentenceParamDirection(float relativeAngle, float compassAngle, int mode, const RadioMessage *message)
      : _mode(mode), _relativeAngle(relativeAngle), _compassAngle(compassAngle), _message(message) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override;
  // The name of the angle class: compass angles to the nearest 45
  // degrees, relative ones to the nearest 90 ("0" .. "315"); "" for an
  // angle that is no number.
  static RString AngleClassName(float angle, bool compass);
  int GetMode() const { return _mode; }
  float GetRelativeAngle() const { return _relativeAngle; }
  float GetCompassAngle() const { return _compassAngle; }

private:
  ParamEntryPtr DirectionClass(int variant) const;
  bool UsesClock(int variant) const { return _mode == 0 && variant / 100 == 2; }
  int _mode;
  float _relativeAngle, _compassAngle;
  const RadioMessage *_message;
};

// A map location: its text, no words.
class SentenceParamLocation : public SentenceParam {
public:
  explicit SentenceParamLocation(const Location *location) : _location(location) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override {}
  RString GetText(int variant) const override;

private:
  const Location *_location;
};

// Kinds of targets: each kind's singular or plural words, joined by "and";
// the speech variant named by the mode of "Arguments" >> "AggrTargets" >>
// "modes" where the kind has one.
class SentenceParamAggrTargets : public SentenceParam {
public:
  SentenceParamAggrTargets(const AutoArray<AggrTargetKind> &kinds, const RString &text, const RadioMessage *message)
      : _kinds(kinds), _text(text), _message(message) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override { return _text; }
  // The mode name of the variant (below 1 taken as 1); "Default" without
  // the "modes" array.
  RString ModeName(int variant) const;
  const AutoArray<AggrTargetKind> &GetKinds() const { return _kinds; }

private:
  AutoArray<AggrTargetKind> _kinds;
  RString _text;
  const RadioMessage *_message;
};

// A list of units: "all" for the whole group, a team's word for a whole
// team, else the units' numbers.
class SentenceParamUnitList : public SentenceParam {
public:
  // Dead links are left out.
  SentenceParamUnitList(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam);
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  // "STR_WORD_ALL", a team's text, or in mode 1 FormatUnitIdList; another
  // mode: the check "Mode" and "".
  RString GetText(int variant) const override;
  const AutoArray<LLink<AIBrain>> &GetUnits() const { return _units; }

private:
  AutoArray<LLink<AIBrain>> _units;
  bool _vehicle;
  bool _noTeam;
};

// ---- spoken numbers, spelling and unit lists ----

// Spells the text: digits as "zero2".."nine2", letters by the phonetic
// alphabet, the characters !(),-.:; and ? skipped, anything else skipped
// with the check "Character". Each word has the pause in a number, the
// last character's the final pause (also when that character is skipped).
void SpeakCharacters(AutoArray<RadioWord> &words, const char *text, float finalPause, const SentencePauses &pauses);
// A whole number in words: 1..99 by tens and units, 100 "hundred", above
// it the digits spelled; 0 says nothing, a negative number reports
// "Unexpected number".
void SpeakNumber(int n, AutoArray<RadioWord> &words, float finalPause, const SentencePauses &pauses);
// Mode 2: SpeakNumber; another mode: the value through the format (one
// integer conversion), spelled.
void SpeakValue(int value, int mode, const SentencePauses &pauses, AutoArray<RadioWord> &words, float finalPause,
                const char *format);
// The unit's number in its group; mode other than 1: the check "Mode".
// Nothing for no unit.
void SpeakUnitNumber(const AIBrain *unit, AutoArray<RadioWord> &words, int mode, float finalPause,
                     const SentencePauses &pauses);
// Every unit's number in list order: "pauseInUnitList" between units, the
// final pause after the last.
void SpeakUnitNumbers(const AutoArray<LLink<AIBrain>> &units, AutoArray<RadioWord> &words, float finalPause,
                      const SentencePauses &pauses);
// The units' numbers ascending, each once, runs of three and more as
// "a..b", separated by ", "; cut to the buffer (size includes the end
// mark). Numbers of 0 and below are left out.
void FormatUnitIdList(const AutoArray<LLink<AIBrain>> &units, char *buffer, int size);

// The units a list addresses: the live ones; with the vehicle flag a unit
// in a vehicle commanded by a unit of another group is left out, and a
// commander of the same group (not its leader) comes in once.
AutoArray<LLink<AIBrain>> BuildAddressedUnits(const AutoArray<LLink<AIBrain>> &units, bool vehicle);
// Whether the list holds every unit of the first live unit's group (its
// leader may be missing); at least two live units.
bool IsWholeGroup(const AutoArray<LLink<AIBrain>> &units, bool vehicle);
// The team (0..4) whose units are exactly the listed ones (the leader
// aside); -1 for none or with the no-team flag.
int FindWholeTeam(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam);

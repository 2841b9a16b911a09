// The parameters of the radio sentences and their add operations, the
// words and texts of distances, directions, clock positions, locations and
// aggregated targets, and the speaking of numbers and spelled texts.
#include "lib/AI/radioSentence.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/radioSpeaker.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"

namespace SentenceSource {
// Source positions of the checks of the sentence words.
constexpr const char *File = "lib/AI/radioSentence";
constexpr int CharacterLine = 1096;
constexpr int NumberTensLine = 1149;
constexpr int NumberUnitsLine = 1173;
constexpr int UnitModeLine = 1186;
constexpr int UnitTextModeLine = 1231;
} // namespace SentenceSource

namespace {

constexpr float RadioPi = 3.14159265358979323846f;

// The class of the name inside the class; null when either is missing.
ParamEntryPtr SentSubClass(const ParamEntryPtr &cls, const char *name) {
  // Accepting a null class lets lookups be nested: a missing level anywhere in the chain simply
  // comes out as null at the end.
  if (!cls || !cls->IsClass() || !name) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// "Arguments" of the protocol class of the message's speaker.
ParamEntryPtr SentArguments(const RadioMessage *message) {
  const Speaker *speaker = message ? message->GetSpeaker() : nullptr;
  if (!speaker || !speaker->_speaker) return ParamEntryPtr();
  const RString &protocol = speaker->_speaker->GetProtocol();
  if (!protocol.Data() || !*protocol.Data()) return ParamEntryPtr();
  // The protocol's name is looked up as a top-level class of the main configuration, so without a
  // speaker or a protocol name there are no arguments, and the phrases built on them stay empty.
  return SentSubClass(Pars().FindEntry(protocol.Data()), "Arguments");
}

// Every string of the class's array "speech", each with the pause.
void SentAppendSpeech(const ParamEntryPtr &cls, AutoArray<RadioWord> &words, float pause) {
  ParamEntryPtr speech = cls && cls->IsClass() ? cls->FindEntry("speech") : ParamEntryPtr();
  // A class without the array adds no words, which leaves that part of the sentence silent.
  if (!speech || !speech->IsArray()) return;
  for (int i = 0; i < speech->GetSize(); ++i) {
    RadioWord word;
    word.word = RString((*speech)[i].GetValueRaw().Data());
    word.pause = pause;
    words.Add(word);
  }
}

// The class's "text"; "" without one.
RString SentClassText(const ParamEntryPtr &cls) {
  ParamEntryPtr text = cls && cls->IsClass() ? cls->FindEntry("text") : ParamEntryPtr();
  // A class or array called "text" counts as missing, because only a plain value can be written
  // out.
  return text && !text->IsClass() && !text->IsArray() ? text->GetValue() : RString();
}

void SentAddWord(AutoArray<RadioWord> &words, const char *word, float pause) {
  RadioWord item;
  item.word = RString(word);
  item.pause = pause;
  words.Add(item);
}

// The hours of the clock (1..12) of an angle in radians from the forward
// axis towards the x axis; 0 for none.
int SentClockHour(float angle) {
  // Half a turn is six hours, so one hour is 30 degrees: a quarter turn to the right gives 3, to
  // the left -3.
  const double scaled = double(angle) * 6.0 / double(RadioPi);
  // Written as a negated comparison so that an angle that is no number fails it too; the bound
  // also keeps the rounding below within the range of long.
  if (!(std::fabs(scaled) < 100.0)) return 0;
  long k = std::lround(scaled);
  // Only one turn is added: -3 becomes 9 and -12 becomes 0, while anything lower stays negative
  // and is refused on the next line.
  if (k < 0) k += 12;
  if (k < 0 || k > 12) return 0;
  // Straight ahead rounds to 0, which the clock calls twelve; this leaves 0 free to mean that
  // there is no hour.
  return k == 0 ? 12 : int(k);
}

// One band of distances: the highest hundreds index it covers, the recorded word and the name of
// its text.
struct SentHundredsRow {
  int upTo;
  const char *word;
  const char *text;
};
// The rows must stay in ascending order because the first one that reaches the index is taken.
// Index 2 or 3 gives "dist200", and 4 to 6 give "dist500".
constexpr SentHundredsRow SentHundreds[] = {
    {0, "dist50", "STR_WORD_DIST50"},       {1, "dist100", "STR_WORD_DIST100"},
    {3, "dist200", "STR_WORD_DIST200"},     {6, "dist500", "STR_WORD_DIST500"},
    {15, "dist1000", "STR_WORD_DIST1000"},  {25, "dist2000", "STR_WORD_DIST2000"},
    {26, "far", "STR_WORD_DISTFAR"},
};
const SentHundredsRow &SentHundredsOf(float distance) {
  // A distance of 420 has index 4, passes the rows up to 3 and stops at "dist500".
  const int n = SentenceParamDistance::HundredsIndex(distance);
  for (const SentHundredsRow &row : SentHundreds)
    if (n <= row.upTo) return row;
  // The index is capped at 26, the limit of the last row, so the loop finds a row before this;
  // keep the two in step when changing the table.
  return SentHundreds[std::size(SentHundreds) - 1];
}

// Indexed by the digit's value, so the order matters.
const char *const SentDigitWords[10] = {"zero2", "one2", "two2",   "three2", "four2",
                                        "five2", "six2", "seven2", "eight2", "nine2"};
// Indexed by the letter's offset from 'a', so all 26 entries must stay in alphabetical order.
const char *const SentLetterWords[26] = {
    "alpha", "bravo",  "charlie", "delta",  "echo",    "foxtrot", "golf",    "hotel",  "india",
    "juliet", "kilo",  "lima",    "mike",   "november", "oscar",  "papa",    "quebec", "romeo",
    "sierra", "tango", "uniform", "victor", "whiskey", "xray",    "yankee",  "zulu"};
// Indexed by the tens digit; the first two entries are null because numbers below 20 are taken
// whole from the units table.
const char *const SentTensWords[10] = {nullptr, nullptr, "twenty", "thirty",  "forty",
                                       "fifty",  "sixty", "seventy", "eighty", "ninety"};
// Entry 0 is null, so callers must test for zero before looking a word up.
const char *const SentUnitsWords[20] = {nullptr,    "one",      "two",     "three",     "four",
                                        "five",     "six",      "seven",   "eight",     "nine",
                                        "ten",      "eleven",   "twelve",  "thirteen",  "fourteen",
                                        "fifteen",  "sixteen",  "seventeen", "eighteen", "nineteen"};

// The frame the clock words are seen in: the group's main direction at the
// leader for a unit with a led group, else the camera object's frame;
// false without a unit controlling the camera's object.
bool SentClockFrame(Matrix4P &frame) {
  AIBrain *observer = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (!observer) return false;
  AIGroup *group = observer->GetGroup();
  AIBrain *leader = group ? group->Leader() : nullptr;
  // A leader without a vehicle still gives a valid direction, but the frame then sits at the map's
  // origin, which affects positions and not directions.
  Object *origin = leader ? leader->GetVehicle() : nullptr;
  if (group && leader) {
    frame.SetDirectionAndUp(group->GetMainDirection(), Vector3P(0, 1, 0));
    frame.SetPosition(origin ? origin->GetPosition() : Vector3P(0, 0, 0));
    return true;
  }
  Object *camera = GWorld->GetCameraOn();
  // Without a camera object the world axes serve as the frame, and the call still succeeds.
  frame = camera ? camera->GetTransform() : MIdentity;
  return true;
}

} // namespace

// ---- the add operations -------------------------------------------------------------

void SentenceParams::AddUnit(AIBrain *unit) { Add(new SentenceParamUnit(unit)); }

void SentenceParams::AddText(const RString &text) { Add(new SentenceParamText(text)); }

void SentenceParams::AddAzimuth(const Vector3P &direction) {
  int bearing = 0;
  const float x = direction.X(), z = direction.Z();
  // A zero or non-finite vector has no bearing, so it keeps the 0 set above instead of reaching
  // the arc tangent.
  if (std::isfinite(x) && std::isfinite(z) && (x != 0.0f || z != 0.0f)) {
    // With x as the first argument the angle starts at the z axis and grows towards x, and 18
    // steps make half a turn. The vector (1, 0) in x and z gives 9, written "09".
    bearing = int(std::lround(std::atan2(double(x), double(z)) * 18.0 / double(RadioPi)));
    // The arc tangent covers -18 to 18 steps, so one added turn is enough: (-1, 0) gives -9 and
    // then 27.
    if (bearing < 0) bearing += 36;
    if (bearing >= 36) bearing -= 36;
  }
  AddFormat("%02d", bearing);
}

void SentenceParams::AddClockWord(const Vector3P &relative) {
  // A zero vector has angle 0 and so reads as twelve o'clock; a component that is no number gives
  // hour 0 and adds no parameter.
  const int hour = SentClockHour(std::atan2(relative.X(), relative.Z()));
  if (hour == 0) return;
  char word[8], text[24];
  std::snprintf(word, sizeof word, "at%d", hour);
  std::snprintf(text, sizeof text, "STR_WORD_AT%d", hour);
  // Hour 3 is said as "at3" and written from "STR_WORD_AT3", so the spoken and the written form
  // come from the same hour.
  AddWordText(RString(word), LocalizeStringByName(text));
}

void SentenceParams::AddTypeWords(const EntityAIType *type) {
  if (type) AddWordText(type->GetNameSound(), type->GetDisplayNameShort());
  else AddWordText(RString("unknown"), LocalizeStringByName("STR_WORD_UNKNOWN"));
}

void SentenceParams::AddClockPosition(const Vector3P &position) {
  Matrix4P frame;
  if (!SentClockFrame(frame)) {
    // A vector along the z axis has angle 0, which is how the twelve o'clock fallback is produced.
    AddClockWord(Vector3P(0, 0, 1));
    return;
  }
  // A position needs the frame's origin taken off as well as its rotation undone, so the whole
  // inverse transform is applied.
  AddClockWord(frame.InverseRotation().FastTransform(position));
}

void SentenceParams::AddClockDirection(const Vector3P &direction) {
  Matrix4P frame;
  if (!SentClockFrame(frame)) {
    AddClockWord(Vector3P(0, 0, 1));
    return;
  }
  // Only the rotation part is used, since moving the observer must not change a direction.
  AddClockWord(frame.InverseRotation().Orientation() * direction);
}

void SentenceParams::AddDistance(float distance, int markedTargetIndex, const RadioMessage *message) {
  float nearLimit = 50.0f, farLimit = 150.0f;
  // An index past the end of the table, or a missing world, also keeps the default limits.
  if (markedTargetIndex >= 0 && GWorld && markedTargetIndex < GWorld->MarkedTargets().Size()) {
    const MarkedTargetInfo &info = GWorld->MarkedTargets()[markedTargetIndex];
    nearLimit = info.battleRadius;
    farLimit = info.farRadius;
  }
  Add(new SentenceParamDistance(distance, nearLimit, farLimit, message));
}

void SentenceParams::AddDirection(float relativeAngle, float compassAngle, int mode, const RadioMessage *message) {
  Add(new SentenceParamDirection(relativeAngle, compassAngle, mode, message));
}

void SentenceParams::AddLocation(const Location *location) { Add(new SentenceParamLocation(location)); }

void SentenceParams::AddAggrTargets(const AutoArray<AggrTargetKind> &kinds, const RString &text,
                                    const RadioMessage *message) {
  Add(new SentenceParamAggrTargets(kinds, text, message));
}

// ---- units and texts ----------------------------------------------------------------

SentenceParamUnit::SentenceParamUnit(AIBrain *unit) : _unit(unit) {}

AIBrain *SentenceParamUnit::GetUnit() const { return _unit.GetLink(); }

void SentenceParamUnit::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const {
  // The variant is passed on as the mode, so a variant other than 1 reports a failed check and
  // adds no words.
  SpeakUnitNumber(_unit.GetLink(), words, variant, pauses.pauseAfterUnitList, pauses);
}

RString SentenceParamUnit::GetText(int variant) const {
  const AIBrain *unit = _unit.GetLink();
  // Tested before the variant, so a unit that is gone gives an empty text without reporting a
  // failed check, whatever the variant.
  if (!unit) return RString();
  if (variant != 1) {
    FailedCheck(SentenceSource::File, SentenceSource::UnitTextModeLine, "Mode");
    return RString();
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", unit->GetUnitNumber());
  return RString(text);
}

void SentenceParamText::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const {
  // The variant plays no part here: the text is spelled in the same way for each one.
  SpeakCharacters(words, _text.Data(), pauses.pauseAfterWord, pauses);
}

RString SentenceParamLocation::GetText(int variant) const { return _location ? _location->_text : RString(); }

// ---- distances ----------------------------------------------------------------------

int SentenceParamDistance::HundredsIndex(float distance) {
  const float scaled = distance * 0.01f;
  // Infinite distances of either sign end here too, before the zero test below could take a
  // negative one.
  if (!std::isfinite(scaled)) return 26;
  if (scaled <= 0.0f) return 0;
  // Clamping before rounding keeps huge distances from overflowing the integer. Below the cap the
  // nearest hundred counts: 260 scales to 2.6 and gives 3.
  if (scaled >= 26.0f) return 26;
  return int(std::lround(scaled));
}

const char *SentenceParamDistance::HundredsWord(float distance) { return SentHundredsOf(distance).word; }
const char *SentenceParamDistance::HundredsText(float distance) { return SentHundredsOf(distance).text; }

ParamEntryPtr SentenceParamDistance::LevelClass(int variant) const {
  char name[32];
  // The last two digits of the variant number the class and the hundreds choose the form, so
  // variant 2 looks in "Distance2".
  std::snprintf(name, sizeof name, "Distance%d", variant % 100);
  ParamEntryPtr distance = SentSubClass(SentArguments(_message), name);
  // Both limits belong to the farther level: with 50 and 150, a distance of 50 is "Level1" and 150
  // is "Level2". A distance that is no number fails both comparisons and ends in "Level2".
  const char *level = _distance < _nearLimit ? "Level0" : _distance < _farLimit ? "Level1" : "Level2";
  return SentSubClass(distance, level);
}

void SentenceParamDistance::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                        int variant) const {
  // Variants 100 to 199 need no protocol class, so they work even when the message has no speaker.
  if (variant / 100 == 1) {
    SentAddWord(words, HundredsWord(_distance), pauses.pauseAfterWord);
    return;
  }
  SentAppendSpeech(LevelClass(variant), words, pauses.pauseAfterWord);
}

RString SentenceParamDistance::GetText(int variant) const {
  // This must branch on the same variants as AppendWords, or the written sentence would differ
  // from the spoken one.
  if (variant / 100 == 1) return LocalizeStringByName(HundredsText(_distance));
  return SentClassText(LevelClass(variant));
}

// ---- directions ---------------------------------------------------------------------

RString SentenceParamDirection::AngleClassName(float angle, bool compass) {
  // A full turn has eight compass steps of 45 degrees or four relative steps of 90.
  const double steps = compass ? 8.0 : 4.0;
  const double scaled = double(angle) * steps / (2.0 * double(RadioPi));
  if (!std::isfinite(scaled)) return RString();
  // The nearest step (halves away from zero), kept within one turn.
  double step = std::fmod(std::round(scaled), steps);
  // The remainder keeps the sign of the angle, so a left turn needs one turn added: minus a
  // quarter turn gives step -1, then 3, and the name "270".
  if (step < 0) step += steps;
  char name[8];
  std::snprintf(name, sizeof name, "%d", int(step) * (compass ? 45 : 90));
  return RString(name);
}

ParamEntryPtr SentenceParamDirection::DirectionClass(int variant) const {
  // A relative parameter can still be said by the compass through variants 100 to 199: mode 0 with
  // variant 101 looks in "Compass1" and uses the compass angle.
  const bool compass = _mode != 0 || variant / 100 == 1;
  char name[32];
  std::snprintf(name, sizeof name, compass ? "Compass%d" : "Relative%d", variant % 100);
  ParamEntryPtr kind = SentSubClass(SentSubClass(SentArguments(_message), "Direction"), name);
  const RString angle = AngleClassName(compass ? _compassAngle : _relativeAngle, compass);
  // The name is empty only for an angle that is not finite, and there is then no class to look
  // for.
  if (!angle.Data() || !*angle.Data()) return ParamEntryPtr();
  return SentSubClass(kind, angle.Data());
}

void SentenceParamDirection::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                         int variant) const {
  // The clock form needs no protocol class and reads the relative angle, even though its word
  // carries the pause used after numbers.
  if (UsesClock(variant)) {
    const int hour = SentClockHour(_relativeAngle);
    if (hour == 0) return;
    char word[8];
    std::snprintf(word, sizeof word, "at%d", hour);
    SentAddWord(words, word, pauses.pauseAfterNumber);
    return;
  }
  SentAppendSpeech(DirectionClass(variant), words, pauses.pauseAfterWord);
}

RString SentenceParamDirection::GetText(int variant) const {
  if (UsesClock(variant)) {
    const int hour = SentClockHour(_relativeAngle);
    // An angle without an hour gives an empty text, matching AppendWords, which says nothing for
    // it.
    if (hour == 0) return RString();
    char text[24];
    std::snprintf(text, sizeof text, "STR_WORD_AT%d", hour);
    return LocalizeStringByName(text);
  }
  return SentClassText(DirectionClass(variant));
}

// ---- aggregated targets -------------------------------------------------------------

RString SentenceParamAggrTargets::ModeName(int variant) const {
  ParamEntryPtr modes = SentSubClass(SentArguments(_message), "AggrTargets");
  ParamEntryPtr array = modes ? modes->FindEntry("modes") : ParamEntryPtr();
  if (!array || !array->IsArray() || array->GetSize() <= 0) return RString("Default");
  // Variants count from 1 and the array from 0. One outside the array falls back to the first
  // mode, so with two modes variant 3 acts like variant 1.
  const int index = variant < 1 || variant > array->GetSize() ? 0 : variant - 1;
  return RString((*array)[index].GetValueRaw().Data());
}

void SentenceParamAggrTargets::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                           int variant) const {
  // The mode depends only on the variant and the speaker, so it is looked up once for the whole
  // list.
  const RString mode = ModeName(variant);
  for (int i = 0; i < _kinds.Size(); ++i) {
    if (i > 0) SentAddWord(words, "and", pauses.pauseAfterWord);
    const EntityAIType *type = _kinds[i].type;
    if (!type) continue;
    const EntityAIType::SpeechWords &speech = type->GetSpeechWords(mode.Data());
    // Each kind carries its own number flag, so one report can mix singular and plural words.
    const AutoArray<RString> &list = _kinds[i].singular ? speech.singular : speech.plural;
    for (int w = 0; w < list.Size(); ++w) {
      RadioWord word;
      word.word = list[w];
      word.pause = pauses.pauseAfterWord;
      words.Add(word);
    }
  }
}

// ---- numbers and spelling -----------------------------------------------------------

void SpeakCharacters(AutoArray<RadioWord> &words, const char *text, float finalPause, const SentencePauses &pauses) {
  if (!text) return;
  for (const char *c = text; *c; ++c) {
    // Looking one character ahead finds the end of the text, so the longer or shorter closing
    // pause goes to the last character alone.
    const float pause = c[1] ? pauses.pauseInNumber : finalPause;
    // Made unsigned so that bytes above 127 compare as large values and fall through to the check,
    // not into a table lookup.
    const unsigned char ch = static_cast<unsigned char>(*c);
    const unsigned char lower = ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
    if (lower >= '0' && lower <= '9') {
      SentAddWord(words, SentDigitWords[lower - '0'], pause);
    } else if (lower >= 'a' && lower <= 'z') {
      SentAddWord(words, SentLetterWords[lower - 'a'], pause);
    } else if (!std::strchr("!(),-.:;?", lower)) {
      // The check reports the character and the loop goes on, so the rest of the text is still
      // spelled.
      FailedCheck(SentenceSource::File, SentenceSource::CharacterLine, "Character");
    }
  }
}

void SpeakNumber(int n, AutoArray<RadioWord> &words, float finalPause, const SentencePauses &pauses) {
  // Larger numbers are read digit by digit: 245 becomes "two2", "four2", "five2".
  if (n > 100) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    SpeakCharacters(words, text, finalPause, pauses);
    return;
  }
  if (n == 100) {
    SentAddWord(words, "hundred", finalPause);
    return;
  }
  // Numbers below 20 have words of their own and stay whole in units; 47 splits into 4 and 7 and
  // is said "forty", "seven".
  const int tens = n < 20 ? 0 : n / 10;
  const int units = n < 20 ? n : n % 10;
  if (tens >= 2 && tens <= 9) {
    // The final pause belongs to the last word, so the tens word takes it only when no units
    // follow, as in 40.
    SentAddWord(words, SentTensWords[tens], units > 0 ? pauses.pauseInNumber : finalPause);
  } else if (tens != 0) {
    FailedCheck(SentenceSource::File, SentenceSource::NumberTensLine, "Unexpected number");
  }
  // Zero passes both tests silently, which is right after a round ten and also makes the number 0
  // say nothing. A negative number arrives here unsplit and is reported below.
  if (units >= 1 && units <= 19) {
    SentAddWord(words, SentUnitsWords[units], finalPause);
  } else if (units != 0) {
    FailedCheck(SentenceSource::File, SentenceSource::NumberUnitsLine, "Unexpected number");
  }
}

void SpeakValue(int value, int mode, const SentencePauses &pauses, AutoArray<RadioWord> &words, float finalPause,
                const char *format) {
  // The modes differ in sound: 15 is "fifteen" in mode 2, while the format "%d" in another mode
  // gives "one2", "five2".
  if (mode == 2) {
    SpeakNumber(value, words, finalPause, pauses);
    return;
  }
  const RString text = SentenceParamFormat::FormatValue(format, value);
  SpeakCharacters(words, text.Data(), finalPause, pauses);
}

void SpeakUnitNumber(const AIBrain *unit, AutoArray<RadioWord> &words, int mode, float finalPause,
                     const SentencePauses &pauses) {
  // The mode is tested before the unit, so a wrong mode is reported even when there is no unit to
  // speak of.
  if (mode != 1) {
    FailedCheck(SentenceSource::File, SentenceSource::UnitModeLine, "Mode");
    return;
  }
  if (!unit) return;
  SpeakNumber(unit->GetUnitNumber(), words, finalPause, pauses);
}

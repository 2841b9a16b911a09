// Lists of units in radio sentences: the units a list addresses, whether
// it is the whole group or a whole team, the units' numbers spoken and
// written.
#include <cstdio>
#include <string>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace UnitListSource {
// Passed to FailedCheck by GetText when the units must be written as numbers but the variant asked
// for is not 1.
constexpr const char *File = "lib/AI/radioSentence";
constexpr int TextModeLine = 1322;
} // namespace UnitListSource

namespace {

// The index is the team number UnitListTeamOf returns, 0 to 4. The spoken words and the string
// names below must keep the same order, or a team would be said as one colour and written as
// another.
constexpr const char *UnitListTeamWords[5] = {"whiteTeam", "redTeam", "greenTeam", "blueTeam", "yellowTeam"};
constexpr const char *UnitListTeamTexts[5] = {"STR_WORD_TEAM_MAIN", "STR_WORD_TEAM_RED", "STR_WORD_TEAM_GREEN",
                                              "STR_WORD_TEAM_BLUE", "STR_WORD_TEAM_YELLOW"};

// Compares by identity. A null unit would match any empty link, so callers pass a real unit.
bool UnitListHas(const AutoArray<LLink<AIBrain>> &units, const AIBrain *unit) {
  for (int i = 0; i < units.Size(); ++i)
    if (units[i].GetLink() == unit) return true;
  return false;
}

// The entity of the vehicle the unit sits in; null on foot.
EntityAI *UnitListVehicle(const AIBrain *unit) { return unit ? CastToEntityAI(unit->GetInVehicle()) : nullptr; }

// The commander of the unit's vehicle when that is a unit (not a bare
// brain); null on foot or without one.
AIBrain *UnitListCommander(const AIBrain *unit) {
  EntityAI *vehicle = UnitListVehicle(unit);
  AIBrain *commander = vehicle ? vehicle->CommanderUnit() : nullptr;
  return commander && commander->GetUnit() ? commander : nullptr;
}

// The first live unit of the list and how many are alive.
AIBrain *UnitListFirstLive(const AutoArray<LLink<AIBrain>> &units, int &alive) {
  // The first unit supplies the group for the whole-group and whole-team tests. A live unit listed
  // twice counts twice in alive.
  AIBrain *first = nullptr;
  alive = 0;
  for (int i = 0; i < units.Size(); ++i) {
    AIBrain *unit = units[i].GetLink();
    if (!unit || !unit->IsAlive()) continue;
    if (!first) first = unit;
    ++alive;
  }
  return first;
}

// Teams are kept by the in-game UI. Without a world or that UI each unit reads as team 0, so
// FindWholeTeam can then answer only 0 or -1.
int UnitListTeamOf(const AIBrain *unit) {
  const auto *ui = GWorld ? dynamic_cast<const InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  return ui ? ui->GetTeam(unit) : 0;
}

} // namespace

// Empty links are dropped here, yet the readers test each link again before using it.
SentenceParamUnitList::SentenceParamUnitList(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam)
    : _vehicle(vehicle), _noTeam(noTeam) {
  for (int i = 0; i < units.Size(); ++i)
    if (units[i].GetLink()) _units.Add(units[i]);
}

void SentenceParams::AddUnitList(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam) {
  Add(new SentenceParamUnitList(units, vehicle, noTeam));
}

// A null subgroup still adds a parameter, an empty list, so the "%N" references to later
// parameters keep their numbers.
void SentenceParams::AddSubgroupUnits(const AISubgroup *subgroup, bool vehicle, bool noTeam) {
  AutoArray<LLink<AIBrain>> units;
  if (subgroup) {
    AutoArray<LLink<AIUnit>> members;
    subgroup->GetUnits(members);
    for (int i = 0; i < members.Size(); ++i)
      if (AIUnit *unit = members[i].GetLink()) units.Add(LLink<AIBrain>(unit));
  }
  AddUnitList(units, vehicle, noTeam);
}

// With vehicle set, a crew is addressed through its commander. If unit 3 is listed and sits in a
// vehicle commanded by unit 2 of the same group, the result is {3, 2}. A commander who leads the
// group is not added, and a unit whose commander belongs to another group is taken out.
AutoArray<LLink<AIBrain>> BuildAddressedUnits(const AutoArray<LLink<AIBrain>> &units, bool vehicle) {
  AutoArray<LLink<AIBrain>> addressed;
  for (int i = 0; i < units.Size(); ++i)
    if (units[i].GetLink()) addressed.Add(units[i]);
  if (!vehicle) return addressed;
  // Walks the list passed in, not addressed, because the loop adds to and deletes from addressed.
  for (int i = 0; i < units.Size(); ++i) {
    AIBrain *unit = units[i].GetLink();
    AIBrain *commander = UnitListCommander(unit);
    // A null unit has no vehicle and so no commander; this test therefore also protects the uses
    // of unit below.
    if (!commander || commander == unit) continue;
    if (commander->GetGroup() != unit->GetGroup()) {
      // Goes backwards so that a deletion does not shift entries still to be visited, and removes
      // duplicates of the unit too.
      for (int j = addressed.Size() - 1; j >= 0; --j)
        if (addressed[j].GetLink() == unit) addressed.Delete(j);
    } else if (!commander->IsGroupLeader() && !UnitListHas(addressed, commander)) {
      addressed.Add(LLink<AIBrain>(commander));
    }
  }
  return addressed;
}

// True when every unit of the first live unit's group is listed, the leader excepted. With leader
// 1 and units 2 and 3, the list {2, 3} is the whole group; {2} alone is not, as at least two
// listed units must be alive.
bool IsWholeGroup(const AutoArray<LLink<AIBrain>> &units, bool vehicle) {
  int alive = 0;
  AIBrain *first = UnitListFirstLive(units, alive);
  AIGroup *group = first ? first->GetGroup() : nullptr;
  if (alive < 2 || !group) return false;
  const AIBrain *leader = group->Leader();
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit) continue;
    if (vehicle) {
      // The commander answers for his crew, matching what BuildAddressedUnits adds. If he is the
      // leader, the crew counts as covered.
      if (AIBrain *commander = UnitListCommander(unit)) unit = commander;
    }
    if (unit != leader && !UnitListHas(units, unit)) return false;
  }
  return true;
}

// Returns the team number when the listed units are exactly one team, leader aside, else -1. If
// units 2 and 4 are listed and are all of team 1, listed[1] and listedTotal are 2 and missing[1]
// is 0, giving 1. Adding a unit of team 3 makes the total 3, which no team reaches.
int FindWholeTeam(const AutoArray<LLink<AIBrain>> &units, bool vehicle, bool noTeam) {
  if (noTeam || units.Size() == 0) return -1;
  int alive = 0;
  AIBrain *first = UnitListFirstLive(units, alive);
  AIGroup *group = first ? first->GetGroup() : nullptr;
  if (alive < 2 || !group) return -1;
  const AIBrain *leader = group->Leader();
  int listed[5] = {}, missing[5] = {};
  int listedTotal = 0;
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit || unit == leader) continue;
    // The unit whose listing and team count for this one. In a transport with a primary observer
    // turret the observer stands for driver and gunner; without an observer the driver stands for
    // the gunner.
    AIBrain *stands = unit;
    const auto *transport = vehicle ? dynamic_cast<const Transport *>(UnitListVehicle(unit)) : nullptr;
    TurretContext observerTurret;
    if (transport && transport->GetPrimaryObserverTurret(observerTurret)) {
      AIBrain *observer = transport->GetObserverBrain();
      AIBrain *driver = transport->DriverBrain();
      AIBrain *gunner = transport->GunnerBrain();
      if (observer) {
        if (unit == driver || unit == gunner) stands = observer;
      } else if (driver && unit == gunner) {
        stands = driver;
      }
    }
    if (stands == leader) continue;
    const int team = UnitListTeamOf(stands);
    // Keeps the index inside the five-element counters.
    if (team < 0 || team > 4) continue;
    if (UnitListHas(units, stands)) {
      ++listed[team];
      ++listedTotal;
    } else {
      ++missing[team];
    }
  }
  // Without this, a team with no units at all would pass the test below with 0 == 0.
  if (listedTotal == 0) return -1;
  for (int team = 0; team < 5; ++team)
    if (listed[team] == listedTotal && missing[team] == 0) return team;
  return -1;
}

void SpeakUnitNumbers(const AutoArray<LLink<AIBrain>> &units, AutoArray<RadioWord> &words, float finalPause,
                      const SentencePauses &pauses) {
  // The last link that still holds a unit gets finalPause, even if empty links follow it. With no
  // unit left it stays -1 and nothing is spoken.
  int last = -1;
  for (int i = 0; i < units.Size(); ++i)
    if (units[i].GetLink()) last = i;
  for (int i = 0; i <= last; ++i) {
    const AIBrain *unit = units[i].GetLink();
    if (!unit) continue;
    SpeakNumber(unit->GetUnitNumber(), words, i == last ? finalPause : pauses.pauseInUnitList, pauses);
  }
}

// Writes the numbers in ascending order, each once, with runs of three or more joined: 8, 1, 2, 3,
// 5, 7 gives "1..3, 5, 7, 8". SpeakUnitNumbers keeps the list's own order instead.
void FormatUnitIdList(const AutoArray<LLink<AIBrain>> &units, char *buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  // The set of numbers, a bit per number up to the largest one present.
  int largest = 0;
  for (int i = 0; i < units.Size(); ++i) {
    const AIBrain *unit = units[i].GetLink();
    const int id = unit ? unit->GetUnitNumber() : 0;
    // Numbers above MaxUnitId are left out, which also bounds the size of the set.
    if (id > largest && id <= AIGroup::MaxUnitId) largest = id;
  }
  std::vector<bool> present(size_t(largest) + 1, false);
  for (int i = 0; i < units.Size(); ++i) {
    const AIBrain *unit = units[i].GetLink();
    const int id = unit ? unit->GetUnitNumber() : 0;
    if (id > 0 && id <= largest) present[size_t(id)] = true;
  }
  std::string text;
  char run[32];
  for (int id = 1; id <= largest; ++id) {
    if (!present[size_t(id)]) continue;
    int end = id;
    while (end + 1 <= largest && present[size_t(end + 1)]) ++end;
    if (end == id) std::snprintf(run, sizeof run, "%d", id);
    else if (end == id + 1) std::snprintf(run, sizeof run, "%d, %d", id, end);
    else std::snprintf(run, sizeof run, "%d..%d", id, end);
    if (!text.empty()) text += ", ";
    text += run;
    // The loop's increment then continues behind the run just written.
    id = end;
  }
  // One byte is kept for the closing zero.
  const size_t length = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
  text.copy(buffer, length);
  buffer[length] = 0;
}

// Tries the shortest form first: the group, then a team, then single numbers. GetText makes the
// same tests in the same order, so speech and subtitle agree.
void SentenceParamUnitList::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                        int variant) const {
  const AutoArray<LLink<AIBrain>> addressed = BuildAddressedUnits(_units, _vehicle);
  if (IsWholeGroup(addressed, _vehicle)) {
    RadioWord word;
    word.word = RString("all");
    word.pause = pauses.pauseAfterUnitList;
    words.Add(word);
    return;
  }
  const int team = FindWholeTeam(addressed, _vehicle, _noTeam);
  if (team >= 0 && team < 5) {
    RadioWord word;
    word.word = RString(UnitListTeamWords[team]);
    word.pause = pauses.pauseAfterUnitList;
    words.Add(word);
    return;
  }
  SpeakUnitNumbers(addressed, words, pauses.pauseAfterUnitList, pauses);
}

RString SentenceParamUnitList::GetText(int variant) const {
  const AutoArray<LLink<AIBrain>> addressed = BuildAddressedUnits(_units, _vehicle);
  if (IsWholeGroup(addressed, _vehicle)) return LocalizeStringByName("STR_WORD_ALL");
  const int team = FindWholeTeam(addressed, _vehicle, _noTeam);
  if (team >= 0 && team < 5) return LocalizeStringByName(UnitListTeamTexts[team]);
  // The variant, M of "%N.M", matters only here; whole groups and teams are written the same for
  // any value.
  if (variant != 1) {
    FailedCheck(UnitListSource::File, UnitListSource::TextModeLine, "Mode");
    return RString();
  }
  char buffer[256];
  FormatUnitIdList(addressed, buffer, int(sizeof buffer));
  return RString(buffer);
}

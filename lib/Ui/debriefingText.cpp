// The debriefing's texts from the frozen statistics, the world's end, the
// mission's intel and its briefing document.
#include "lib/Ui/debriefingText.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The kill and casualty lists keep their first rows inside the building
// operation.
constexpr int DebriefingLocalRows = 32;
using DebriefingKillRows = AutoArray<DebriefingKillRow, MemAllocLocal<DebriefingKillRow, DebriefingLocalRows>>;
using DebriefingCasualtyRows =
    AutoArray<DebriefingCasualtyRow, MemAllocLocal<DebriefingCasualtyRow, DebriefingLocalRows>>;

// An RString may hold no data. The comparisons, the std::string joins and the format calls here
// need a real text, so null becomes "".
const char *DebriefTextData(const RString &text) { return text.Data() ? text.Data() : ""; }
RString DebriefLocalized(const char *key) { return LocalizeStringByName(key); }

// The type a kill row counts: the event's type when it is an entity type
// with AI, else the world's "AllVehicles".
Ref<EntityAIType> DebriefingKilledType(const RString &name) {
  // The local Ref keeps the type alive until the answer has its own. Without a world the answer is
  // a null Ref, which callers have to test for.
  if (name.GetLength() > 0) {
    Ref<EntityType> type = VehicleTypes().New(name.Data());
    if (auto *ai = dynamic_cast<EntityAIType *>(type.GetRef())) return Ref<EntityAIType>(ai);
  }
  return Ref<EntityAIType>(GWorld ? GWorld->GetTypeRef(World::TypeAllVehicles) : nullptr);
}

// Counts one more on the row whose two key texts equal first and second
// (byte by byte); false when no row has them.
template <class Rows, class FirstKey, class SecondKey>
bool DebriefingCountRow(Rows &rows, const RString &first, const RString &second, FirstKey firstKey,
                        SecondKey secondKey) {
  // A linear search is enough for these short lists. Both keys must match, so the same victim with
  // another second key gets a row of its own.
  for (int r = 0; r < rows.Size(); ++r) {
    auto &row = rows[r];
    if (std::strcmp(DebriefTextData(row.*firstKey), DebriefTextData(first)) != 0 ||
        std::strcmp(DebriefTextData(row.*secondKey), DebriefTextData(second)) != 0)
      continue;
    ++row.count;
    return true;
  }
  return false;
}

// The kills of the event types first..last as rows.
void DebriefingCollectKills(const AIStatsMission &mission, int first, int last, DebriefingKillRows &rows) {
  // Rows are created in the order of the events, which the stable sort later keeps for rows that
  // compare equal.
  for (int i = 0; i < mission._events.Size(); ++i) {
    const AIStatsEvent *event = mission._events[i];
    if (!event || int(event->type) < first || int(event->type) > last) continue;
    // Only a killed player is counted by name. Two kills of one soldier type make one row with
    // count 2, while a player killed in that same type gets a separate row under the player's
    // name.
    const RString name = event->killedPlayer ? event->killedName : RString();
    if (DebriefingCountRow(rows, event->killedType, name, &DebriefingKillRow::typeName, &DebriefingKillRow::name))
      continue;
    DebriefingKillRow row;
    row.type = DebriefingKilledType(event->killedType);
    // The class name of the type found: a kill of a type without AI counts
    // as "AllVehicles", whose name no event's type equals, so each such
    // kill stays a row of its own.
    row.typeName = row.type ? row.type->GetName() : RString();
    row.name = name;
    row.count = 1;
    // The type may be null when there is no world; the row then has an empty type name and the
    // value 0.
    row.value = row.type ? row.type->GetCost() : 0.0f;
    rows.Add(row);
  }
}

} // namespace

// Turns the mission's start into a fraction of a year and subtracts it from nowInYears. The year
// is used only for the month lengths, so nowInYears has to count from the beginning of the
// mission's own year.
MissionDuration MissionDurationOf(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                  double nowInYears, bool hoursFirst) {
  // A month from the mission file past December would ask the calendar for
  // months it does not have.
  const int32_t months = month < 1 ? 1 : month > 12 ? 12 : month;
  double days = 0;
  // GetDaysInMonth counts months from 0, so this adds the full months before the start month. For
  // 10 May in a year with a 28-day February that is 31 + 28 + 31 + 30 = 120, and the day adds 9
  // more: 129 days.
  for (int m = 0; m < months - 1; ++m) days += Clock::GetDaysInMonth(year, m);
  days += double(day) - 1;
  // The divisors are those of a 365-day year: 8760 hours and 525600 minutes. The last term moves
  // the start half a second later.
  const double start = days / 365.0 + double(hour) / 8760.0 + double(minute) / 525600.0 + 0.5 / (365.0 * 86400.0);
  double elapsed = nowInYears - start;
  // Written as a negated test so that a NaN becomes 0 too, as does a time before the start.
  if (!(elapsed > 0)) elapsed = 0;
  elapsed *= 8760.0;
  double hours, minutes;
  if (hoursFirst) {
    // Whole hours (the nearest integer to H - 0.5, half up), then the
    // minutes left rounded half up.
    hours = std::floor(elapsed);
    // For 2.51 hours the rest is 30.6 minutes, which gives 31.
    minutes = hours < double(INT_MAX) ? std::floor((elapsed - hours) * 60.0 + 0.5) : 0;
  } else {
    // The minutes are rounded before they are split into hours, so that a
    // time just short of a whole hour reads "1 h 0 min", not "0 h 60 min".
    const double total = std::nearbyint(elapsed * 60.0);
    // 1.995 hours are 119.7 minutes, rounded to 120, which splits into 2 h 0 min.
    hours = std::floor(total / 60.0);
    minutes = total - hours * 60.0;
  }
  MissionDuration duration;
  // Converting a double too large for int32_t is undefined, so such a time is held at INT_MAX
  // hours and 0 minutes.
  duration.hours = hours < double(INT_MAX) ? int32_t(hours) : INT_MAX;
  duration.minutes = hours < double(INT_MAX) ? int32_t(minutes) : 0;
  return duration;
}

// Both documents load the same briefing file, and either pointer may be null. Without a briefing
// file they are left as they were.
void LoadDebriefingBriefing(CHTML *debriefing, CHTML *objectives) {
  const RString briefing = GetBriefingFile();
  if (briefing.IsEmpty()) return;
  if (debriefing) (void)debriefing->Load(briefing, false);
  if (objectives) (void)objectives->Load(briefing, false);
}

// Takes the first name that is not empty: in a network game the mission header's, then the
// localized briefing name of the template's intel, then the mission's file name.
void SetDebriefingTitle(ITextContainer &title) {
  RString text;
  if (GWorld && GWorld->GetMode() == World::GModeNetware)
    if (const MissionHeader *header = NetworkManager::GetInstance().GetMissionHeader()) text = header->GetName();
  if (text.IsEmpty()) text = LocalizeReference(DebriefTextData(GMissionTemplate().intel.briefingName));
  if (text.IsEmpty()) {
    text = Glob().header.filenameReal;
    // Only the file name goes through DecodeFileName, and only for a campaign in the user
    // directory; the names found earlier are meant for display already.
    if (IsCampaignInUserDirectory()) text = DecodeFileName(text);
  }
  (void)title.SetText(text);
}

// The player's unit is held by a link that may be empty, and its person may be missing or of
// another class. In each of these cases the caller's text is used.
RString DebriefingPlayerName(const AIStats &stats, const RString &withoutPerson) {
  if (AIUnit *unit = stats._campaign._playerInfo.unit.GetLink())
    if (const auto *person = dynamic_cast<const Person *>(unit->GetPerson())) return person->GetPersonName();
  return withoutPerson;
}

// Opens a named section at the end of the document. The index it returns is what the Add calls and
// FinishDebriefingSection need.
int BeginDebriefingSection(CHTML &document, const char *name) {
  const int section = document.AddSection();
  document.AddName(section, RString(name));
  return section;
}

void FinishDebriefingSection(CHTML &document, int section, const char *name) {
  // Formatting comes after the last text was added, and the section is then shown by its name.
  // With several sections built in one document, the one finished last stays current.
  document.FormatSection(section);
  (void)document.SwitchSection(name);
}

void AddDebriefingLine(CHTML &document, int section, const RString &text) {
  document.AddText(section, text, CHTML::FormatP, CHTML::AlignLeft);
  document.AddBreak(section, 1.0f);
}

RString DebriefingRankLine(int32_t rank, const RString &playerName, bool clampRank) {
  // With clampRank a rank outside the range takes the nearest end, so anything above RankColonel
  // reads as a colonel.
  if (clampRank) rank = rank < RankPrivate ? RankPrivate : rank > RankColonel ? RankColonel : rank;
  // This test also guards the index into RankNames. An unknown rank gives an empty rank text, and
  // the line then starts with the space before the name.
  const bool knownRank = rank >= RankPrivate && rank <= RankColonel;
  const RString rankText = knownRank ? DebriefLocalized(RankNames[rank].name) : RString();
  return RString((std::string(DebriefTextData(rankText)) + " " + DebriefTextData(playerName)).c_str());
}

RString DebriefingDurationLine(const MissionDuration &duration) {
  // 1 h 5 min uses the long format with both numbers, 0 h 45 min the short one with 45 alone.
  if (duration.hours > 0)
    return FormatLineTwoIntegers(DebriefTextData(DebriefLocalized("STR_BRIEF_DURATION_LONG")), duration.hours,
                                 duration.minutes);
  return FormatSingleInteger(DebriefTextData(DebriefLocalized("STR_BRIEF_DURATION_SHORT")), duration.minutes);
}

void AddDebriefingEndSection(CHTML &document) {
  // The section is made even when no text is found for the end, so "__DEBRIEFING" can still be
  // shown, just empty.
  const int section = BeginDebriefingSection(document, "__DEBRIEFING");
  const int32_t end = GWorld ? GWorld->_endMission : 0;
  std::string source;
  if (end == MissionEndMode::Loser) source = "Debriefing:Loser";
  else if (end >= MissionEndMode::End1 && end <= MissionEndMode::End6)
    source = "Debriefing:End" + std::to_string(end - MissionEndMode::End1 + 1);
  if (!source.empty())
    if (const int found = document.FindSection(source.c_str()); found >= 0 && found != section)
      document.CopySection(found, section);
  FinishDebriefingSection(document, section, "__DEBRIEFING");
}

// Collects the objectives from the document's other sections, so the briefing has to be loaded
// into it before. Answers true when at least one objective was not hidden.
bool AddDebriefingObjectivesSection(CHTML &document, bool statisticsLinks, bool breakAfterObjectives) {
  bool shown = false;
  const int target = BeginDebriefingSection(document, "__OBJECTIVES");
  document.AddText(target, DebriefLocalized("STR_BRIEF_OBJECTIVES"), CHTML::FormatH1, CHTML::AlignCenter);
  document.AddBreak(target, 1.0f);
  GameDataNamespace *variables = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  for (int section = 0; section < document.GetSectionCount(); ++section) {
    // The target is part of the document being searched and must not be copied into itself.
    if (section == target) continue;
    const std::vector<RString> names = document.GetSectionNames(section);
    for (const RString &name : names) {
      std::string variable;
      bool hidden = false;
      if (!BriefingObjectiveName(name.Data(), GPlayerSide, variable, hidden)) continue;
      // The objective's state is a mission variable of that name. One that does not hold a number,
      // for instance because no script has set it, counts as status 0.
      const GameValue value = GlobalGameState().Evaluate(variable.c_str(), nullptr, variables);
      const int32_t status = value.GetType() == GameScalar ? ObjectiveStatusOf(value.GetScalar()) : 0;
      AddObjectiveLine(status, document, section, target);
      // Hidden objectives are passed to AddObjectiveLine as well, but they do not make the result
      // true.
      if (status != ObjectiveHidden) shown = true;
    }
  }
  if (breakAfterObjectives) document.AddBreak(target, 1.0f);
  if (statisticsLinks) {
    document.AddText(target, DebriefLocalized("STR_BRIEF_STAT_OPEN"), CHTML::FormatP, CHTML::AlignLeft,
                     RString("Stat:open"));
    document.AddBreak(target, 1.0f);
  }
  FinishDebriefingSection(document, target, "__OBJECTIVES");
  return shown;
}

// Writes the kills in three groups, then the casualties, and last the closing link if asked for. A
// part without rows leaves out its heading too.
void AddDebriefingStatisticsSection(CHTML &document, const AIStatsMission &mission, const RString &playerName,
                                    bool statisticsLinks) {
  const int section = BeginDebriefingSection(document, "__STATISTICS");
  document.AddText(section, DebriefLocalized("STR_BRIEF_STATISTICS"), CHTML::FormatH1, CHTML::AlignCenter);
  document.AddBreak(section, 1.0f);

  struct KillGroup {
    int first, last;
    const char *title;
    int format;
  };
  // Each group is an inclusive range of event types, so the infantry to air types of one side must
  // stay consecutive in their enumeration.
  const KillGroup groups[] = {{SETKillsEnemyInfantry, SETKillsEnemyAir, "STR_BRIEF_YOURKILLS", CHTML::FormatH3},
                              {SETKillsFriendlyInfantry, SETKillsFriendlyAir, "STR_BRIEF_YOURKILLS_FRIENDLY", CHTML::FormatP},
                              {SETKillsCivilInfantry, SETKillsCivilAir, "STR_BRIEF_YOURKILLS_CIVIL", CHTML::FormatP}};
  const RString genericTimes = DebriefLocalized("STR_BRIEF_FORMAT_GENERIC_TIMES");
  for (const KillGroup &group : groups) {
    DebriefingKillRows rows;
    DebriefingCollectKills(mission, group.first, group.last, rows);
    if (rows.Size() == 0) continue;
    document.AddText(section, DebriefLocalized(group.title), group.format, CHTML::AlignLeft);
    document.AddBreak(section, 1.0f);
    // Stable: rows of equal rank keep the order of their first kill.
    std::stable_sort(rows.Data(), rows.Data() + rows.Size(),
                     [](const DebriefingKillRow &a, const DebriefingKillRow &b) { return CompareKillRows(a, b) < 0; });
    for (int r = 0; r < rows.Size(); ++r) {
      const DebriefingKillRow &row = rows[r];
      // A row with a player's name shows that name, others the type's display name. A single kill
      // shows the label alone; from two on the count is put in with the format text.
      const RString label = row.name.GetLength() > 0 ? row.name : row.type ? row.type->GetDisplayName() : RString();
      AddDebriefingLine(document, section,
                        row.count == 1 ? label
                                       : FormatLineIntegerString(DebriefTextData(genericTimes), row.count, DebriefTextData(label)));
    }
    document.AddBreak(section, 1.0f);
  }

  // Player deaths are counted in total and also by killer. If a player dies three times, twice by
  // the player A and once without a player as killer, ownDeaths is 3 and there is one row for A
  // with count 2.
  int32_t ownDeaths = 0;
  DebriefingCasualtyRows casualties;
  for (int i = 0; i < mission._events.Size(); ++i) {
    const AIStatsEvent *event = mission._events[i];
    if (!event || event->type != SETUnitLost) continue;
    if (event->killedPlayer) {
      ++ownDeaths;
      // Without a player as killer there is nobody to name, so the death is in the total only.
      if (!event->killerPlayer) continue;
    }
    // For losses other than players the killer stays empty, so they are grouped by the victim's
    // name alone.
    const RString killer = event->killedPlayer ? event->killerName : RString();
    if (DebriefingCountRow(casualties, event->killedName, killer, &DebriefingCasualtyRow::name,
                           &DebriefingCasualtyRow::text))
      continue;
    DebriefingCasualtyRow row;
    // The flag decides later which name the line shows: the killer's for a player's death, the
    // victim's for other losses.
    row.flag = event->killedPlayer;
    row.name = event->killedName;
    row.text = killer;
    row.count = 1;
    casualties.Add(row);
  }
  // Both tests are needed: player deaths without a player as killer raise the total but leave the
  // list empty.
  if (ownDeaths > 0 || casualties.Size() > 0) {
    AddDebriefingLine(document, section, DebriefLocalized("STR_BRIEF_CASUALTIES"));
    std::stable_sort(casualties.Data(), casualties.Data() + casualties.Size(),
                     [](const DebriefingCasualtyRow &a, const DebriefingCasualtyRow &b) {
                       return CompareCasualtyRows(a, b) < 0;
                     });
    // The total comes before the rows, so that the lines naming the killers follow it.
    if (ownDeaths > 1)
      AddDebriefingLine(document, section,
                        FormatLineIntegerString(DebriefTextData(DebriefLocalized("STR_BRIEF_FORMAT_YOU_TIMES")), ownDeaths,
                                                DebriefTextData(playerName)));
    else if (ownDeaths == 1)
      AddDebriefingLine(document, section,
                        FormatLineString(DebriefTextData(DebriefLocalized("STR_BRIEF_FORMAT_YOU_ONCE")), DebriefTextData(playerName)));
    const RString byTimes = DebriefLocalized("STR_BRIEF_FORMAT_BY_TIMES");
    const RString byOnce = DebriefLocalized("STR_BRIEF_FORMAT_BY_ONCE");
    for (int r = 0; r < casualties.Size(); ++r) {
      const DebriefingCasualtyRow &row = casualties[r];
      RString line;
      // A player's death always uses a "by" format, even for a count of 1; another loss with count
      // 1 is the bare name.
      if (row.flag)
        line = row.count > 1 ? FormatLineIntegerString(DebriefTextData(byTimes), row.count, DebriefTextData(row.text))
                             : FormatLineString(DebriefTextData(byOnce), DebriefTextData(row.text));
      else
        line = row.count > 1 ? FormatLineIntegerString(DebriefTextData(genericTimes), row.count, DebriefTextData(row.name))
                             : row.name;
      AddDebriefingLine(document, section, line);
    }
  }
  if (statisticsLinks) {
    document.AddText(section, DebriefLocalized("STR_BRIEF_STAT_CLOSE"), CHTML::FormatP, CHTML::AlignLeft,
                     RString("Stat:close"));
    document.AddBreak(section, 1.0f);
  }
  FinishDebriefingSection(document, section, "__STATISTICS");
}

// Sets each control's height to the sum of its current section's rows and keeps its place and
// width. The section must be formatted and current by then, so call this after
// FinishDebriefingSection.
void FitDebriefingHeights(const ControlsContainer &display, std::initializer_list<int32_t> idcs) {
  for (int32_t idc : idcs) {
    auto *control = dynamic_cast<Control *>(display.GetCtrl(idc));
    CHTML *document = control ? GetHTMLContainer(control) : nullptr;
    // An idc without a control, or a control without an HTML document, is passed over, as is a
    // document with no current section. The remaining controls are still fitted.
    if (!document) continue;
    const int section = document->GetCurrentSection();
    if (section < 0) continue;
    float height = 0;
    for (float row : document->GetRowHeights(section)) height += row;
    const auto &at = control->GetPosition();
    control->SetPos(at.x, at.y, at.w, height);
  }
}

#pragma once
// The texts of a mission's debriefing, shared by the debriefing display and
// the mission fail display: the title, the sections "__INFO" (rank, name,
// duration), "__DEBRIEFING" (the author's text for the way the mission
// ended), "__OBJECTIVES" (the briefing's objectives with their states) and
// "__STATISTICS" (the kill lists and the casualties), each built into an
// HTML document and made its shown section.
#include <cstdint>
#include <initializer_list>

#include "Es/Strings/rString.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/statisticsRows.hpp"

class CHTML;
class ControlsContainer;
class EntityAIType;
class ITextContainer;

// A row of the kill lists: the killed type with its cost as the row's value
// (the order of CompareKillRows), the killed player's name (empty for units
// that were not players) and the count.
struct DebriefingKillRow : KillRow {
  Ref<EntityAIType> type;
  // The class name of the row's type, compared (case-sensitively) with the
  // killed type of the events it counts.
  RString typeName;
};
// A row of the casualties: flag = the killed was a player, name = the killed
// name, text = the killer's name (empty unless a player killed a player).
struct DebriefingCasualtyRow : CasualtyRow {};

// The mission's length from the intel's start (month 1..12, clamped to the
// calendar) to now (the clock's time of year, in years); a clock before the
// start gives 0. By default the length is rounded to whole minutes first
// and then split, so that a time just short of a whole hour reads 1 h 0 min;
// with hoursFirst the whole hours are taken first and the minutes left are
// rounded (half up), so that 59 min 40 s reads 0 h 60 min.
struct MissionDuration {
  int32_t hours = 0, minutes = 0;
};
MissionDuration MissionDurationOf(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                  double nowInYears, bool hoursFirst = false);

// Loads the mission's briefing file into the debriefing and objectives
// documents (each may be null); nothing without a briefing file.
void LoadDebriefingBriefing(CHTML *debriefing, CHTML *objectives);
// The title: in a network game the session header's name, else (or when it
// is empty) the intel's "briefingName" localized, else the mission's real
// file name, decoded when the campaign lives in the user folder.
void SetDebriefingTitle(ITextContainer &title);
// The name of the person of the statistics' player unit; withoutPerson when
// the unit or its person is missing.
RString DebriefingPlayerName(const AIStats &stats, const RString &withoutPerson);

// Appends a section with the name; its index.
int BeginDebriefingSection(CHTML &document, const char *name);
// Lays the section out and shows it.
void FinishDebriefingSection(CHTML &document, int section, const char *name);
// A paragraph line, left aligned, and a line break.
void AddDebriefingLine(CHTML &document, int section, const RString &text);

// The information line of the rank's text, one space and the name. A rank
// outside private..colonel gives no rank text, or with clampRank the
// nearest of them.
RString DebriefingRankLine(int32_t rank, const RString &playerName, bool clampRank);
// "STR_BRIEF_DURATION_LONG" with hours and minutes when hours > 0, else
// "STR_BRIEF_DURATION_SHORT" with the minutes.
RString DebriefingDurationLine(const MissionDuration &duration);

// "__DEBRIEFING": a copy of the briefing's section for the world's end
// ("Debriefing:Loser", "Debriefing:End1" .. "End6", found ignoring case).
void AddDebriefingEndSection(CHTML &document);
// "__OBJECTIVES": the heading and the objectives of the player's side with
// the states their variables hold in the mission namespace, then (with
// breakAfterObjectives) a line break and, with statisticsLinks, the link
// line "Stat:open". True when an objective was not hidden.
bool AddDebriefingObjectivesSection(CHTML &document, bool statisticsLinks, bool breakAfterObjectives);
// "__STATISTICS": the kills of enemies, friendly units and civilians, the
// casualties with the player's deaths under playerName, and with
// statisticsLinks the link line "Stat:close".
void AddDebriefingStatisticsSection(CHTML &document, const AIStatsMission &mission, const RString &playerName,
                                    bool statisticsLinks);

// Gives each listed document control the height of the rows of its shown
// section, keeping its position and width; controls without a document or
// a shown section stay.
void FitDebriefingHeights(const ControlsContainer &display, std::initializer_list<int32_t> idcs);

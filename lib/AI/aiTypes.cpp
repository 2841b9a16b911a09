/*
 * Pairs the AI's enum values with the text that names them, one constant table per value set. The
 * tables hold data only, and each row carries its own value, so a row's position need not equal
 * that value. Each table closes with a row of value -1. The header must be included before the
 * definitions: its extern declarations give these const arrays external linkage, which a
 * namespace-scope const lacks by default in C++. The compiler does not check that a table is
 * complete, so a new enumerator needs its row added here by hand.
 */
#include "lib/AI/aiTypes.hpp"

// LifeStateCount is a count and not a state, so it has no row.
const EnumNameEntry LifeStateNames[] = {
    {LifeAlive, "ALIVE"},          {LifeDead, "DEAD"},     {LifeDeadInRespawn, "DEAD-RESPAWN"},
    {LifeDeadSwitching, "DEAD-SWITCHING"}, {LifeAsleep, "ASLEEP"}, {LifeUnconscious, "UNCONSCIOUS"},
    {-1, ""}};

// The rows run from 0 (BrainWait) to 10 (BrainPlanning) without a gap.
const EnumNameEntry BrainStateNames[] = {
    {BrainWait, "WAIT"},   {BrainInit, "INIT"},       {BrainInitFailed, "INITFAILED"}, {BrainBusy, "BUSY"},
    {BrainOK, "OK"},       {BrainDelay, "DELAY"},     {BrainCargo, "CARGO"},           {BrainStopping, "STOPPING"},
    {BrainReplan, "REPLAN"}, {BrainStopped, "STOPPED"}, {BrainPlanning, "PLANNING"},   {-1, ""}};

// The values start at 1, so 0 has no name, and CMCareless stands in row 0 with value 1.
const EnumNameEntry CombatModeNames[] = {{CMCareless, "CARELESS"}, {CMSafe, "SAFE"},       {CMAware, "AWARE"},
                                         {CMCombat, "COMBAT"},     {CMStealth, "STEALTH"}, {-1, ""}};

// Each row names a single bit. A combined value such as 3 (DATarget | DAMove) matches no row and
// has to be split into its flags before naming.
const EnumNameEntry DisabledAINames[] = {{DATarget, "TARGET"}, {DAMove, "MOVE"},
                                         {DAAutoTarget, "AUTOTARGET"}, {DAAnim, "ANIM"},
                                         {DATeamSwitch, "TEAMSWITCH"}, {-1, ""}};

// The first two names repeat their enumerators while the others are capitals with spaces, so a
// name cannot be derived from its enumerator by one rule.
const EnumNameEntry PlanningModeNames[] = {{DoNotPlan, "DoNotPlan"},
                                           {DoNotPlanFormation, "DoNotPlanFormation"},
                                           {LeaderPlanned, "LEADER PLANNED"},
                                           {LeaderDirect, "LEADER DIRECT"},
                                           {FormationPlanned, "FORMATION PLANNED"},
                                           {VehiclePlanned, "VEHICLE PLANNED"},
                                           {-1, ""}};

const EnumNameEntry WatchModeNames[] = {{WMNo, "NO"},   {WMDir, "DIR"},       {WMPos, "POS"},
                                        {WMPosGlance, "POS-GLANCE"}, {WMTgt, "TGT"}, {WMAround, "AROUND"},
                                        {WMTgtGlance, "TGT-GLANCE"}, {-1, ""}};

// The names here are string-table keys; RankArchiveNames holds the plain rank words.
const EnumNameEntry RankNames[] = {{RankPrivate, "STR_PRIVATE"},       {RankCorporal, "STR_CORPORAL"},
                                   {RankSergeant, "STR_SERGEANT"},     {RankLieutenant, "STR_LIEUTENANT"},
                                   {RankCaptain, "STR_CAPTAIN"},       {RankMajor, "STR_MAJOR"},
                                   {RankColonel, "STR_COLONEL"},       {-1, ""}};

// Here -1 is also a real row, "UNDEFINED", so the value alone does not tell it from the end row.
// RankLieutenant has two rows: both spellings lead to the same value, and a search by value from
// the top meets "LIEUTENANT" first, so keep that row ahead of the other.
const EnumNameEntry RankArchiveNames[] = {{-1, "UNDEFINED"},        {RankPrivate, "PRIVATE"},
                                          {RankCorporal, "CORPORAL"}, {RankSergeant, "SERGEANT"},
                                          {RankLieutenant, "LIEUTENANT"}, {RankLieutenant, "LIEUTNANT"},
                                          {RankCaptain, "CAPTAIN"},   {RankMajor, "MAJOR"},
                                          {RankColonel, "COLONEL"},   {-1, ""}};

// The values rise with severity, from 0 for normal to 2 for critical.
const EnumNameEntry ReportStateNames[] = {{RSNormal, "NORMAL"}, {RSLow, "LOW"}, {RSCritical, "CRITICAL"}, {-1, ""}};

const EnumNameEntry TeamNames[] = {{0, "MAIN"}, {1, "RED"}, {2, "GREEN"}, {3, "BLUE"}, {4, "YELLOW"}, {-1, ""}};

// The combat modes and formations with the string-table keys of their
// display names.
const EnumNameEntry SemaphoreNames[] = {
    {AI::SemaphoreNoChange, "NO CHANGE", EnumDisplayKey("STR_NO_CHANGE")},
    {AI::SemaphoreBlue, "BLUE", EnumDisplayKey("STR_IGNORE")},
    {AI::SemaphoreGreen, "GREEN", EnumDisplayKey("STR_BYPASS")},
    {AI::SemaphoreWhite, "WHITE", EnumDisplayKey("STR_WHITE")},
    {AI::SemaphoreYellow, "YELLOW", EnumDisplayKey("STR_CONTACT")},
    {AI::SemaphoreRed, "RED", EnumDisplayKey("STR_ENGAGE")},
    {-1, ""}};

// FormNoChange is -1, the same value as the end row. NFormations (9) only counts the formations 0
// to 8 and has no row.
const EnumNameEntry FormationNames[] = {
    {AI::FormNoChange, "NO CHANGE", EnumDisplayKey("STR_NO_CHANGE")},
    {AI::FormColumn, "COLUMN", EnumDisplayKey("STR_COLUMN")},
    {AI::FormStaggeredColumn, "STAG COLUMN", EnumDisplayKey("STR_STAGGERED")},
    {AI::FormWedge, "WEDGE", EnumDisplayKey("STR_WEDGE")},
    {AI::FormEchelonLeft, "ECH LEFT", EnumDisplayKey("STR_ECHL")},
    {AI::FormEchelonRight, "ECH RIGHT", EnumDisplayKey("STR_ECHR")},
    {AI::FormVee, "VEE", EnumDisplayKey("STR_VEE")},
    {AI::FormLine, "LINE", EnumDisplayKey("STR_LINE")},
    {AI::FormDiamond, "DIAMOND", EnumDisplayKey("STR_DIAMOND")},
    {AI::FormFile, "FILE", EnumDisplayKey("STR_FILE")},
    {-1, ""}};

// The values come in blocks with gaps: 0 to 9, 256 to 258, 512 and 513, then 516 and 517. A value
// is therefore no row index: AnswerCommandCompleted is 256 but stands in row 11, counting from 0.
// NoAnswer shares -1 with the end row.
const EnumNameEntry AnswerNames[] = {{AI::NoAnswer, "NO ANSWER"},
                                     {AI::AnswerDestroyed, "DESTROYED"},
                                     {AI::AnswerHealthCritical, "HEALTH CRIT"},
                                     {AI::AnswerDammageCritical, "DAMM CRIT"},
                                     {AI::AnswerFuelCritical, "FUEL CRIT"},
                                     {AI::AnswerReportPosition, "REPORT POS"},
                                     {AI::AnswerReportSemaphore, "REPORT SEM"},
                                     {AI::AnswerAmmoCritical, "AMMO CRIT"},
                                     {AI::AnswerFuelLow, "FUEL LOW"},
                                     {AI::AnswerAmmoLow, "AMMO LOW"},
                                     {AI::AnswerIsLeader, "LEADER"},
                                     {AI::AnswerCommandCompleted, "COMM OK"},
                                     {AI::AnswerCommandFailed, "COMM FAIL"},
                                     {AI::AnswerSubgroupUnreachable, "SUBGRP UNREACH"},
                                     {AI::AnswerMissionCompleted, "MISS OK"},
                                     {AI::AnswerMissionFailed, "MISS FAIL"},
                                     {AI::AnswerUnreachable, "UNREACH"},
                                     {AI::AnswerGroupDestroyed, "GRP DESTROYED"},
                                     {-1, ""}};

#pragma once
// The value sets of the AI with their name tables, and the identity every
// AI object (centre, group, brain) carries on the network.
#include "El/Enum/enumNames.hpp"
#include "lib/Network/networkObject.hpp"

// The sides (names in SideNames): the four fighting and civil sides, then
// none, the enemy of all, the friend of all and the game logic.
enum TargetSide {
  TEast = 0, TWest = 1, TGuerrila = 2, TCivilian = 3, TSideUnknown = 4, TEnemy = 5, TFriendly = 6, TLogic = 7,
  TSideCount = 8
};

// The life of a unit; 0, 4 and 5 count as alive.
enum LifeState {
  LifeAlive = 0, LifeDead = 1, LifeDeadInRespawn = 2, LifeDeadSwitching = 3, LifeAsleep = 4, LifeUnconscious = 5,
  LifeStateCount = 6
};
extern const EnumNameEntry LifeStateNames[];

// The movement state of a brain.
enum BrainState {
  BrainWait = 0, BrainInit, BrainInitFailed, BrainBusy, BrainOK, BrainDelay, BrainCargo, BrainStopping, BrainReplan,
  BrainStopped, BrainPlanning
};
extern const EnumNameEntry BrainStateNames[];

// The behaviour (combat mode) of a unit and of a group.
enum CombatMode { CMCareless = 1, CMSafe = 2, CMAware = 3, CMCombat = 4, CMStealth = 5 };
extern const EnumNameEntry CombatModeNames[];

// The parts of a unit's AI that can be switched off (flags).
enum DisabledAI { DATarget = 1, DAMove = 2, DAAutoTarget = 4, DAAnim = 8, DATeamSwitch = 16 };
extern const EnumNameEntry DisabledAINames[];

// How a brain plans its way.
enum PlanningMode {
  DoNotPlan = 0, DoNotPlanFormation = 1, LeaderPlanned = 2, LeaderDirect = 3, FormationPlanned = 4,
  VehiclePlanned = 5
};
extern const EnumNameEntry PlanningModeNames[];

// Where a unit looks.
enum WatchMode { WMNo = 0, WMDir = 1, WMPos = 2, WMPosGlance = 3, WMTgt = 4, WMAround = 5, WMTgtGlance = 6 };
extern const EnumNameEntry WatchModeNames[];

// The ranks of a unit (names are string ids). The type is int-sized so a
// rank read from outside data that lies beyond the known ones is a value
// the interface can report as unknown rather than an invalid enumerator.
enum Rank : int { RankPrivate = 0, RankCorporal, RankSergeant, RankLieutenant, RankCaptain, RankMajor, RankColonel, NRanks };
extern const EnumNameEntry RankNames[];
// The names saved games keep ranks by: -1 "UNDEFINED", "PRIVATE" ..
// "COLONEL"; the old spelling "LIEUTNANT" is read as lieutenant too.
extern const EnumNameEntry RankArchiveNames[];

// The report states a group keeps of each unit's health, ammunition, fuel
// and damage.
enum ReportState { RSNormal = 0, RSLow = 1, RSCritical = 2 };
extern const EnumNameEntry ReportStateNames[];

// The colour teams a leader gives his units, by value: 0 "MAIN", 1 "RED",
// 2 "GREEN", 3 "BLUE", 4 "YELLOW"; the end row {-1, ""}.
extern const EnumNameEntry TeamNames[];

// The network identity of an AI object: creator:id (0:0 until it is
// registered) and whether this machine owns it (true from the start).
class AI {
public:
  // The fire disciplines orders name ("NO CHANGE" keeps the present one).
  enum Semaphore { SemaphoreNoChange = -1, SemaphoreBlue, SemaphoreGreen, SemaphoreWhite, SemaphoreYellow, SemaphoreRed };
  // The answers units and subgroups give their leaders (saved by name).
  enum Answer {
    NoAnswer = -1, AnswerDestroyed = 0, AnswerHealthCritical, AnswerDammageCritical, AnswerFuelCritical,
    AnswerReportPosition, AnswerReportSemaphore, AnswerAmmoCritical, AnswerFuelLow, AnswerAmmoLow, AnswerIsLeader,
    AnswerCommandCompleted = 256, AnswerCommandFailed, AnswerSubgroupUnreachable,
    AnswerMissionCompleted = 512, AnswerMissionFailed, AnswerUnreachable = 516, AnswerGroupDestroyed
  };
  // The formations of a subgroup.
  enum Formation {
    FormNoChange = -1, FormColumn, FormStaggeredColumn, FormWedge, FormEchelonLeft, FormEchelonRight, FormVee,
    FormLine, FormDiamond, FormFile, NFormations
  };

  NetworkId GetAINetworkId() const { return _aiNetworkId; }
  void SetAINetworkId(const NetworkId &id) { _aiNetworkId = id; }
  bool IsAILocal() const { return _aiLocal; }
  void SetAILocal(bool local) { _aiLocal = local; }

private:
  NetworkId _aiNetworkId;
  bool _aiLocal = true;
};

// The names of the fire disciplines and formations in saves and orders.
extern const EnumNameEntry SemaphoreNames[];
extern const EnumNameEntry FormationNames[];
extern const EnumNameEntry AnswerNames[];

#include "lib/AI/aiTypes.hpp"

const EnumNameEntry LifeStateNames[] = {
    {LifeAlive, "ALIVE"},          {LifeDead, "DEAD"},     {LifeDeadInRespawn, "DEAD-RESPAWN"},
    {LifeDeadSwitching, "DEAD-SWITCHING"}, {LifeAsleep, "ASLEEP"}, {LifeUnconscious, "UNCONSCIOUS"},
    {-1, ""}};

const EnumNameEntry BrainStateNames[] = {
    {BrainWait, "WAIT"},   {BrainInit, "INIT"},       {BrainInitFailed, "INITFAILED"}, {BrainBusy, "BUSY"},
    {BrainOK, "OK"},       {BrainDelay, "DELAY"},     {BrainCargo, "CARGO"},           {BrainStopping, "STOPPING"},
    {BrainReplan, "REPLAN"}, {BrainStopped, "STOPPED"}, {BrainPlanning, "PLANNING"},   {-1, ""}};

const EnumNameEntry CombatModeNames[] = {{CMCareless, "CARELESS"}, {CMSafe, "SAFE"},       {CMAware, "AWARE"},
                                         {CMCombat, "COMBAT"},     {CMStealth, "STEALTH"}, {-1, ""}};

const EnumNameEntry DisabledAINames[] = {{DATarget, "TARGET"}, {DAMove, "MOVE"},
                                         {DAAutoTarget, "AUTOTARGET"}, {DAAnim, "ANIM"},
                                         {DATeamSwitch, "TEAMSWITCH"}, {-1, ""}};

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

const EnumNameEntry RankNames[] = {{RankPrivate, "STR_PRIVATE"},       {RankCorporal, "STR_CORPORAL"},
                                   {RankSergeant, "STR_SERGEANT"},     {RankLieutenant, "STR_LIEUTENANT"},
                                   {RankCaptain, "STR_CAPTAIN"},       {RankMajor, "STR_MAJOR"},
                                   {RankColonel, "STR_COLONEL"},       {-1, ""}};

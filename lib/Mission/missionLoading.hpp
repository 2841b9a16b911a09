#pragma once
// Loading one class of the current mission's file "mission.zxm" into the
// running mission's template (GMissionTemplate): "Mission", "Intro",
// "OutroWin" or "OutroLoose".
//
// The mission's parameter file (GetMissionParameters, set when the mission
// was started from one) gives the mission file's expressions their script
// variables: "_weather", "_weatherForecast", "_fog", "_fogForecast",
// "_viewDistance" (900 when absent), "_year" .. "_minute", "_<n>_X",
// "_<n>_Y", "_<n>_Z" for each array n of its class "Positions" (missing
// items read 0) and "_<n>" for each value n of its class "Params". For the
// class "Mission" the same file then adds required addons ("addons"),
// rebuilds the units of existing groups ("Units") and adds groups, empty
// vehicles and waypoints ("Added").
//
// A load pushes a variable space of its own as the evaluator's context and
// ends it on every way out; it keeps nothing between calls. After loading,
// a template without groups fails unless allowed, the mission check runs
// (a player unit is needed outside multiplayer) and the player's unit gives
// the player's side (GPlayerSide). A failed load clears the template.

// True when the class loaded and passed the checks; false with the
// template cleared otherwise. skipObjectCheck leaves out the check of the
// template's references to landscape objects.
bool ParseMissionClass(const char *className, bool multiplayer, bool skipObjectCheck, bool allowEmpty);
// The class "Mission".
bool ParseMission(bool multiplayer, bool skipObjectCheck, bool allowEmpty);
// The class "Intro", outside multiplayer, a template without groups failing.
bool ParseIntro(bool skipObjectCheck);
// The class "OutroWin" when won, else "OutroLoose", outside multiplayer,
// without the object check, a template without groups failing.
bool ParseOutro(bool won);

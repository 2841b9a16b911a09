#pragma once
// The course of a campaign: its description ("description.ext" of the
// campaign folder) divides it into battles of missions and names, for each
// way a mission ends, what follows. The position is CurrentCampaignProgress
// (menuGlobals.hpp): campaign, battle, mission and the next battle and
// mission chosen when a mission ends.
//
// Description entries: "Campaign" >> "firstBattle"; per battle
// "firstMission", "cutscene" (a mission path), "end1".."end6" and "lost"
// (the next battle; empty ends the campaign); per mission "template" (its
// folder name in the campaign's "missions\"), the same end keys (the next
// mission of the battle), "noAward" and "lives"; the root's "exitScore".
#include <cstdint>

#include "Es/Strings/rString.hpp"

class Display;
class ParamEntry;

// The description key of an end mode: 2 "lost", 3..8 "end1".."end6";
// null for the others.
const char *CampaignEndKey(int32_t endMode);

// Whether a battle is current.
bool IsCampaignBattle();
// Starts the campaign of the folder at its first battle and mission on the
// display (the world's options display when null); false when nothing
// opened.
bool StartCampaign(const RString &folder, Display *display);
bool StartCampaignMission(Display *display, bool withCutscene);
bool AfterCampaignIntro(Display *display, int32_t exitCode);
// Chooses the next battle and mission for the end mode and records it.
void CampaignMissionEnded(int32_t endMode);
// Moves to the next battle and mission; false (and no campaign) when the
// campaign ended or its structure is broken.
bool ContinueCampaign(Display *display);

// ---- awards and penalties between campaign missions ----

// After a campaign mission's outro: when the campaign score rose (fell)
// past award (penalty) limits not given yet, every such entry is recorded
// as given and the one of the highest (lowest) limit plays on the display;
// true when a scene was opened. Nothing for a mission with "noAward".
bool CheckAwardsAndPenalties(Display *display);
// Records the history's campaign, saves it, and opens the award display
// with the entry's mission path for the current world ("" when the entry
// has none).
void PlayAward(Display *display, const RString &name, const ParamEntry &entry);

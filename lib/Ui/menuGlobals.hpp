#pragma once
// Globals of the menus that other modules read: the single-player missions
// subfolder name and where the player stands in the campaign being played.

#include "Es/Strings/rString.hpp"

// "missions\", from start-up on.
const RString &SingleMissionsFolder();

// Set by the campaign displays; empty while no campaign progress is current.
struct CampaignProgress {
  RString battle;  // the battle under the class "Campaign" of the description
  RString mission; // the mission in that battle
  RString further; // the name the displays keep beside them
};
CampaignProgress &CurrentCampaignProgress();

// The field factor of the interface's 3D objects; the interface pass draws
// them with the engine's fields of view times half of it.
extern float UI3DFieldFactor;

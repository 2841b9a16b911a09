#pragma once
// The script commands that carry campaign units from one mission to the
// next: an object's state (its status) or a soldier's identity kept under a
// name in "objects.sav", a configuration file whose classes "Objects" and
// "Identities" hold one class per name (names without case), written in
// binary form as an archive of version 0x10001, at which a soldier writes
// its entity state and then its identity.
//
// Saves and deletions work on the campaign's save folder (the user folder,
// "Saved\", the campaign's name) and answer false outside a campaign or for
// a campaign name that would lead out of "Saved\" (with "..", ":" or a
// leading '\'). Loads read the campaign's load folder (the user folder,
// "Saved\", the campaign's base folder), also outside a campaign. The file
// is read in binary form, else as text, and always written back whole in
// binary form through a temporary file renamed over it; a save whose
// transfer fails leaves the file as it was. No command sets an evaluator
// error: every failure is a false result.
#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/rString.hpp"

namespace CampaignStatusFile {
constexpr int32_t ArchiveVersion = 0x10001;
constexpr const char *FileName = "objects.sav";
constexpr const char *StatusesClass = "Objects";
constexpr const char *IdentitiesClass = "Identities";
} // namespace CampaignStatusFile

// The folder saves and deletions write: GetCampaignSaveDirectory of the
// current campaign, or empty when the campaign's name would lead out of the
// user's "Saved\" folder.
RString GetStatusSaveDirectory();

// deleteStatus / deleteIdentity name: the entry of that name leaves the
// class; true when the file was written back, or when there is no file.
GameValue DeleteStatus(GameState *state, const GameValue &name);
GameValue DeleteIdentity(GameState *state, const GameValue &name);
// object saveStatus name: a soldier's name first joins the current mission
// record's list of the dead (also when the save then fails); the object's
// state replaces the entry of that name.
GameValue ObjSaveStatus(GameState *state, const GameValue &object, const GameValue &name);
// person saveIdentity name: the identity ("Info" and "skill") replaces the
// entry of that name; false for an object that is no person.
GameValue ObjSaveIdentity(GameState *state, const GameValue &object, const GameValue &name);
// object loadStatus name, person loadIdentity name: the entry transfers into
// the object in passes 1 and 2; when the campaign's player record links the
// unit of this person, its experience and rank follow the loaded identity.
GameValue ObjLoadStatus(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjLoadIdentity(GameState *state, const GameValue &object, const GameValue &name);

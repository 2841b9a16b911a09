#pragma once
// Script commands that play sounds and music, speak texts on the radio
// channels the AI speaks on, add chat lines, give radio triggers their
// menu texts, preload sounds and create dynamic sound sources. Each is the
// callback of its row in the game's command tables (gameCommandTables.hpp).
// Objects without the unit, group, centre or vehicle a command needs make
// it do nothing, without an error.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// ---- sounds and music ----
// playSound name: a sound entity of the "CfgSounds" sound, attached to no
// object, into the world's slow entities.
GameValue PlaySound(GameState *state, const GameValue &name);
// playMusic name or [name, seconds]: an empty name stops the music; a
// known track starts at 0 or at the seconds (a time that is no finite
// number starts nothing); an unknown one changes nothing.
GameValue PlayMusic(GameState *state, const GameValue &operand);
// preloadSound name: true for a sound no configuration knows (a file name
// that would lead outside the game folder included) and when the sound
// system makes no wave; else whether the wave is ready.
GameValue SoundPreload(GameState *state, const GameValue &name);

// ---- radio texts (2 s to live) ----
// The channels: the world's; the side and command channels of the centre
// of the unit's group (or, for [side, HQ identity], of that side's centre,
// under the identity's name; a missing identity is the general error); the
// group's; the vehicle's the unit sits in; the person's direct speaking.
GameValue ObjGlobalRadio(GameState *state, const GameValue &object, const GameValue &text);
GameValue ObjSideRadio(GameState *state, const GameValue &sender, const GameValue &text);
GameValue ObjCommandRadio(GameState *state, const GameValue &sender, const GameValue &text);
GameValue ObjGroupRadio(GameState *state, const GameValue &object, const GameValue &text);
GameValue ObjVehicleRadio(GameState *state, const GameValue &object, const GameValue &text);
GameValue ObjDirectRadio(GameState *state, const GameValue &object, const GameValue &text);

// ---- chat lines ----
// A line on channel 0 global, 1 side, 2 command, 3 group or 4 vehicle,
// added only while the radio channel of that kind is audible here; never
// sent over the network. The side and command forms take [side, HQ
// identity] as well, the line under the identity's "name".
GameValue ObjGlobalChat(GameState *state, const GameValue &object, const GameValue &text);
GameValue ObjSideChat(GameState *state, const GameValue &sender, const GameValue &text);
GameValue ObjCommandChat(GameState *state, const GameValue &sender, const GameValue &text);
GameValue ObjGroupChat(GameState *state, const GameValue &object, const GameValue &text);
GameValue ObjVehicleChat(GameState *state, const GameValue &vehicle, const GameValue &text);
// clearRadio: the chat list, which keeps the radio protocol's history, is
// emptied.
GameValue RadioClear(GameState *state);

// ---- triggers and sound sources ----
// number setRadioMsg text: radio 1 to 10 (rounded) gives the text to every
// trigger of the mission activated by that radio call (kinds 7 to 16).
GameValue SetRadioMessage(GameState *state, const GameValue &number, const GameValue &text);
// createSoundSource [type, position, markers, radius]: a dynamic sound
// source of the type's "sound" at the random placement, announced in a
// session; objNull when the placement fails.
GameValue SoundSourceCreate(GameState *state, const GameValue &operand);

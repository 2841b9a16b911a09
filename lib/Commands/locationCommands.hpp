#pragma once
// The script type LOCATION, a weak link to a location, and the location
// commands: their rows, their documentation rows and the registration that
// hands both to an evaluator (at start-up into the global one).
#include "El/Evaluator/gameState.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Mission/locations.hpp"

// The LOCATION type.
extern const GameType GameLocation;

// LOCATION: a weak link to a location; one whose location is gone reads as
// the null location.
class GameDataLocation : public GameData {
public:
  GameDataLocation() = default;
  explicit GameDataLocation(Location *location) : _value(location) {}
  GameType GetType() const override { return GameLocation; }
  Location *GetLocation() const { return _value.GetLink(); }
  GameData *Clone() const override { return new GameDataLocation(GetLocation()); }
  // "No location"; else the variable name the location was given; else
  // "Location <type> at <x>, <z>" from the stored position, rounded.
  RString GetText() const override;
  // Both links read the same location (two null ones are equal).
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "location"; }
  // "value": the location's reference, none for the null location.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<Location> _value;
};

// A LOCATION value of the location (the null location for null).
GameValue CreateGameLocation(Location *location);
// The live location of a LOCATION value; null for another value.
Location *GetLocation(const GameValue &value);

// Registers the type, the commands and their documentation rows in order:
// the type, the nular, unary and binary rows, the type's documentation row,
// then the commands' documentation rows.
void RegisterLocationScriptCommands(GameState &state);

// Describes an object's lights, supply point, event handlers and user actions, with entries that
// refer to each other by name, as aggregateReflectors does to the classes of Reflectors.
class Thing {
  armor = 10; armorLights = 0.5; memoryPointSupply = "c"; supplyRadius = -1; forceSupply = 1;
  selectionClan = "clan"; selectionFireAnim = "lamp"; hiddenSelections[] = {"hide", "x"};
  hiddenSelectionsTextures[] = {"Data\Camo"};
  class Reflectors {
    class one { color[] = {1, 1, 1, 1}; ambient[] = {0, 0, 0}; position = "a"; direction = "b"; hitpoint = "h1";
                selection = "lamp"; size = 1; brightness = 2; period[] = {1}; };
    // Gives two colour components and a plain number as period, where the class above has four and
    // an array.
    class two { color[] = {1, 0}; position = "b"; direction = "a"; period = 2; };
  };
  // Three forms of a group: a list of names, a bare name and an empty list.
  aggregateReflectors[] = {{"one", "two"}, "two", {}};
  class MarkerLights { class M { name = "m"; color[] = {1, 0, 0, 1}; ambient[] = {0, 0, 0, 1}; brightness = 1; blinking = 1; }; };
  class EventHandlers { Killed = "k"; Hit[] = {1}; };
  class UserActions { class U { displayName = "u"; position = "a"; radius = 1; condition = ""; statement = "";
                      onlyForPlayer = 0; shortcut = "headlights"; }; class V {}; };
};

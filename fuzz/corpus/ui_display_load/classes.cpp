// A display whose controls, objects and background are given as nested classes, together with key
// hints and event handlers.
class RscTest {
  idd = 46;
  enableSimulation = 0;
  class KeyHints { class Jump { key = 57; hint = "Jump"; }; };
  onLoad = "loaded = 1";
  onKeyDown = "";
  class controls {
    class Title { type = 0; idc = 10; x = 0.1; y = 0.1; w = 0.2; h = 0.1; };
    class OK { type = 1; idc = 1; default = 1; };
    // The second button marked as default, after OK.
    class Cancel { type = 1; idc = 2; default = 1; };
    foo = 3;
    class NoType { idc = 5; };
  };
  class objects { class NoIdc { type = 80; }; };
  class controlsBackground { class Back { type = 0; idc = -1; }; };
};

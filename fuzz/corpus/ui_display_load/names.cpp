// The same kind of display with controls listed by name, including an undefined one and RscTest
// itself.
class RscTest {
  idd = 46;
  controls[] = {"Title", "OK", "Cancel", "Missing", "RscTest"};
  class Title { type = 0; idc = 10; };
  class OK { type = 1; idc = 1; default = 1; };
  class Cancel { type = 1; idc = 2; default = 1; };
  objects[] = {};
  controlsBackground[] = {"Title"};
};

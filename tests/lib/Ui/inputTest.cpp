// The user-action table and the global input state, fed by the test feed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Es/Strings/crt.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/userActions.hpp"

// Checks the table of user actions, then an Input object for which the test plays the devices:
// Feed calls put in raw presses, keys and axis values, and Get calls read them back, shaped or
// used up. The InputFeed fixture gives each test its own Input, cleared before the test body runs.
// Where a getter takes a bool, true uses the press up and false just looks at it. GInput() is
// shared by the whole process, so the key-lock test restores the fields it changes. The last test
// covers the effect records of the joystick and head-tracker classes.
TEST(UserActionTable, NamesAreFoundIgnoringCase) {
  EXPECT_EQ(FindUserAction("headlights"), 36);
  EXPECT_EQ(FindUserAction("HEADLIGHTS"), 36);
  EXPECT_EQ(FindUserAction("User20"), 216);
  // User1 to User20 span 197 to 216 (197 + 19), so a named action outside this group is expected
  // below 197. The row test further down relies on that bound.
  EXPECT_EQ(FindUserAction("User1"), 197);
  EXPECT_EQ(FindUserAction("nothing such"), -1);
  EXPECT_EQ(FindUserAction(""), -1);
  EXPECT_STREQ(UserActionTable()[216].name.Data(), "User20");
  EXPECT_STREQ(UserActionTable()[0].name.Data(), "MoveForward");
  EXPECT_STREQ(UserActionTable()[36].stringId.Data(), "STR_USRACT_HEADLIGHTS");
}

TEST(UserActionTable, TheStringKeysJoinTheNamesWordsWithUnderscores) {
  // A capital starts a new word and a run of digits is one word: User20 becomes USER_20, and
  // IngamePause has two words, not three.
  const struct {
    const char *name;
    const char *key;
  } rows[] = {
      {"NetworkPlayers", "STR_USRACT_NETWORK_PLAYERS"}, {"IngamePause", "STR_USRACT_INGAME_PAUSE"},
      {"MoveForward", "STR_USRACT_MOVE_FORWARD"},       {"User1", "STR_USRACT_USER_1"},
      {"User20", "STR_USRACT_USER_20"},                 {"CompassToggle", "STR_USRACT_COMPASS_TOGGLE"},
  };
  for (const auto &row : rows) {
    const int32_t action = FindUserAction(row.name);
    // Has to stop the test on a miss, since -1 would then be used as an index into the table.
    ASSERT_GE(action, 0) << row.name;
    EXPECT_STREQ(UserActionTable()[action].stringId.Data(), row.key) << row.name;
  }
}

TEST(UserActionTable, EveryNamedActionHasOneRowAtItsIndex) {
  struct Row {
    const char *name;
    int32_t index; // -1: any free index
  };
  const Row rows[] = {
      {"MoveForward", 0}, {"MoveBack", 1}, {"TurnLeft", 2}, {"TurnRight", 3}, {"ToggleWeapons", 23},
      {"DefaultAction", 26}, {"LockTarget", 29}, {"Headlights", 36}, {"Optics", 51}, {"LookCenter", 66},
      {"VehicleTurbo", 90}, {"AimUp", 97}, {"AimDown", 98}, {"AimLeft", 99}, {"AimRight", 100},
      {"AimHeadUp", 101}, {"AimHeadDown", 102}, {"AimHeadLeft", 103}, {"AimHeadRight", 104}, {"HeliUp", 110},
      {"HeliDown", 111}, {"HeliLeft", 112}, {"HeliRight", 113}, {"HeliCyclicLeft", 114}, {"HeliCyclicRight", 115},
      {"HeliRudderLeft", 116}, {"HeliRudderRight", 117}, {"HeliForward", 118}, {"HeliBack", 119},
      {"HeliFastForward", 120}, {"HeliThrottlePos", 123}, {"HeliThrottleNeg", 124}, {"CarLeft", 130},
      {"CarRight", 131}, {"CarWheelLeft", 132}, {"CarWheelRight", 133}, {"CarForward", 134}, {"CarBack", 135},
      {"CarFastForward", 136}, {"CarSlowForward", 137}, {"CarAimUp", 138}, {"CarAimDown", 139},
      {"CarAimLeft", 140}, {"CarAimRight", 141}, {"HeliManualFire", 151}, {"TervFreeLook", 167},
      {"TervMoveLeft", 183}, {"TervMoveRight", 184}, {"TervMoveForward", 185}, {"TervMoveBack", 186},
      {"TervTurbo", 187}, {"TervUp", 188}, {"TervDown", 189}, {"TervLookLeft", 190}, {"TervLookRight", 191},
      {"TervLookUp", 192}, {"TervLookDown", 193}, {"TervZoomIn", 194}, {"TervZoomOut", 195},
      {"Fire", -1}, {"Gear", -1}, {"LockTargets", -1}, {"VehLockTargets", -1}, {"LookLeftCont", -1},
      {"LookRightCont", -1}, {"LookUpCont", -1}, {"LookDownCont", -1}, {"LookLeft", -1}, {"LookRight", -1},
      {"LookUp", -1}, {"LookDown", -1}, {"LookAround", -1}, {"MoveFastForward", -1}, {"Turbo", -1},
      {"ZoomIn", -1}, {"ZoomInToggle", -1}, {"ZoomOut", -1}, {"ZoomOutToggle", -1}, {"ZoomContIn", -1},
      {"ZoomContOut", -1}, {"ShowMap", -1}, {"HideMap", -1}, {"PersonView", -1}, {"TacticalView", -1},
      {"PrevChannel", -1}, {"NextChannel", -1}, {"Chat", -1}, {"VoiceOverNet", -1}, {"PushToTalk", -1},
      {"PushToTalkAll", -1}, {"PushToTalkSide", -1}, {"PushToTalkCommand", -1}, {"PushToTalkGroup", -1},
      {"PushToTalkVehicle", -1}, {"PushToTalkDirect", -1}, {"NetworkPlayers", -1}, {"TeamSwitch", -1},
      {"IngamePause", -1}, {"SeagullUp", -1}, {"SeagullDown", -1}, {"SeagullForward", -1}, {"SeagullBack", -1},
      {"SeagullFastForward", -1}};
  for (const Row &row : rows) {
    int found = 0;
    // Counts matches over the whole table because FindUserAction returns a single index and would
    // hide a second row of the same name.
    for (int i = 0; i < UserActionCount; ++i) found += stricmp(UserActionTable()[i].name.Data(), row.name) == 0;
    EXPECT_EQ(found, 1) << row.name;
    if (row.index >= 0) EXPECT_EQ(FindUserAction(row.name), row.index) << row.name;
    else EXPECT_LT(FindUserAction(row.name), 197) << row.name;
  }
  // Names are looked up without regard to case, so two that differ in case alone would clash and
  // one could not be reached. Folded to lower case they merge in the set, and its size falls below
  // UserActionCount.
  std::set<std::string> folded;
  for (int i = 0; i < UserActionCount; ++i) {
    std::string name = UserActionTable()[i].name.Data();
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char.
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    folded.insert(name);
  }
  EXPECT_EQ(int(folded.size()), int(UserActionCount));
}

class InputFeed : public ::testing::Test {
protected:
  void SetUp() override { input.ClearKeys(); }
  Input input;
};

TEST_F(InputFeed, APressIsToDoOnce) {
  input.FeedActionPress(UAHeadlights);
  EXPECT_TRUE(input.GetActionToDo(UAHeadlights));
  // The first read used the press up.
  EXPECT_FALSE(input.GetActionToDo(UAHeadlights));
  // Indices just outside the table, -1 and UserActionCount, read as not pressed.
  EXPECT_FALSE(input.GetActionToDo(-1));
  EXPECT_FALSE(input.GetActionToDo(UserActionCount));
}

TEST_F(InputFeed, AxesAndFastForward) {
  input.FeedActionValue(UAAimUp, 0.25f);
  input.FeedActionValue(UAAimDown, 1);
  // The axis is the positive side minus the negative one: 0.25 - 1 = -0.75.
  EXPECT_FLOAT_EQ(input.GetActionAxis(UAAimUp, UAAimDown), -0.75f);
  // This form keeps the two sides apart, which the single number cannot show: 0.25 and 1 would net
  // to the same as 0 and 0.75.
  ActionAxisValue axis = input.GetActionAxisValue(UAAimUp, UAAimDown);
  EXPECT_EQ(axis.positive, 0.25f);
  EXPECT_EQ(axis.negative, 1.0f);

  input.FeedActionValue(UACarFastForward, 0.3f);
  input.FeedActionValue(UACarForward, 0.9f);
  struct Case {
    float turbo, expected;
  };
  // Turbo has to be above 0.5 for the forward value to count. At 0.6 the result is 1, where 0.3 +
  // 0.9 would be 1.2; at exactly 0.5 it is still the plain 0.3.
  for (Case c : {Case{0.6f, 1.0f}, Case{0.5f, 0.3f}, Case{0, 0.3f}}) {
    input.FeedActionValue(UAVehicleTurbo, c.turbo);
    EXPECT_FLOAT_EQ(input.GetFastForward(), c.expected) << c.turbo;
  }

  input.FeedActionValue(UAHeliFastForward, 0.2f);
  input.FeedActionValue(UAHeliForward, 0.5f);
  // The helicopter has a lower threshold than the car: a turbo of 0.1 is already enough to add
  // forward, 0.2 + 0.5 = 0.7. With turbo at 0 just its own 0.2 is left.
  input.FeedActionValue(UAVehicleTurbo, 0.1f);
  EXPECT_FLOAT_EQ(input.GetHeliFastForward(), 0.7f);
  input.FeedActionValue(UAVehicleTurbo, 0);
  EXPECT_FLOAT_EQ(input.GetHeliFastForward(), 0.2f);
  // 0.2 + 0.95 would be 1.15, so the sum is capped at 1.
  input.FeedActionValue(UAHeliForward, 0.95f);
  input.FeedActionValue(UAVehicleTurbo, 1);
  EXPECT_EQ(input.GetHeliFastForward(), 1.0f);
}

namespace inputtest {
struct Halving : ResponseCurve {
  float Apply(float raw) const override { return raw * 0.5f; }
};
} // namespace inputtest

TEST_F(InputFeed, TheResponseCurveShapesAxisAndValue) {
  input.GetActionValue(UAAimLeft).curve = new inputtest::Halving;
  input.FeedActionValue(UAAimLeft, 0.8f);
  // The curve works on the fed value before the two sides are subtracted: 0.8 * 0.5 - 0 = 0.4.
  EXPECT_FLOAT_EQ(input.GetActionAxis(UAAimLeft, UAAimRight), 0.4f);
  ActionValue plain;
  EXPECT_EQ(plain.factor, 1.0f);
  EXPECT_EQ(plain.offset, 0.0f);
  // The second argument scales the value, 0.3 * 2 = 0.6, as the default factor 1 and offset 0
  // change nothing.
  EXPECT_FLOAT_EQ(plain.Apply(0.3f, 2), 0.6f);
  // 0.3 * 2 * 0.5 = 0.3. As the curve is a plain halving, this doesn't show whether scaling or
  // curve comes first.
  EXPECT_FLOAT_EQ(input.GetActionValue(UAAimLeft).Apply(0.3f, 2), 0.3f);
  input.GetActionValue(UAAimLeft).curve = nullptr;
}

TEST(InputCodes, SplitCombination) {
  struct Case {
    int32_t code, modifier, input;
  };
  // The top byte is the modifier, and 0 means none, as for 0x39. The rest is not simply the low 24
  // bits: 0x110005 comes back as 0x10005 and 0x050003 as 3. The 0x9D code is negative as an
  // int32_t, so its modifier must be taken without sign extension, or it would read -99 instead of
  // 0x9D.
  for (Case c : {Case{0x2A110005, 0x2A, 0x10005}, Case{0x1D050003, 0x1D, 0x0003}, Case{0x39, 0, 0x39},
                 Case{int32_t(0x9D000010), 0x9D, 0x10}}) {
    // No case expects -1, so an output that was not written is noticed.
    int32_t modifier = -1, code = -1;
    Input::SplitCombination(c.code, modifier, code);
    EXPECT_EQ(modifier, c.modifier) << std::hex << c.code;
    EXPECT_EQ(code, c.input) << std::hex << c.code;
  }
}

TEST_F(InputFeed, KeyPressesSaturateAndClear) {
  // 130 presses read back as 127: the count stops at its ceiling instead of wrapping round.
  for (int i = 0; i < 130; ++i) input.FeedKeyPresses(30, 1);
  EXPECT_EQ(input.GetKeyPressCount(30, true), 127);
  // The read with true before this one cleared the whole count, not one press of it.
  EXPECT_EQ(input.GetKeyPressCount(30, false), 0);
  input.FeedKeyPresses(31, 1);
  EXPECT_TRUE(input.GetKeyToDo(31, false));
  EXPECT_TRUE(input.GetKeyToDo(31, true));
  EXPECT_FALSE(input.GetKeyToDo(31, true));
  // Out of range: read 0 and write nothing (a code that masks into a key
  // index stays apart from it).
  input.FeedKeyPresses(0x10000 + 31, 5);
  input.FeedKeyPresses(-1, 5);
  EXPECT_EQ(input.GetKeyPressCount(0x10000 + 31, true), 0);
  EXPECT_EQ(input.GetKeyPressCount(31, true), 0);
  EXPECT_FALSE(input.GetKeyToDo(300, true));
}

TEST_F(InputFeed, KeyStatesAreRoutedByFamily) {
  input.FeedKey(42, 1);
  input.FeedMouseButton(1, true);
  input.FeedPadValue(PadLeftThumbYDown, 0.5f);
  EXPECT_EQ(input.GetKeyState(42), 1.0f);
  EXPECT_EQ(input.GetKeyState(300), 0.0f);
  // The code picks the device: small numbers are keyboard keys, 0x10000 + n is mouse button n, and
  // InputPadBase + n is a pad input.
  EXPECT_EQ(input.GetKeyState(0x10001), 1.0f);
  EXPECT_EQ(input.GetKeyState(0x10000), 0.0f);
  EXPECT_EQ(input.GetKeyState(0x10009), 0.0f);
  EXPECT_EQ(input.GetKeyState(InputPadBase + PadLeftThumbYDown), 0.5f);
  // Key 42 is down at this point, so a lookup that just masked off the high bits would wrongly
  // give 1.
  EXPECT_EQ(input.GetKeyState(0x20000 + 42), 0.0f);
  // Keys outside the range are dropped on feeding, so the read of 300 stays 0.
  input.FeedKey(300, 1);
  input.FeedKey(-5, 1);
  EXPECT_EQ(input.GetKeyState(300), 0.0f);

  // Must come before GetMouseButton, which marks the button as asked. The GetKeyState read of the
  // same button above did not set that mark.
  EXPECT_FALSE(input.WasMouseButtonAsked(1));
  EXPECT_EQ(input.GetMouseButton(1), 1.0f);
  EXPECT_TRUE(input.WasMouseButtonAsked(1));
  EXPECT_EQ(input.GetMouseButton(8), 0.0f);
  EXPECT_EQ(input.GetMouseButtonState(1).presses, 1);
  input.FeedMouseButton(1, false);
  EXPECT_EQ(input.GetMouseButtonState(1).releases, 1);
  input.MarkKeyUsed(0x10001);
  EXPECT_TRUE(input.IsKeyUsed(0x10001));
  // Used marks and press counts belong to one frame: NextFrame raises the frame number and clears
  // both.
  input.NextFrame();
  EXPECT_EQ(input.GetFrameNumber(), 1);
  EXPECT_FALSE(input.IsKeyUsed(0x10001));
  EXPECT_EQ(input.GetMouseButtonState(1).presses, 0);

  // Both a key and an action are down right before ClearKeys, so the zeros after it are its doing.
  input.FeedKey(42, 1);
  input.FeedActionValue(UAFire, 1);
  input.ClearKeys();
  EXPECT_EQ(input.GetKeyState(42), 0.0f);
  EXPECT_FALSE(input.IsActionHeld(UAFire));
}

TEST_F(InputFeed, CheatsAndDebugKeys) {
  input.FeedCheat(3);
  EXPECT_TRUE(input.GetCheat(3, false));
  EXPECT_TRUE(input.GetCheat(3, true));
  EXPECT_FALSE(input.GetCheat(3, true));
  // Cheat numbers outside the range, 32 and -1, are ignored and read as not given.
  input.FeedCheat(32);
  EXPECT_FALSE(input.GetCheat(32, true));
  EXPECT_FALSE(input.GetCheat(-1, true));
  input.cheatCommand = 3;
  // Taking the command also sets it back to 0, which means that none is waiting, so it is carried
  // out once.
  EXPECT_EQ(input.TakeCheatCommand(), 3);
  EXPECT_EQ(input.TakeCheatCommand(), 0);
  input.FeedDebugKey(7);
  EXPECT_TRUE(input.GetDebugKeyToDo(7, false));
  EXPECT_TRUE(input.GetDebugKeyToDo(7, true));
  EXPECT_FALSE(input.GetDebugKeyToDo(7, true));
  // DebugKeyCount is one past the last debug key and reads as not pressed.
  EXPECT_FALSE(input.GetDebugKeyToDo(Input::DebugKeyCount, true));
}

TEST_F(InputFeed, KeyMappingAndKeyLock) {
  EXPECT_EQ(input.GetActionKeysByName("fire").Size(), 0);
  AutoArray<int32_t> codes;
  codes.Add(57);
  codes.Add(0x10000);
  // The codes keep the order in which they were given, and may mix devices: 57 is a keyboard key
  // and 0x10000 is mouse button 0.
  input.SetActionKeys(FindUserAction("Fire"), codes);
  ASSERT_EQ(input.GetActionKeysByName("FIRE").Size(), 2);
  EXPECT_EQ(input.GetActionKeysByName("FIRE")[1], 0x10000);
  // An unknown name gives an empty list, the same as an action with no keys, so a caller can't
  // tell the two apart by size.
  EXPECT_EQ(input.GetActionKeysByName("no such").Size(), 0);

  // CheckDifficultyKeyLock takes no argument and reads the global input, so the fixture's own
  // object would have no effect here.
  GInput().keyLock = true;
  EXPECT_TRUE(CheckDifficultyKeyLock());
  // A second lock other than 0 overrides the first, and the check turns false although keyLock is
  // still set.
  GInput().keyLock2 = 1;
  EXPECT_FALSE(CheckDifficultyKeyLock());
  // Later tests in the same process share these fields, so both go back to their resting values.
  GInput().keyLock = false, GInput().keyLock2 = 0;
}

TEST(InputDevices, EffectsAreRecordedAndNothingElse) {
  JoysticksList joysticks;
  // Before any effect the answer is false, so a device that was left alone is not taken for one
  // told to stop.
  EXPECT_FALSE(joysticks.LastEffect().stopped());
  joysticks.ApplyEffect(1.5f, -2, 0.02f);
  EXPECT_EQ(joysticks.LastEffect().x, 1.5f);
  EXPECT_EQ(joysticks.LastEffect().y, -2.0f);
  EXPECT_EQ(joysticks.LastEffect().deltaT, 0.02f);
  EXPECT_FALSE(joysticks.LastEffect().stopped());
  // An effect of all zeros is the stop request. It counts as a call too, which makes applied 2.
  joysticks.ApplyEffect(0, 0, 0);
  EXPECT_TRUE(joysticks.LastEffect().stopped());
  EXPECT_EQ(joysticks.LastEffect().applied, 2);
  // No joystick is in the list, yet the effects above were recorded.
  EXPECT_EQ(joysticks.Size(), 0);

  float values[JoysticksList::SensitivityCount];
  for (int i = 0; i < JoysticksList::SensitivityCount; ++i) values[i] = float(i) * 0.5f;
  // An unknown id gives null until its sensitivities are set, so callers have to check before
  // indexing.
  EXPECT_EQ(joysticks.GetSensitivity(256), nullptr);
  joysticks.SetSensitivity(256, values);
  ASSERT_NE(joysticks.GetSensitivity(256), nullptr);
  // Entry 15 was set to 15 * 0.5 = 7.5.
  EXPECT_EQ(joysticks.GetSensitivity(256)[15], 7.5f);

  HeadTracker tracker;
  EXPECT_FALSE(tracker.IsPresent());
  // The effect is kept even though the tracker reports that it is not present.
  tracker.ApplyEffect(0.5f, 0, 0.1f);
  EXPECT_EQ(tracker.LastEffect().x, 0.5f);
  EXPECT_FALSE(GGamePad().IsEnabled());
}

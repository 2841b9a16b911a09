// Markers of the player's own: the insert-marker dialog (its placement at
// the click, the type and colour walks, the icon, the text it keeps, the
// count of open user dialogs) and the map display's adding and sending of
// the marker once the dialog closes with OK.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/userMarkers.hpp"
#include "tests/lib/Ui/chatFixture.hpp"

namespace usermarkertest {

// The dialog's resource: an icon 0.05 x 0.04 and an edit line 0.2 x 0.06
// (placed by the dialog), OK and Cancel.
constexpr const char *InsertMarkerResource = R"(
class RscDisplayInsertMarker { idd = 54;
  class controls {
    class Icon { idc = 102; type = 0; style = 0; x = 0; y = 0; w = 0.05; h = 0.04; text = ""; font = "f";
      sizeEx = 0.03; colorText[] = {1, 1, 1, 1}; colorBackground[] = {0, 0, 0, 0}; };
    class Line { idc = 101; type = 2; x = 0; y = 0; w = 0.2; h = 0.06; sizeEx = 0.03; text = ""; font = "f";
      colorText[] = {1, 1, 1, 1}; colorSelection[] = {0, 0, 1, 1}; };
    class OK { idc = 1; type = 1; x = 0; y = 0.9; w = 0.1; h = 0.05; text = "OK"; };
    class Cancel { idc = 2; type = 1; x = 0.1; y = 0.9; w = 0.1; h = 0.05; text = "Cancel"; };
  };
};
class CfgMarkerBrushes { class Solid { texture = ""; drawBorder = 0; }; };
)";

// Types: 0 and 2 are not offered (scopes 0 and 1). Colours: 2 is skipped
// (scope 1), 3 is offered (scope 0); 0 is the type's own colour.
constexpr const char *MarkerClasses = R"(
class CfgMarkers {
  class Hidden { scope = 0; icon = "hidden"; color[] = {0, 0, 0, 1}; };
  class Flag { scope = 2; icon = "flag"; size = 32; color[] = {1, 0, 0, 1}; };
  class Editor { scope = 1; icon = "editor"; color[] = {0, 0, 0, 1}; };
  class Dot { scope = 2; icon = "dot"; size = 16; color[] = {0, 1, 0, 1}; };
};
class CfgMarkerColors {
  class Default { scope = 2; color[] = {0, 0, 0, 1}; };
  class ColorBlue { scope = 2; color[] = {0, 0, 1, 1}; };
  class ColorEditor { scope = 1; color[] = {1, 1, 0, 1}; };
  class ColorPlain { scope = 0; color[] = {1, 1, 1, 1}; };
};
)";

constexpr int32_t KeyUp = 200, KeyDown = 208, KeyLeftShift = 42;
constexpr uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

class UserMarkerTest : public chatsend::ChatWorldTest {
protected:
  void SetUp() override {
    _classes = Classes();
    ChatWorldTest::SetUp();
    _markers = MissionMarkers();
    MissionMarkers().Clear();
    network.self = 0;
  }
  void Release() override {
    GInput().FeedKey(KeyLeftShift, 0);
    if (display) display->SetChild(nullptr);
    display = nullptr;
    map = nullptr;
    MissionMarkers() = _markers;
    ChatWorldTest::Release();
  }
  const char *Resources() const override { return _classes.c_str(); }
  virtual std::string Classes() const { return std::string(InsertMarkerResource) + MarkerClasses; }

  // A dialog of its own for a click on the map rectangle (0.1, 0.1, 0.8,
  // 0.8).
  static Ref<DisplayInsertMarker> Dialog(float x = 0.5f, float y = 0.5f) {
    return new DisplayInsertMarker(nullptr, x, y, 0.1f, 0.1f, 0.8f, 0.8f, true);
  }
  static const Control::Rect &At(const DisplayInsertMarker &dialog, int32_t idc) {
    return dynamic_cast<Control *>(dialog.GetCtrl(idc))->GetPosition();
  }
  static CStatic *Icon(const DisplayInsertMarker &dialog) {
    return dynamic_cast<CStatic *>(dialog.GetCtrl(DisplayInsertMarker::IDCIcon));
  }
  static void Press(DisplayInsertMarker &dialog, int32_t key, bool shift = false) {
    GInput().FeedKey(KeyLeftShift, shift ? 1.0f : 0.0f);
    EXPECT_TRUE(dialog.OnKeyDown(key));
    EXPECT_TRUE(dialog.OnKeyUp(key));
    GInput().FeedKey(KeyLeftShift, 0);
  }

  // The map display made in code with a main map over the whole screen,
  // centred on the middle of the 160 m world at a scale that shows all of
  // it; mission markers "M1" and "M2" stand already.
  void OpenMap() {
    display = new DisplayMap;
    map = new CStaticMapMain(DisplayMap::IDCMap);
    map->SetParent(display);
    map->SetPos(0, 0, 1, 1);
    map->SetScale(1.0f);
    map->CenterOn(Vector3P(80, 0, 80), false);
    display->SetMapControl(map);
    for (const char *name : {"M1", "M2"}) {
      MissionMarker marker;
      marker.name = name;
      MissionMarkers().Add(marker);
    }
  }
  // A double click on the map at the world position; the dialog it opened
  // (null for none).
  DisplayInsertMarker *DoubleClick(const Vector3P &position) {
    const Point2DFloat at = map->WorldToScreen(position);
    map->OnLButtonDblClick(at.x, at.y);
    return dynamic_cast<DisplayInsertMarker *>(display->GetChild());
  }
  // The text typed, then the button closes the dialog through the map
  // display's frame step.
  void Close(DisplayInsertMarker &dialog, int32_t button, const char *text = "") {
    GetEditContainer(dialog.GetCtrl(DisplayInsertMarker::IDCText))->SetText(RString(text));
    dialog.OnButtonClicked(button);
    display->SimulateHUD(nullptr);
    EXPECT_EQ(display->GetChild(), nullptr) << "the dialog is closed";
  }
  const MissionMarker &Last() const { return MissionMarkers()[MissionMarkers().Size() - 1]; }
  static std::string Str(const RString &s) { return s.Data() ? s.Data() : ""; }

  Ref<DisplayMap> display;
  Ref<CStaticMapMain> map;

private:
  std::string _classes;
  AutoArray<MissionMarker> _markers;
};

// ---- the dialog ----

TEST_F(UserMarkerTest, TheIconAndTheEditLineSitAtTheClickInsideTheMap) {
  struct Case {
    float x, y;
    float left, top;  // the pair's left edge, the top of the taller edit line
  } cases[] = {
      {0.5f, 0.5f, 0.475f, 0.47f},    // centred
      {0.85f, 0.5f, 0.65f, 0.47f},    // the edit line ends at the map's right edge (0.9)
      {0.05f, 0.12f, 0.1f, 0.1f},     // pushed right and down into the map
      {0.5f, 0.89f, 0.475f, 0.84f},   // pushed up to end at the map's bottom (0.9)
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Ref<DisplayInsertMarker> dialog = Dialog(c.x, c.y);
    const Control::Rect &icon = At(*dialog, DisplayInsertMarker::IDCIcon);
    const Control::Rect &edit = At(*dialog, DisplayInsertMarker::IDCText);
    EXPECT_NEAR(icon.x, c.left, 1e-6);
    EXPECT_NEAR(icon.y, c.top + 0.01f, 1e-6) << "the lower icon is centred on the line";
    EXPECT_NEAR(edit.x, c.left + 0.05f, 1e-6);
    EXPECT_NEAR(edit.y, c.top, 1e-6);
    EXPECT_FLOAT_EQ(icon.w, 0.05f);
    EXPECT_FLOAT_EQ(edit.w, 0.2f);
  }
}

TEST_F(UserMarkerTest, TypesWalkPastClassesNotPublicAndColoursPastScopeOne) {
  Ref<DisplayInsertMarker> dialog = Dialog();
  EXPECT_EQ(dialog->GetMarkerIndex(), 1) << "the first type is not offered: the icon moved on";
  EXPECT_EQ(dialog->GetColorIndex(), 0);
  struct Step {
    int32_t key;
    bool shift;
    int32_t type, color;
  } steps[] = {
      {KeyDown, false, 3, 0},  // past Editor (scope 1)
      {KeyDown, false, 1, 0},  // wraps past Hidden (scope 0)
      {KeyUp, false, 3, 0},    // backwards, wrapping
      {KeyDown, true, 3, 1},
      {KeyDown, true, 3, 3},   // past ColorEditor (scope 1); scope 0 is offered
      {KeyDown, true, 3, 0},   // wraps
      {KeyUp, true, 3, 3},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(s.key) + (s.shift ? " with shift" : ""));
    Press(*dialog, s.key, s.shift);
    EXPECT_EQ(dialog->GetMarkerIndex(), s.type);
    EXPECT_EQ(dialog->GetColorIndex(), s.color);
  }
  EXPECT_LT(dialog->GetExitCode(), 0) << "the keys do not close the dialog";
}

TEST_F(UserMarkerTest, TheIconShowsTheTypeInTheColourAndDefaultIsTheTypesOwn) {
  Ref<DisplayInsertMarker> dialog = Dialog();
  CStatic *icon = Icon(*dialog);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Str(icon->GetText()), "flag");
  EXPECT_EQ(icon->GetTextColor(), PackedColor(Red)) << "Default: Flag's own colour";
  Press(*dialog, KeyDown);
  EXPECT_EQ(Str(icon->GetText()), "dot");
  EXPECT_EQ(icon->GetTextColor(), PackedColor(0xFF00FF00u)) << "Default: Dot's own colour";
  Press(*dialog, KeyDown, true);
  EXPECT_EQ(icon->GetTextColor(), PackedColor(Blue));
  Press(*dialog, KeyDown, true);
  EXPECT_EQ(icon->GetTextColor(), PackedColor(White)) << "ColorPlain of scope 0";
}

TEST_F(UserMarkerTest, TheDialogCountsWhileItExistsAndKeepsTheTextOnlyOnOK) {
  const int32_t before = UserDialogCount;
  for (const int32_t button : {1, 2}) {
    SCOPED_TRACE(button);
    {
      Ref<DisplayInsertMarker> dialog = Dialog();
      EXPECT_EQ(UserDialogCount, before + 1);
      EXPECT_EQ(dialog->GetIDD(), 54);
      GetEditContainer(dialog->GetCtrl(DisplayInsertMarker::IDCText))->SetText(RString("LZ"));
      dialog->OnButtonClicked(button);
      EXPECT_EQ(dialog->GetExitCode(), button);
      EXPECT_TRUE(dialog->IsDone());
      EXPECT_EQ(Str(dialog->GetText()), button == 1 ? "LZ" : "");
    }
    EXPECT_EQ(UserDialogCount, before);
  }
}

TEST_F(UserMarkerTest, TheDialogNeverRunsTheWorldOrShowsTheSceneWhereItsOpenerDoesNot) {
  Display parent;
  parent.SetEnableDisplay(false);
  Ref<DisplayInsertMarker> held = new DisplayInsertMarker(&parent, 0.5f, 0.5f, 0, 0, 1, 1, false);
  EXPECT_FALSE(held->GetEnableSimulation());
  EXPECT_FALSE(held->GetEnableDisplay());
  Ref<DisplayInsertMarker> free = new DisplayInsertMarker(nullptr, 0.5f, 0.5f, 0, 0, 1, 1, true);
  EXPECT_TRUE(free->GetEnableSimulation());
  EXPECT_TRUE(free->GetEnableDisplay());
}

// Every type below scope 2: the walks and the icon leave the type alone;
// without colour classes the icon is not touched at all.
class UserMarkerNoPublicTypeTest : public UserMarkerTest {
protected:
  std::string Classes() const override {
    return std::string(InsertMarkerResource) +
           "class CfgMarkers { class A { scope = 1; icon = \"a\"; }; class B { scope = 0; icon = \"b\"; }; };\n"
           "class CfgMarkerColors { class Default { scope = 2; color[] = {0, 0, 0, 1}; }; };\n";
  }
};

TEST_F(UserMarkerNoPublicTypeTest, TheTypeStaysWhereItWas) {
  Ref<DisplayInsertMarker> dialog = Dialog();
  EXPECT_EQ(dialog->GetMarkerIndex(), 0);
  for (const int32_t key : {KeyDown, KeyUp, KeyUp}) {
    Press(*dialog, key);
    EXPECT_EQ(dialog->GetMarkerIndex(), 0) << key;
  }
}

// ---- the marker ----

TEST_F(UserMarkerTest, OKAddsTheMarkerAtTheClickWithTheChosenTypeAndColour) {
  OpenMap();
  const Vector3P clicked(40, 0, 120);
  DisplayInsertMarker *dialog = DoubleClick(clicked);
  ASSERT_NE(dialog, nullptr) << "the double click opens the dialog as the map display's child";
  EXPECT_EQ(dialog->GetMapArea().w, 1.0f);
  Press(*dialog, KeyDown);
  Press(*dialog, KeyDown, true);
  Close(*dialog, 1, "LZ");

  ASSERT_EQ(MissionMarkers().Size(), 3);
  const MissionMarker &marker = Last();
  EXPECT_EQ(Str(marker.name), "_USER_DEFINED #0/2");
  EXPECT_EQ(Str(marker.text), "LZ");
  EXPECT_NEAR(marker.position.X(), clicked.X(), 1e-3);
  EXPECT_NEAR(marker.position.Z(), clicked.Z(), 1e-3);
  EXPECT_EQ(marker.markerType, MissionMarker::Icon);
  EXPECT_EQ(Str(marker.type), "Dot");
  EXPECT_EQ(Str(marker.colorName), "ColorBlue");
  EXPECT_EQ(marker.color, PackedColor(Blue)) << "the colour class read";
  EXPECT_FLOAT_EQ(marker.size, 16.0f) << "the type class read";
  EXPECT_EQ(Str(marker.fillName), "Solid");
  EXPECT_FLOAT_EQ(marker.a, 1.0f);
  EXPECT_FLOAT_EQ(marker.b, 1.0f);

  // The default colour keeps the type's own.
  dialog = DoubleClick(clicked);
  ASSERT_NE(dialog, nullptr);
  Close(*dialog, 1, "second");
  EXPECT_EQ(Str(Last().name), "_USER_DEFINED #0/3") << "the next list index";
  EXPECT_EQ(Str(Last().type), "Flag");
  EXPECT_EQ(Last().color, PackedColor(Red));
}

TEST_F(UserMarkerTest, CancelAddsNothing) {
  OpenMap();
  DisplayInsertMarker *dialog = DoubleClick(Vector3P(40, 0, 40));
  ASSERT_NE(dialog, nullptr);
  Close(*dialog, 2, "LZ");
  EXPECT_EQ(MissionMarkers().Size(), 2);
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(UserMarkerTest, NamesCarryThePlayersIdAndStayUniqueAfterADeletion) {
  OpenMap();
  network.self = 5;
  for (int i = 0; i < 2; ++i) {
    DisplayInsertMarker *dialog = DoubleClick(Vector3P(40, 0, 40));
    ASSERT_NE(dialog, nullptr);
    Close(*dialog, 1);
  }
  EXPECT_EQ(Str(MissionMarkers()[2].name), "_USER_DEFINED #5/2");
  EXPECT_EQ(Str(MissionMarkers()[3].name), "_USER_DEFINED #5/3");
  // The first one goes: the next marker's index (3) is a name in use,
  // and peers delete markers by name.
  MissionMarkers().Delete(2);
  DisplayInsertMarker *dialog = DoubleClick(Vector3P(40, 0, 40));
  ASSERT_NE(dialog, nullptr);
  Close(*dialog, 1);
  ASSERT_EQ(MissionMarkers().Size(), 4);
  EXPECT_EQ(Str(MissionMarkers()[2].name), "_USER_DEFINED #5/3");
  EXPECT_EQ(Str(Last().name), "_USER_DEFINED #5/4");
}

TEST_F(UserMarkerTest, TheMarkerIsSentOnTheChannelWithTheTextAsItStands) {
  struct Case {
    const char *name;
    int32_t state;
    int32_t channel;
    bool player, remote;
    std::vector<std::string> calls;
  } cases[] = {
      {"no session", 0, CCGlobal, true, false, {}},
      {"global", 8, CCGlobal, false, false, {"marker 0 to 0"}},
      {"group without recipients", 8, CCGroup, true, false, {}},
      {"group without the player's unit", 8, CCGroup, false, false, {}},
      {"group", 10, CCGroup, true, true, {"marker 3 to 1"}},
  };
  OpenMap();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.SetRealPlayer(nullptr);
    if (c.player) Player();
    if (c.remote) Remote(Vector3P(110, 10, 100), 7);
    network.clientState = c.state;
    network.calls.clear();
    GChatChannel = c.channel;
    DisplayInsertMarker *dialog = DoubleClick(Vector3P(40, 0, 40));
    ASSERT_NE(dialog, nullptr);
    Close(*dialog, 1, "%s%n %d");
    EXPECT_EQ(network.calls, c.calls);
    EXPECT_EQ(Str(Last().text), "%s%n %d") << "the text is kept as typed";
  }
}

} // namespace usermarkertest

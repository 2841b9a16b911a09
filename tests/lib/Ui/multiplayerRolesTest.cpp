// The role list and the side buttons on a plain display: the drawing of
// role and header rows, presses in the text area and the AI column, the AI
// tooltips, and the side buttons' counts, frame and disabled look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "tests/lib/Ui/multiplayerRolesFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;
using Assignment = uitest::RolesNetwork::Assignment;

// The display the controls sit on: notes selections and double clicks.
class RolesDisplay : public ControlsContainer {
public:
  // Neither handler calls the base, so a selection or double click leaves just its line in log,
  // and the lines stand in the order of the calls.
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back("sel " + std::to_string(index)); }
  void OnLBDblClick(int32_t idc, int32_t index) override {
    log.push_back("dbl " + std::to_string(idc) + " " + std::to_string(index));
  }
  std::vector<std::string> log;
};

// A list 1.0 wide and 0.5 high at the origin, rows 0.05 high (ten fit).
const char *const RolesClass =
    "class Roles { idc = 109; type = 5; x = 0; y = 0; w = 1; h = 0.5; font = \"f\"; sizeEx = 0.03;"
    " rowHeight = 0.05; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1};"
    " colorBackground[] = {0, 0, 0, 0.5}; colorPlayer[] = {1, 0, 0, 1}; colorNobody[] = {0, 1, 0, 1};"
    " colorAI[] = {0, 0, 1, 1}; enabledAI = \"aion\"; disabledAI = \"aioff\"; tooltip = \"Roles\";"
    " autoScrollSpeed = -1; autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1; };"
    "class Side { idc = 104; type = 11; x = 0.1; y = 0.1; w = 0.2; h = 0.2; text = \"West\"; font = \"f\";"
    " sizeEx = 0.03; color[] = {1, 1, 1, 1}; colorActive[] = {1, 1, 0, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1};"
    " colorShade[] = {0, 0, 0, 1}; picture = \"westpic\"; sideDisabled = \"sidedis\"; pictureWidth = 0.5;"
    " pictureHeight = 0.5; textHeight = 0.25; };";

// A role without a person carries this player value whether or not the computer may fill it; the
// WithAI flag tells the two apart.
constexpr int32_t Nobody = PlayerRole::AIPlayer;
constexpr int32_t Locked = PlayerRole::PRFLocked, WithAI = PlayerRole::PRFEnabledAI;

// Rows and roles are numbered apart: row 4 of MakeList shows role 2. The display's log therefore
// speaks of rows, while network.assignments speaks of roles.
class MultiplayerRolesTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings("STR_PLAYER_NONE,Nobody\nSTR_PLAYER_AI,Computer\nSTR_TOOLTIP_ENABLE_AI,Enable AI\n"
            "STR_TOOLTIP_DISABLE_AI,Disable AI\n");
    Config(RolesClass);
    // The textures are registered under the names in enabledAI and disabledAI before a list is
    // built, and the pointers are kept to compare with what the list holds and draws.
    aiOn = NamedTexture("aion");
    aiOff = NamedTexture("aioff");
    network.AddIdentity(3, "Ann");
    network.AddRole(1, 3, Locked);    // role 0: Ann, locked, no AI
    network.AddRole(1, Nobody, 0);    // role 1: nobody, no AI
    network.AddRole(1, Nobody, WithAI); // role 2: nobody, AI
  }
  void TearDown() override {
    // The display is a member and outlives TearDown, so its controls have to be removed here to be
    // gone before the base class tears down.
    ClearDisplay();
    SessionDisplayTest::TearDown();
  }
  // Removes control 0 until the count reaches zero. Tests that build a control per case call it at
  // the end of the case; pointers from MakeList and MakeSide must not be used afterwards.
  void ClearDisplay() {
    while (display.ControlCount() > 0) display.RemoveControl(display.GetControl(0));
  }
  // Rows: header "A", roles 0 and 1, header "B", role 2, header "C".
  C2DMPRoles *MakeList(bool forbidden = false) {
    auto *list = new C2DMPRoles(&display, 109, *(Pars() >> "Roles"), forbidden);
    display.AddControl(list);
    // A value of -1 marks a header row; the other values are indices into network.roles, in the
    // order of the AddRole calls in SetUp.
    const std::pair<const char *, int32_t> rows[] = {{"A", -1}, {"r0", 0}, {"r1", 1},
                                                     {"B", -1}, {"r2", 2}, {"C", -1}};
    for (const auto &[text, value] : rows) list->SetValue(list->AddString(RString(text)), value);
    return list;
  }
  C2DMPSideButton *MakeSide(int32_t side) {
    auto *button = new C2DMPSideButton(&display, 104, *(Pars() >> "Side"), side);
    display.AddControl(button);
    return button;
  }
  // The side picture "westpic": the button asks the bank for the name the
  // picture search answers, here the name itself (no such file).
  Texture *SidePicture() {
    // The reference is to the bank's own entry, so the first call stores the new texture there and
    // a later call gets the same one back.
    Ref<Texture> &texture = engine.textBank.textures["westpic"];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  // The middle of row r, in the text area or in the AI column.
  static float RowY(float r) { return 0.05f * r + 0.025f; }
  // The AI column takes the right 0.13 of the list, from 0.87 to 1.0, so 0.95 lies inside it and
  // 0.4 well to its left.
  static constexpr float TextX = 0.4f, AIX = 0.95f;

  uitest::RolesNetwork network;
  RolesDisplay display;
  Texture *aiOn = nullptr, *aiOff = nullptr;
};

TEST_F(MultiplayerRolesTest, ConstructionReadsTheColoursAndPictures) {
  C2DMPRoles *list = MakeList(true);
  // The config gives red, green, blue, alpha and PackedColor holds alpha first: {1, 0, 0, 1}
  // becomes 0xFFFF0000.
  EXPECT_EQ(list->GetColorPlayer(), PackedColor(0xFFFF0000u));
  EXPECT_EQ(list->GetColorNobody(), PackedColor(0xFF00FF00u));
  EXPECT_EQ(list->GetColorAI(), PackedColor(0xFF0000FFu));
  // Just the alpha byte is compared: 0.5 of 255 is 127.5, which comes out as 0x80.
  EXPECT_EQ(list->GetColorBackground().Value() >> 24, 0x80u);
  EXPECT_EQ(list->GetPictureAIOn(), aiOn);
  EXPECT_EQ(list->GetPictureAIOff(), aiOff);
  EXPECT_TRUE(list->IsAIToggleForbidden());
  // Both pictures are registered before the button is made, so that it finds these textures under
  // its config names.
  Texture *picture = SidePicture();
  Texture *disabled = NamedTexture("sidedis");
  C2DMPSideButton *side = MakeSide(1);
  EXPECT_EQ(side->GetSidePicture(), picture);
  EXPECT_EQ(side->GetPictureDisabled(), disabled);
  EXPECT_EQ(side->GetColorDisabled(), PackedColor(0xFF808080u));
  EXPECT_FLOAT_EQ(side->GetPictureWidth(), 0.5f);
  EXPECT_FLOAT_EQ(side->GetTextHeight(), 0.25f);
  EXPECT_EQ(side->GetSide(), 1);
  EXPECT_FALSE(side->IsSelected());
}

// A texture that notes the usage hint it was given.
class HintedTexture : public cluttertest::PixelTexture {
public:
  HintedTexture() : PixelTexture(1, 1, {0u}) {}
  // A list and not a single value, so that a hint given twice would show as well as a wrong one.
  void SetUsageHint(int32_t hint) override { hints.push_back(hint); }
  std::vector<int32_t> hints;
};

TEST_F(MultiplayerRolesTest, SideButtonSettingsAndItsPictureByPictureName) {
  // DataSide replaces the picture and the shade colour and inherits the rest, such as
  // colorDisabled. Its path has a leading backslash and capitals, so the name has to be changed on
  // its way to the bank.
  Config(std::string(RolesClass) +
         "class DataSide : Side { picture = \"\\Data\\West.PAA\"; colorShade[] = {0, 0, 1, 1}; };");
  // The expected key comes from the same picture search, then lower case. The test thus fixes that
  // the button asks for the search's answer in lower case, whatever folder the search gives.
  RString expected = FindPicture(RString("\\Data\\West.PAA"));
  expected.Lower();
  auto *hinted = new HintedTexture();
  engine.textBank.textures[expected.Data()] = hinted;
  Texture *disabled = NamedTexture("sidedis");
  // The id 105 is passed in and differs from the inherited idc of 104; the last argument is the
  // button scale read back below.
  auto *button = new C2DMPSideButton(&display, 105, *(Pars() >> "DataSide"), 0, 0.75f);
  display.AddControl(button);
  EXPECT_EQ(button->GetState(), 0);
  EXPECT_FLOAT_EQ(button->GetButtonScale(), 0.75f);
  EXPECT_EQ(button->GetColorShade(), PackedColor(0xFF0000FFu));
  EXPECT_EQ(button->GetColorDisabled(), PackedColor(0xFF808080u));
  EXPECT_FLOAT_EQ(button->GetPictureHeight(), 0.5f);
  EXPECT_EQ(engine.textBank.loads[expected.Data()], 1) << expected.Data();
  EXPECT_EQ(button->GetSidePicture(), hinted);
  EXPECT_EQ(hinted->hints, std::vector<int32_t>{3});
  EXPECT_EQ(button->GetPictureDisabled(), disabled);
  // One of the two references is the button's own: the count has to fall to 1 when the display
  // lets the button go.
  EXPECT_EQ(disabled->RefCounter(), 2);
  display.RemoveControl(button);
  EXPECT_EQ(disabled->RefCounter(), 1) << "released with the button";
}

TEST_F(MultiplayerRolesTest, RoleRowsShowDescriptionOccupantAndAIColumn) {
  C2DMPRoles *list = MakeList();
  list->Draw(&viewport, 1);
  // Row 1 (role 0) starts at 0.05: the description at the top, 0.02 high,
  // clipped to the text area.
  const Call *description = viewport.TextOf("r0");
  ASSERT_NE(description, nullptr);
  // The text area is the row without the AI column, 1 - 0.13 = 0.87 wide, and the description's
  // size is 0.4 of the row height: 0.4 * 0.05 = 0.02.
  EXPECT_NEAR(description->from.y, 0.05f, 1e-6f);
  EXPECT_NEAR(description->size, 0.02f, 1e-6f);
  EXPECT_NEAR(description->clip.x, 0.0f, 1e-6f);
  EXPECT_NEAR(description->clip.w, 0.87f, 1e-6f);
  // The three ways to fill a role, each with its own colour: a person in colorPlayer, nobody in
  // colorNobody, and an empty role with the AI flag in colorAI. The tops are those of rows 1, 2
  // and 4, since row 3 is the header "B".
  struct Case {
    const char *text;
    float rowTop;
    PackedColor color;
  } occupants[] = {{"Ann", 0.05f, PackedColor(0xFFFF0000u)},
                   {"Nobody", 0.10f, PackedColor(0xFF00FF00u)},
                   {"Computer", 0.20f, PackedColor(0xFF0000FFu)}};
  for (const Case &c : occupants) {
    SCOPED_TRACE(c.text);
    const Call *occupant = viewport.TextOf(c.text);
    ASSERT_NE(occupant, nullptr);
    EXPECT_NEAR(occupant->from.y, c.rowTop + 0.02f, 1e-6f) << "from 0.4 of the row height";
    // Half of the 0.05 row height; with the start at 0.4 the occupant ends at 0.9 of the row.
    EXPECT_NEAR(occupant->size, 0.025f, 1e-6f);
    EXPECT_EQ(occupant->c0, c.color);
  }
  // The AI column: the right 0.13 of the 800-pixel rows over the full row.
  std::vector<const Call *> pictures;
  for (const Call *call : viewport.Of(uitest::RecordingViewport::Picture))
    if (call->texture == aiOn || call->texture == aiOff) pictures.push_back(call);
  // One picture for each of the three role rows and none for the headers, in row order: entry 0 is
  // row 1 and entry 2 is row 4.
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0]->texture, aiOff) << "role 0 has no AI";
  EXPECT_EQ(pictures[2]->texture, aiOn);
  // In pixels: 0.87 * 800 = 696 and 0.13 * 800 = 104. Row 1 starts one row down, and a row of 0.05
  // is 30 pixels high, so top and height are both 30.
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 696);
  EXPECT_FLOAT_EQ(pictures[0]->rect.w, 104);
  EXPECT_FLOAT_EQ(pictures[0]->rect.y, 30);
  EXPECT_FLOAT_EQ(pictures[0]->rect.h, 30);
  // A header row: its call sign at 0.4 of the row, across the row.
  const Call *header = viewport.TextOf("B");
  ASSERT_NE(header, nullptr);
  EXPECT_NEAR(header->from.y, 0.15f + 0.02f, 1e-6f);
  EXPECT_NEAR(header->size, 0.025f, 1e-6f);
  EXPECT_NEAR(header->clip.w, 1.0f, 1e-6f);
}

TEST_F(MultiplayerRolesTest, MissionWithoutAIOrWithGoneRolesDrawsLess) {
  network.header.disabledAI = true;
  C2DMPRoles *list = MakeList();
  // The network holds roles 0 to 2, so 7 is past the end and the row must be drawn without looking
  // the role up.
  list->SetValue(2, 7); // row "r1" names a role the session no longer holds
  list->Draw(&viewport, 1);
  for (const Call *call : viewport.Of(uitest::RecordingViewport::Picture))
    EXPECT_TRUE(call->texture != aiOn && call->texture != aiOff) << "no AI column under disabledAI";
  EXPECT_NE(viewport.TextOf("r1"), nullptr) << "the gone role's text stays";
  // Role 1 would have given this text. Role 2 is empty too, but its AI flag keeps it from being
  // shown as "Nobody" even with the mission's AI switched off.
  EXPECT_EQ(viewport.TextOf("Nobody"), nullptr) << "but not its occupant";
}

TEST_F(MultiplayerRolesTest, PressesInTheTextAreaSelectAndReportRoleRows) {
  // The list has six rows but room for ten, so rows 6 and 9.5 are inside its box with nothing
  // under them. Row 9.5 gives y = 0.475 + 0.025 = 0.5, the bottom edge itself.
  struct Case {
    float row;
    std::vector<std::string> log;
  } cases[] = {
      {2, {"sel 2", "dbl 109 2"}},
      {0, {"sel 1", "dbl 109 1"}},  // a header passes on to the next role row
      {3, {"sel 4", "dbl 109 4"}},
      {5, {"sel 5", "dbl 109 5"}},  // a header as the last row stays
      {6, {}},                      // below the last row
      {9.5f, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    C2DMPRoles *list = MakeList();
    display.log.clear();
    // One press and release reports both events, the selection first and then the double click,
    // which also carries the list's idc 109.
    list->OnLButtonDown(TextX, RowY(c.row));
    list->OnLButtonUp(TextX, RowY(c.row));
    EXPECT_EQ(display.log, c.log);
    EXPECT_TRUE(network.assignments.empty());
    ClearDisplay();
  }
}

TEST_F(MultiplayerRolesTest, PressesThatDoNothing) {
  struct Case {
    // The lambdas capture nothing, as they have to convert to plain function pointers; the list
    // and the network are therefore handed in. Row 7 is inside the box below the six rows, while
    // row 12 gives y = 0.625, outside the height of 0.5.
    const char *what;
    float x, row;
    void (*prepare)(C2DMPRoles &, uitest::RolesNetwork &);
  } cases[] = {
      {"read-only text area", TextX, 1, [](C2DMPRoles &l, uitest::RolesNetwork &) { l.SetReadOnly(true); }},
      {"read-only AI column", AIX, 1, [](C2DMPRoles &l, uitest::RolesNetwork &) { l.SetReadOnly(true); }},
      {"AI column under disabledAI", AIX, 1, [](C2DMPRoles &, uitest::RolesNetwork &n) { n.header.disabledAI = true; }},
      {"AI toggle forbidden", AIX, 1, [](C2DMPRoles &l, uitest::RolesNetwork &) { l.SetAIToggleForbidden(true); }},
      {"AI column of a header", AIX, 0, [](C2DMPRoles &, uitest::RolesNetwork &) {}},
      {"AI column below the rows", AIX, 7, [](C2DMPRoles &, uitest::RolesNetwork &) {}},
      {"AI column of a gone role", AIX, 2, [](C2DMPRoles &l, uitest::RolesNetwork &) { l.SetValue(2, 7); }},
      {"text area of a gone role", TextX, 2, [](C2DMPRoles &l, uitest::RolesNetwork &) { l.SetValue(2, 7); }},
      {"outside the list", TextX, 12, [](C2DMPRoles &, uitest::RolesNetwork &) {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The network is shared by the cases and one of them sets this flag, so it is put back before
    // the next.
    network.header.disabledAI = false;
    C2DMPRoles *list = MakeList();
    // Runs after MakeList because some cases change the value of a row, which has to exist first.
    c.prepare(*list, network);
    display.log.clear();
    list->OnLButtonDown(c.x, RowY(c.row));
    EXPECT_TRUE(display.log.empty());
    EXPECT_TRUE(network.assignments.empty());
    EXPECT_EQ(list->GetCurSel(), -1);
    ClearDisplay();
  }
}

TEST_F(MultiplayerRolesTest, TheAIColumnFlipsOnlyTheAIBit) {
  C2DMPRoles *list = MakeList();
  // Row 1 is role 0, held by player 3 with just the lock bit. The press asks for the same role and
  // player with the AI bit on.
  list->OnLButtonDown(AIX, RowY(1));
  ASSERT_EQ(network.assignments, (std::vector<Assignment>{{0, 3, WithAI}})) << "the lock bit is dropped";
  // The flags are now set by hand with the AI bit on beside two others. The press turns AI off and
  // sends 0, so the other bits are not carried along here either.
  network.roles[0]->flags = WithAI | Locked | 8;
  list->OnLButtonDown(AIX, RowY(1));
  // Row 4 is role 2, with AI and nobody in it: the flag goes to 0 and the player stays Nobody.
  list->OnLButtonDown(AIX, RowY(4));
  EXPECT_EQ(network.assignments, (std::vector<Assignment>{{0, 3, WithAI}, {0, 3, 0}, {2, Nobody, 0}}));
  EXPECT_TRUE(display.log.empty()) << "the AI column selects nothing";
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(MultiplayerRolesTest, PressesOnTheScrollBarOnlyScroll) {
  C2DMPRoles *list = MakeList();
  // Eight more rows make fourteen against the ten that fit, which brings up the scroll bar.
  for (int i = 0; i < 8; ++i) list->SetValue(list->AddString(RString("more")), -1);
  list->Draw(&viewport, 1);
  ASSERT_TRUE(list->GetScrollBar().IsShown());
  // A point 0.005 from the right and the lower edge, which is on the bar's lower arrow.
  list->OnLButtonDown(0.995f, 0.495f);
  list->OnLButtonUp(0.995f, 0.495f);
  EXPECT_TRUE(display.log.empty());
  EXPECT_TRUE(network.assignments.empty());
  EXPECT_GT(list->GetTopRow(), 0) << "the lower arrow scrolled";
  // A read-only list scrolls as well, and chooses nothing.
  list->SetReadOnly(true);
  const float top = list->GetTopRow();
  list->OnLButtonDown(0.995f, 0.495f);
  list->OnLButtonUp(0.995f, 0.495f);
  EXPECT_GT(list->GetTopRow(), top);
  EXPECT_TRUE(display.log.empty());
  list->SetReadOnly(false);
  // With the bar shown the AI column ends at the bar.
  list->SetTopRow(0);
  // 0.97 is still left of the bar, so the press counts as one in the AI column. The top row was
  // set back to 0 because RowY reckons from an unscrolled list.
  list->OnLButtonDown(0.97f, RowY(1));
  EXPECT_EQ(network.assignments.size(), 1u);
}

TEST_F(MultiplayerRolesTest, TooltipsOfTheAIColumn) {
  C2DMPRoles *list = MakeList();
  // The tooltip names what a press would do, so role 2, which has AI, offers "Disable AI". One
  // list serves all cases, and "Roles" after an AI text shows that the config's own tooltip comes
  // back.
  struct Case {
    float x, row;
    bool disabledAI;
    const char *tooltip;
  } cases[] = {{AIX, 4, false, "Disable AI"},  {AIX, 1, false, "Enable AI"}, {TextX, 1, false, "Roles"},
               {AIX, 2, true, "Roles"},        {AIX, 2, false, "Enable AI"}, {AIX, 0, false, "Roles"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    network.header.disabledAI = c.disabledAI;
    list->DrawTooltip(c.x, RowY(c.row));
    EXPECT_EQ(std::string(list->GetTooltip().Data()), c.tooltip);
  }
  list->SetReadOnly(true);
  // Row 4 gave "Disable AI" while the list could be changed.
  list->DrawTooltip(AIX, RowY(4));
  EXPECT_EQ(std::string(list->GetTooltip().Data()), "Roles") << "a read-only list keeps its tooltip";
}

TEST_F(MultiplayerRolesTest, SideButtonsCountTheirSidesRoles) {
  struct Case {
    const char *what;
    int32_t side;
    // The sign is shorthand of this table: -1 stands for side 1 with the AI flag. The count reads
    // players / usable roles, and an empty role without AI is in neither number. In the first case
    // side 0 is left out, so two players and one AI role give 2/3.
    std::vector<std::pair<int32_t, int32_t>> roles; // side, player (flags: AI for player 1 when negative side)
    const char *count;
  } cases[] = {
      {"two players and an empty AI role", 1, {{1, 3}, {1, 4}, {-1, Nobody}, {0, 5}}, "2/3"},
      {"only empty roles without AI", 1, {{1, Nobody}, {1, Nobody}}, nullptr},
      {"civilians count side 9", 3, {{9, 3}, {3, Nobody}, {-9, Nobody}}, "1/2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    network.roles.clear();
    for (const auto &[side, player] : c.roles)
      network.AddRole(side < 0 ? -side : side, player, side < 0 ? WithAI : 0);
    // The viewport is shared by the cases, and a count left from the previous one would be found
    // again.
    viewport.calls.clear();
    MakeSide(c.side)->Draw(&viewport, 1);
    bool found = false;
    for (const Call *text : viewport.Of(uitest::RecordingViewport::Text)) {
      // The button draws its own label and the count; whatever is not the label has to be the
      // count.
      if (text->text == "West") continue;
      ASSERT_NE(c.count, nullptr) << "unexpected " << text->text;
      EXPECT_EQ(text->text, c.count);
      EXPECT_NEAR(text->from.y, 0.1f, 1e-6f) << "at the top";
      // textHeight 0.25 of the button's height 0.2.
      EXPECT_NEAR(text->size, 0.05f, 1e-6f);
      found = true;
    }
    // The loop checks the texts it meets; this line catches a count that was not drawn at all.
    EXPECT_EQ(found, c.count != nullptr);
    ClearDisplay();
  }
}

TEST_F(MultiplayerRolesTest, SideButtonsFrameColoursAndDisabledLook) {
  Texture *picture = SidePicture();
  Texture *disabled = NamedTexture("sidedis");
  C2DMPSideButton *button = MakeSide(1);
  button->SetSelected(true);
  button->Draw(&viewport, 0.5f);
  const std::vector<const Call *> lines = viewport.Of(uitest::RecordingViewport::Line);
  ASSERT_EQ(lines.size(), 4u) << "a frame of four lines";
  // The frame is in the button's white color with its alpha scaled by the 0.5 given to Draw.
  for (const Call *line : lines) EXPECT_EQ(line->c0, PackedColor(0xFFFFFFFFu).ModAlpha(0.5f));
  const Call *name = viewport.TextOf("West");
  ASSERT_NE(name, nullptr);
  // The button ends at 0.1 + 0.2 = 0.3 and the text is 0.05 high, so it starts at 0.25. Across, a
  // text 0.04 wide leaves 0.16, half of it on the left: x = 0.18.
  EXPECT_NEAR(name->from.y, 0.1f + 0.2f - 0.05f, 1e-6f) << "at the bottom";
  EXPECT_NEAR(name->from.x, 0.1f + (0.2f - 0.04f) * 0.5f, 1e-6f) << "centred";
  const std::vector<const Call *> pictures = viewport.Of(uitest::RecordingViewport::Picture);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->texture, picture);
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 120) << "0.1 of 0.2 centred: 0.15 of 800";
  EXPECT_FLOAT_EQ(pictures[0]->rect.w, 80);
  EXPECT_FLOAT_EQ(pictures[0]->rect.h, 60);

  // Emptied so that the second look is judged by its own calls; the calls found above are not used
  // again.
  viewport.calls.clear();
  button->SetSelected(false);
  button->EnableCtrl(false);
  button->Draw(&viewport, 0.5f);
  EXPECT_TRUE(viewport.Of(uitest::RecordingViewport::Line).empty());
  ASSERT_NE(viewport.TextOf("West"), nullptr);
  EXPECT_EQ(viewport.TextOf("West")->c0, PackedColor(0xFF808080u).ModAlpha(0.5f));
  const std::vector<const Call *> shown = viewport.Of(uitest::RecordingViewport::Picture);
  // The side picture is still drawn first, and the disabled picture follows with the same left
  // edge and width, so it covers it.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]->texture, disabled) << "over the picture";
  EXPECT_FLOAT_EQ(shown[1]->rect.x, shown[0]->rect.x);
  EXPECT_FLOAT_EQ(shown[1]->rect.w, shown[0]->rect.w);
}

} // namespace

// The head-up display's markers on the recording engine at 800 x 600 with a
// camera at the origin looking along +z (projection 1 and 1.3333334): the
// screen positions, the edge arrow, the centre fade, the tactical copy, the
// shadow, the text placement, and the group's markers over a group of a
// leader L (the player, number 1) and units A-D (2-5).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiMission.hpp"
#include "tests/lib/Ui/hudMarkersFixture.hpp"

namespace {

using InGameUIMarkersTest = hudtest::HUDMarkersTest;
using hudtest::FullHeight;
using hudtest::FullWidth;

// ---- one marker ------------------------------------------------------------------------

TEST_F(InGameUIMarkersTest, ScreenPositionsAreTheProjectionAndZeroBehindTheCamera) {
  // A sideways offset of 2 at depth 10 is 0.2 of the half screen, so x = (1 + 0.2) / 2 = 0.6.
  // Upwards, 3 at depth 10 is 0.3 · 1.3333334 = 0.4 and y = (1 - 0.4) / 2 = 0.3, because screen y
  // grows downwards. A point behind the camera gives (0, 0), which alone cannot be told from a
  // point that projects onto the top left corner.
  struct Case {
    Vector3P position;
    float x, y;
  } cases[] = {{{0, 0, 10}, 0.5f, 0.5f}, {{2, 0, 10}, 0.6f, 0.5f}, {{0, 3, 10}, 0.5f, 0.3f}, {{0, 0, -10}, 0, 0}};
  for (const Case &c : cases) {
    const Point2DFloat at = InGameUI::GetMarkerScreenPosition(camera, c.position, -1);
    EXPECT_NEAR(at.x, c.x, 1e-6) << c.position.X() << " " << c.position.Z();
    EXPECT_NEAR(at.y, c.y, 1e-6) << c.position.Y() << " " << c.position.Z();
  }
}

TEST_F(InGameUIMarkersTest, OffScreenMarkersBecomeAnEdgeArrowPointingToTheirSide) {
  // Compared by pointer below: off the screen this picture has to take the place of the marker's
  // own "mission" texture.
  Texture *arrow = PreloadedTextures::Get(20);
  const float aw = 0.6f * FullWidth * 800, ah = 0.6f * FullHeight * 600;
  enum Side { Left, Right, Top, Bottom };
  // The first points in front lie three or four half screens from the centre. The points behind
  // keep their own side, right for x = 5 and bottom for y = -5; the one straight behind has no
  // side to prefer and goes to the bottom.
  struct Case {
    const char *what;
    Vector3P position;
    Side side;
  } cases[] = {
      {"straight behind", {0, 0, -10}, Bottom}, {"far left", {-30, 0, 10}, Left},
      {"far right", {30, 0, 10}, Right},        {"high above", {0, 30, 10}, Top},
      {"behind, right", {5, 0, -10}, Right},    {"behind, low", {0, -5, -10}, Bottom},
  };
  for (const Case &c : cases) {
    Clear();
    MarkerInfo info = Info(c.position);
    info.texture = Named("mission");
    info.offScreen = true;
    ui.DrawMarker(info);
    ASSERT_EQ(engine.rects.size(), 1u) << c.what;
    const auto &r = engine.rects[0];
    EXPECT_EQ(r.pars.mip.texture, arrow) << c.what;
    EXPECT_NEAR(r.rect.w, aw, 1e-3) << c.what << ": at the activeMinimum size";
    EXPECT_NEAR(r.rect.h, ah, 1e-3) << c.what;
    // The arrow's picture points along +v: the v change across the
    // rectangle towards the side must be positive.
    const auto &p = r.pars;
    // Two things are checked for a side: the rectangle touches that border of the screen, and v
    // grows towards it. Only the sign counts, so the arrow may be tilted as long as it does not
    // turn away from its side.
    switch (c.side) {
    case Left:
      EXPECT_NEAR(r.rect.x, 0, 1e-3) << c.what;
      EXPECT_GT(p.vTL - p.vTR, 0) << c.what;
      break;
    case Right:
      EXPECT_NEAR(r.rect.x + r.rect.w, 800, 1e-3) << c.what;
      EXPECT_GT(p.vTR - p.vTL, 0) << c.what;
      break;
    case Top:
      EXPECT_NEAR(r.rect.y, 0, 1e-3) << c.what;
      EXPECT_GT(p.vTL - p.vBL, 0) << c.what;
      break;
    case Bottom:
      EXPECT_NEAR(r.rect.y + r.rect.h, 600, 1e-3) << c.what;
      EXPECT_GT(p.vBL - p.vTL, 0) << c.what;
      break;
    }
  }

  const float nan = std::nanf("");
  // A point behind needs the off-screen flag, and the camera's own position has no direction to
  // point in. Not-a-number fails every ordered comparison, so a test for being outside the screen
  // does not catch it by itself.
  struct Nothing {
    const char *what;
    Vector3P position;
    bool offScreen;
  } nothing[] = {{"without the flag", {0, 0, -10}, false},
                 {"at the camera itself", {0, 0, 0}, true},
                 {"not a number", {nan, 0, 10}, true}};
  for (const Nothing &c : nothing) {
    Clear();
    MarkerInfo info = Info(c.position);
    info.offScreen = c.offScreen;
    ui.DrawMarker(info);
    EXPECT_TRUE(engine.rects.empty()) << c.what;
  }
}

TEST_F(InGameUIMarkersTest, TheCentreFadeRunsFromMissionFadeToOne) {
  // The alpha follows the distance from the centre in half screens, times 255: 0.8 gives 204. The
  // last point is 0.9 away on both axes (0.675 · 1.3333334 = 0.9), together 1.27, and stops at
  // 255; one axis alone would give only 229. In the centre a lower bound holds, about 0.3 · 255.
  struct Case {
    Vector3P position;
    unsigned alpha;
  } cases[] = {{{0, 0, 10}, 76}, {{8, 0, 10}, 204}, {{-9, -6.75f, 10}, 255}};
  for (const Case &c : cases) {
    Clear();
    MarkerInfo info = Info(c.position);
    info.color = PackedColor(0xFFFFFFFF);
    info.fadeCentre = true;
    ui.DrawMarker(info);
    ASSERT_EQ(engine.rects.size(), 1u);
    EXPECT_NEAR(double(Alpha(&engine.rects[0])), double(c.alpha), 1.0) << c.position.X();
  }
}

TEST_F(InGameUIMarkersTest, TheTacticalCopyCoversElevationsUpToFortyFiveDegrees) {
  // The tactical strip in pixels, 640 by 60 from (80, 30). A copy is recognised by being clipped
  // to exactly this rectangle, so the ordinary marker does not count.
  const Rect2D strip(0.1f * 800, 0.05f * 600, 0.8f * 800, 0.1f * 600);
  for (float degrees : {40.0f, 50.0f}) {
    Clear();
    // At depth 10 a height of 10 · tan(angle) gives just that elevation. Both points project above
    // the top edge, at 1.12 and 1.59 half screens, so the copy has to depend on the elevation and
    // not on the marker being in view.
    MarkerInfo info = Info(Vector3P(0, 10 * std::tan(degrees * 3.14159265f / 180), 10));
    info.tactical = true;
    ui.DrawMarker(info);
    int copies = 0;
    for (const auto &r : engine.rects)
      copies += r.clip.x == strip.x && r.clip.y == strip.y && r.clip.w == strip.w && r.clip.h == strip.h;
    EXPECT_EQ(copies, degrees < 45 ? 1 : 0) << degrees;
  }
}

TEST_F(InGameUIMarkersTest, TheShadowGoesFirstOnePixelRightAndDown) {
  MarkerInfo info = Info(Vector3P(0, 0, 10));
  info.color = PackedColor(0x80FFFFFF);
  info.shadow = true;
  ui.DrawMarker(info);
  ASSERT_EQ(engine.rects.size(), 2u);
  // The order matters: the mark drawn second covers its shadow. The shadow is black but takes over
  // the marker's alpha 0x80, so both are equally transparent.
  const auto &shadow = engine.rects[0], &mark = engine.rects[1];
  EXPECT_EQ(shadow.pars.colorTL.Value(), 0x80000000u);
  EXPECT_EQ(mark.pars.colorTL.Value(), 0x80FFFFFFu);
  EXPECT_FLOAT_EQ(shadow.rect.x, mark.rect.x + 1);
  EXPECT_FLOAT_EQ(shadow.rect.y, mark.rect.y + 1);
  EXPECT_NEAR(mark.rect.x + mark.rect.w / 2, 400, 1e-3);
}

TEST_F(InGameUIMarkersTest, TextLinesSitByTheirOffsetsAndBesideAMarkerAtTheRightEdge) {
  MarkerInfo info = Info(Vector3P(0, 0, 10));
  info.texts.Add(RString("a"), 1.0f);
  info.texts.Add(RString("bb"), 1.7f);
  info.texts.Add(RString("ccc"), -0.7f);
  ui.DrawMarker(info);
  // Top edge of a full-size marker centred on the screen. A text offset counts marker heights from
  // here: 1 starts right below the marker, -0.7 reaches above it, whatever lines were added
  // before.
  const float sy = 0.5f * (1 - FullHeight);
  for (const auto &[text, offset] : std::vector<std::pair<std::string, float>>{{"a", 1.0f}, {"bb", 1.7f}, {"ccc", -0.7f}}) {
    const auto *call = TextOf(text);
    ASSERT_NE(call, nullptr) << text;
    EXPECT_NEAR(call->y, sy + offset * FullHeight, 1e-6) << text;
    // The texts measure 0.01 per character, so centring moves them left by 0.005 per character:
    // "bb" starts at 0.49.
    EXPECT_NEAR(call->x, 0.5f - 0.005f * float(text.size()), 1e-6) << text << ": centred";
  }

  Clear();
  info = Info(Vector3P(30, 0, 10));
  info.offScreen = true;
  info.texts.Add(RString("abc"), 1.0f);
  ui.DrawMarker(info);
  const auto *call = TextOf("abc");
  ASSERT_NE(call, nullptr);
  // Left edge of the arrow, which is 0.6 of the full width and touches the right border. A centred
  // text could leave the screen here, so it ends 0.0003 left of the arrow; its three characters
  // take the 0.03.
  const float sx = 1 - 0.6f * FullWidth;
  EXPECT_NEAR(call->x, sx - 0.03f - 0.0003f, 1e-6);
}

TEST_F(InGameUIMarkersTest, TimedFadesRunFromStartToEnd) {
  struct Case {
    float t, fade;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0.5f}, {4, 0}, {9, 0}};
  // The fade is 1 up to the start 2, falls evenly to 0 at the end 4 and stays there: at 3 it is (4
  // - 3) / (4 - 2) = 0.5, and at 9 it must not turn negative.
  for (const Case &c : cases) EXPECT_FLOAT_EQ(MarkerTimedFade(c.t, 2, 4), c.fade) << c.t;
}

TEST_F(InGameUIMarkersTest, NameKeysStayInsideTheirRuns) {
  EXPECT_STREQ(CommandNameKey(0), "STR_NOCOMMAND");
  EXPECT_STREQ(CommandNameKey(4), "STR_MOVE");
  EXPECT_STREQ(CommandNameKey(20), "STR_ACTION_FIRST_AID");
  // Just outside the run 0 to 20 the result is null and not a neighbouring entry, so a caller has
  // to check it before using the key.
  EXPECT_EQ(CommandNameKey(21), nullptr);
  EXPECT_EQ(CommandNameKey(-1), nullptr);
  EXPECT_STREQ(WaypointTypeNameKey(1), "STR_AC_MOVE");
  EXPECT_STREQ(WaypointTypeNameKey(21), "STR_AC_OR");
  // Waypoint types start at 1, so 0 has no name here although command 0 has one.
  for (int type : {0, 22, 99, -5}) EXPECT_EQ(WaypointTypeNameKey(type), nullptr) << type;
}

// ---- the group's markers ---------------------------------------------------------------

TEST_F(InGameUIMarkersTest, ThePermanentLeaderMarkerKeepsItsAlphaWhileItsTextFades) {
  group->SetLeader(A);
  A->GetPerson()->Move(Vector3P(0, 0, 20));
  // At 1 s the fade is whole: the marker at 0.8, the text shown.
  Glob().time = 1000;
  // The second argument asks for permanence. The last call below passes false at the same time of
  // 5 s, and the marker is gone.
  ui.DrawWorldMarkers(&camera, true, false);
  // The simple marker and its shadow.
  ASSERT_EQ(RectsOf("leader").size(), 2u);
  // Index 1 is the mark, since its shadow is drawn before it; 0.8 · 255 = 204.
  EXPECT_EQ(Alpha(RectsOf("leader")[1]), 204u);
  EXPECT_EQ(RGB(RectsOf("leader")[1]), 0x00FF00u) << "the select colour";
  EXPECT_NE(TextOf("20 m"), nullptr);
  // After the fade time the marker stays, its text is gone.
  Clear();
  Glob().time = 5000;
  ui.DrawWorldMarkers(&camera, true, false);
  ASSERT_EQ(RectsOf("leader").size(), 2u);
  EXPECT_EQ(Alpha(RectsOf("leader")[1]), 204u);
  ASSERT_EQ(RectsOf("select").size(), 1u);
  EXPECT_EQ(Alpha(RectsOf("select")[0]), 204u);
  EXPECT_EQ(TextOf("20 m"), nullptr);
  // Without permanence it fades out.
  Clear();
  Option(DTHUD, true);
  ui.DrawWorldMarkers(&camera, false, false);
  EXPECT_TRUE(RectsOf("leader").empty());
}

TEST_F(InGameUIMarkersTest, TheHealerMarkerFadesOverTwiceTheCommandFade) {
  Option(DTHUD, true);
  // A gets a subgroup of his own, so that the heal command reaches him and not the main subgroup.
  Ref<AISubgroup> healing = new AISubgroup();
  group->AddSubgroup(healing);
  healing->AddUnit(A);
  Command command;
  command._message = Command::HealSoldier;
  healing->ReceiveCommand(command);
  static_cast<AIUnit *>(L)->SetHealer(A);
  A->GetPerson()->Move(Vector3P(0, 0, 30));
  // At 8 s half the fade is left, 127.5 rounded down to 127. At 16 s it is 0 and nothing is drawn,
  // not even a mark with alpha 0.
  struct Case {
    int32_t time;
    int alpha; // -1: not drawn
  } cases[] = {{8000, 127}, {16000, -1}};
  for (const Case &c : cases) {
    Clear();
    Glob().time = c.time;
    ui.DrawWorldMarkers(&camera, false, false);
    const auto marks = RectsOf("unconscious");
    if (c.alpha < 0) {
      EXPECT_TRUE(marks.empty()) << c.time;
      continue;
    }
    ASSERT_EQ(marks.size(), 2u) << c.time << ": the mark and its shadow";
    EXPECT_EQ(RGB(marks[1]), 0x4164DCu);
    EXPECT_EQ(Alpha(marks[1]), unsigned(c.alpha)) << c.time;
  }
  // While there is no healer the stamp moves along with the clock, so the next healer starts with
  // a whole fade and not with one that has already run out.
  static_cast<AIUnit *>(L)->SetHealer(nullptr);
  Glob().time = 20000;
  ui.DrawWorldMarkers(&camera, false, false);
  EXPECT_EQ(ui.GetHealerMarkerTime(), 20000) << "no healer restarts the stamp";
}

TEST_F(InGameUIMarkersTest, AddressedUnitsShowTheirNumbersAndFromFiftyMetresTheirDistance) {
  // One unit on each side of the limit: 49 m shows no distance, exactly 50 m does.
  A->GetPerson()->Move(Vector3P(0, 0, 49));
  C->GetPerson()->Move(Vector3P(0, 0, 50));
  B->GetPerson()->Move(Vector3P(5, 0, 80));
  D->GetPerson()->Move(Vector3P(5, 0, 80));
  // B and D share one vehicle, whose marker joins their numbers 3 and 5 into "3,5".
  Ride(Vector3P(5, 0, 80), {B, D});
  for (AIBrain *unit : {static_cast<AIBrain *>(A), static_cast<AIBrain *>(B), static_cast<AIBrain *>(C),
                        static_cast<AIBrain *>(D)})
    ui.SelectUnit(unit);
  Glob().time = 1000;
  ui.DrawWorldMarkers(&camera, true, false);
  const std::vector<std::string> texts = Texts();
  // Whole texts are compared, so "3,5" does not count as "3".
  auto has = [&texts](const char *text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_TRUE(has("2"));
  EXPECT_FALSE(has("49 m")) << "49 m away: only the number";
  EXPECT_TRUE(has("4"));
  EXPECT_TRUE(has("50 m"));
  EXPECT_TRUE(has("3,5")) << "one marker for the car";
  EXPECT_FALSE(has("3"));
  EXPECT_FALSE(has("5"));
}

TEST_F(InGameUIMarkersTest, UnconsciousUnitsFadeWithDistanceAndBlink) {
  // 100 m gives 0.8 · 255 = 204, and 300 m half of that.
  struct Case {
    float distance;
    unsigned alpha;
  } cases[] = {{100, 204}, {300, 102}};
  for (const Case &c : cases) {
    Clear();
    C->GetPerson()->Move(Vector3P(0, 0, c.distance));
    C->SetLifeState(LifeUnconscious);
    // Blink phase 0.25 gives the first colour.
    Glob().time = 250;
    ui.DrawWorldMarkers(&camera, true, false);
    const auto marks = RectsOf("unconscious");
    ASSERT_EQ(marks.size(), 1u) << c.distance;
    // The alpha byte is rounded down.
    EXPECT_NEAR(double(Alpha(marks[0])), double(c.alpha), 1.0) << c.distance;
    EXPECT_EQ(RGB(marks[0]), 0xFF0000u) << "colorWounded";
  }
  Clear();
  // C is still unconscious at 300 m from the last case; only the blink phase moves on, to 0.75 of
  // the one-second period.
  Glob().time = 750;
  ui.DrawWorldMarkers(&camera, true, false);
  ASSERT_EQ(RectsOf("unconscious").size(), 1u);
  EXPECT_EQ(RGB(RectsOf("unconscious")[0]), 0x000000u) << "colorWoundedFade";
  C->SetLifeState(LifeAlive);
}

TEST_F(InGameUIMarkersTest, TheJoinMarkerBlinksBetweenTheMissionColours) {
  // The player has to be a plain member of a subgroup led by somebody else: D leads the group and
  // A the subgroup, so A is the one to join.
  group->SetLeader(D);
  Ref<AISubgroup> away = new AISubgroup();
  group->AddSubgroup(away);
  away->AddUnit(A);
  away->AddUnit(L);
  away->SelectLeader(A);
  A->GetPerson()->Move(Vector3P(0, 0, 40));
  struct Case {
    int32_t time;
    unsigned rgb;
  } cases[] = {{250, 0xFF0000u}, {750, 0x0000FFu}};
  for (const Case &c : cases) {
    Clear();
    Glob().time = c.time;
    Option(DTHUD, true);
    ui.DrawWorldMarkers(&camera, false, false);
    const auto marks = RectsOf("mission");
    ASSERT_FALSE(marks.empty()) << c.time;
    // The last rectangle is the mark itself, as a shadow would come before it.
    EXPECT_EQ(RGB(marks.back()), c.rgb) << c.time;
    EXPECT_NE(TextOf("Join"), nullptr);
  }
}

TEST_F(InGameUIMarkersTest, CommandMarkersFollowTheirTable) {
  A->GetPerson()->Move(Vector3P(3, 0, 30));
  // A null marker stands for a type that draws nothing. The type one past AttackAndFire checks
  // that the table is not read beyond its end.
  struct Case {
    const char *what;
    int type;
    const char *marker, *icon;
    unsigned rgb;
  } cases[] = {
      {"move", Command::Move, "mission", "iconmove", 0x0000FFu},
      {"get out", Command::GetOut, "board", "iconboardout", 0xFFFF00u},
      {"hide", Command::Hide, nullptr, nullptr, 0},
      {"a type past the table", Command::AttackAndFire + 1, nullptr, nullptr, 0},
  };
  for (const Case &c : cases) {
    Clear();
    Command command;
    command._message = c.type;
    command._destination = Vector3P(0, 0, 100);
    ui.DrawCommandMarker(command, A, &camera, 1, 1, 1, false);
    if (!c.marker) {
      EXPECT_TRUE(engine.rects.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(RectsOf(c.marker).size(), 1u) << c.what;
    ASSERT_EQ(RectsOf(c.icon).size(), 1u) << c.what;
    EXPECT_EQ(RGB(RectsOf(c.marker)[0]), c.rgb) << c.what;
  }
  // Get out sits at the brain's own marker position (3, 0, 30): a tenth of
  // the half screen right of the centre.
  Clear();
  Command out;
  // No destination is set on this command, so the place can come from the brain alone.
  out._message = Command::GetOut;
  ui.DrawCommandMarker(out, A, &camera, 1, 1, 1, false);
  ASSERT_EQ(RectsOf("board").size(), 1u);
  EXPECT_NEAR(RectsOf("board")[0]->rect.x + RectsOf("board")[0]->rect.w / 2, 440, 1e-2);

  // A join without a leader to join draws nothing.
  Clear();
  Command join;
  join._message = Command::Join;
  Ref<AISubgroup> empty = new AISubgroup();
  join._joinToSubgroup = empty.GetRef();
  ui.DrawCommandMarker(join, L, &camera, 1, 1, 1, false);
  EXPECT_TRUE(engine.rects.empty());
}

TEST_F(InGameUIMarkersTest, ANewCommandIdRestartsTheCommandStamp) {
  Command command;
  command._message = Command::Move;
  command._id = 7;
  command._destination = Vector3P(0, 0, 50);
  group->GetMainSubgroup()->ReceiveCommand(command);
  // The stamp is the time of the first draw that sees id 7, not the time the command was received.
  // Drawing again with the same id must not restart it, or the marker's fade would begin anew in
  // every frame.
  Glob().time = 5000;
  ui.DrawWorldMarkers(&camera, true, false);
  EXPECT_EQ(ui.GetLastCommandId(), 7);
  EXPECT_EQ(ui.GetCommandMarkerTime(), 5000);
  Glob().time = 6000;
  ui.DrawWorldMarkers(&camera, true, false);
  EXPECT_EQ(ui.GetCommandMarkerTime(), 5000) << "the same command keeps its stamp";
}

// A mission machine with every waypoint state, its variable 0 the current
// waypoint.
class WaypointStateMachine : public FSMCoded {
public:
  // The table is static, so the pointer handed to the base stays valid for machines made later.
  // Its size ArcStateCount makes each state number below that a valid index, and the null fields
  // leave a state nothing to run.
  static const StateInfo *States() {
    static std::vector<StateInfo> states(ArcStateCount, StateInfo{"S", nullptr, nullptr});
    return states.data();
  }
  WaypointStateMachine() : FSMCoded(States(), ArcStateCount, nullptr, 0) {}
  static std::unique_ptr<FSM> Make(Mission &) { return std::make_unique<WaypointStateMachine>(); }
};

TEST_F(InGameUIMarkersTest, TheWaypointMarkerNamesItsWaypoint) {
  // The creator is global. It has to be in place before SetMission, which gets its machine through
  // it, and the previous one is put back at the end for the tests that follow.
  const MissionFSMCreator previous = SetMissionFSMCreator(WaypointStateMachine::Make);
  group->SetMission(Mission(Mission::Arcade));
  FSM *machine = group->GetCurrentMission();
  ASSERT_NE(machine, nullptr);
  group->Waypoints().Resize(1);
  // The distance counts the height as well: the root of 20² + 30² is 36.06, shown as "36 m", where
  // the ground distance would be 30. The point still projects into the view, 0.67 · 1.33 = 0.89
  // below the centre.
  group->Waypoints()[0].position = Vector3P(0, -20, 30);
  group->Waypoints()[0].type = WaypointInfo::TypeMove;
  AIGroupContext context = group->MissionContext();
  // The cases show what wins the name line: the waiting state over the description, and the
  // description over the type's name. A type without a name drops that line and keeps the marker,
  // the icon and the distance.
  struct Case {
    const char *what;
    int type;
    const char *description;
    int state;
    const char *name; // null: no name line
  } cases[] = {
      {"type name", WaypointInfo::TypeMove, "", ArcMoveMove, "Go there"},
      {"description", WaypointInfo::TypeMove, "Hill", ArcMoveMove, "Hill"},
      {"waiting", WaypointInfo::TypeMove, "Hill", ArcSync, "Waiting"},
      {"type from a mission file outside the table", 99, "", ArcMoveMove, nullptr},
  };
  for (const Case &c : cases) {
    Clear();
    group->Waypoints()[0].type = c.type;
    group->Waypoints()[0].description = c.description;
    machine->SetState(c.state, &context);
    ui.DrawWaypointMarker(&camera, 1, 1, 1, false);
    ASSERT_EQ(RectsOf("mission").size(), 1u) << c.what;
    EXPECT_EQ(RectsOf("iconmove").size(), 1u) << c.what;
    const std::vector<std::string> texts = Texts();
    if (c.name) {
      // Comparing the whole list also fixes the order, name before distance, and rules out further
      // texts.
      EXPECT_EQ(texts, (std::vector<std::string>{c.name, "36 m"})) << c.what;
    } else {
      EXPECT_EQ(texts, (std::vector<std::string>{"36 m"})) << c.what;
    }
  }
  // A current waypoint past the list draws nothing.
  Clear();
  // The list holds one waypoint, so 1 is the first index past it.
  machine->VarRef(0) = 1;
  ui.DrawWaypointMarker(&camera, 1, 1, 1, false);
  EXPECT_TRUE(engine.rects.empty());
  group->ClearMissions(&context);
  SetMissionFSMCreator(previous);
}

} // namespace

namespace {

TEST_F(InGameUIMarkersTest, DistanceAndHouseFormatsFillOnlyOneNumericConversion) {
  // A translated text that is not one numeric conversion is shown as it
  // stands, never handed to printf with a double.
  const std::string csv = "LANGUAGE,English\nSTR_UI_POSITION_DISTANCE,%s at %s\nSTR_MOVE,Move\n";
  QIStrStream table(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);
  Command command;
  command._message = Command::Move;
  command._destination = Vector3P(0, 0, 100);
  ui.DrawCommandMarker(command, L, &camera, 1, 1, 1, false);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Move", "%s at %s"}));
}

} // namespace

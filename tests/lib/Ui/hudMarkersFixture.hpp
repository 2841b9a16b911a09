/*
 * Supplies a fixture that points the globals read by the interface at objects it owns or values it
 * sets: engine, interface scale, clock, preloaded textures, difficulty and string table. SetUp
 * fills them before it loads the settings and hands the player to the interface and the world.
 * Tests build input with Info or Ride, let the interface draw, and read back what the engine
 * recorded through RectsOf, Texts and TextOf. Textures are recognised by pointer, so the settings
 * and the lookups have to share one texture bank.
 */
#pragma once
// The head-up display's marker and cursor tests: the recording engine at
// 800 x 600, a camera at the origin looking along +z (projection 1 and
// 1.3333334, view extents 1 and 0.75), the marker and cursor settings of
// "CfgInGameUI" with their textures, every preloaded texture, an empty
// difficulty record and the texts of the markers; over a group of a leader L
// (the player, number 1) and units A-D (2-5). All put back in nested order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/AI/groupCrewFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace hudtest {


// The raw string keeps the single backslash in each texture path, so "m\me.paa" here and the path
// that Named("me") builds are the same name.
inline constexpr char MarkersConfig[] = R"(
class CfgInGameUI {
  colorText[] = {1, 1, 1, 1};
  class Cursor {
    color[] = {1, 1, 1, 1}; colorLocked[] = {0, 0, 0, 1}; width = 0.03; height = 0.03;
    activeWidth = 0.05; activeHeight = 0.05; activeMinimum = 0.6; missionFade = 0.3; size = 0.02;
    dimmCmdStartTime = 2; dimmCmdEndTime = 4; dimmMeStartTime = 2; dimmMeEndTime = 4; blinkingPeriod = 1;
    me = "m\me.paa"; select = "m\select.paa"; leader = "m\leader.paa"; mission = "m\mission.paa";
    unitUnconscious = "m\unconscious.paa"; board = "m\board.paa"; assault = "m\assault.paa";
    iconMove = "m\iconmove.paa"; iconJoin = "m\iconjoin.paa"; iconBoardOut = "m\iconboardout.paa";
    iconBoardIn = "m\iconboardin.paa"; iconInFormation = "m\iconinformation.paa";
    selectColor[] = {0, 1, 0, 1}; leaderColor[] = {1, 1, 1, 1}; iconMoveColor[] = {0, 0, 1, 1};
    boardColor[] = {1, 1, 0, 1}; iconJoinColor[] = {0, 1, 1, 1}; missionColor1[] = {1, 0, 0, 1};
    missionColor2[] = {0, 0, 1, 1}; unitUnconsciousColor[] = {1, 1, 1, 1}; assaultColor[] = {1, 0, 0, 1};
  };
  class UnitInfo { colorWounded[] = {1, 0, 0, 1}; colorWoundedFade[] = {0, 0, 0, 1}; };
  class TacticalDisplay { left = 0.1; top = 0.05; width = 0.8; height = 0.1; class Cursor { width = 0.02; height = 0.02; };
    colorFriendly[] = {0, 1, 0, 1}; colorEnemy[] = {1, 0, 0, 1}; colorNeutral[] = {1, 1, 0, 1};
    colorCivilian[] = {0, 0, 1, 1}; colorUnknown[] = {0.5, 0.5, 0.5, 1}; };
};
)";

// The full marker size of the settings above at the interface scale 0.85.
inline constexpr float FullWidth = 0.05f * 0.85f;
// Comes to 0.031875 against a width of 0.0425. The 0.85 has to agree with the IGUIScale set in
// SetUp, since nothing ties the two together.
inline constexpr float FullHeight = 0.05f * 0.75f * 0.85f;

class HUDMarkersTest : public grouptest::GroupCrewTest {
protected:
  std::string ExtraConfig() const override { return MarkersConfig; }
  void SetUp() override {
    grouptest::GroupCrewTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    _previousScale = IGUIScale;
    IGUIScale = 0.85f;
    _previousTime = Glob().time;
    Glob().time = 0;
    RefArray<Texture> &preloaded = PreloadedTextures::Array();
    preloaded.Clear();
    // Sixteen zero texels fill each 4 x 4 picture. Every slot gets an object of its own, so a
    // preloaded texture is never mistaken for one made by Named.
    for (int i = 0; i < PreloadedTextures::Count; ++i)
      preloaded.Add(Ref<Texture>(new cluttertest::PixelTexture(4, 4, std::vector<uint32_t>(16))));
    // Fills the bank before ReloadSettings below, because RectsOf finds a picture only if the
    // interface drew this very object.
    for (const char *name : {"me", "select", "leader", "mission", "unconscious", "board", "assault", "iconmove",
                             "iconjoin", "iconboardout", "iconboardin", "iconinformation"})
      Named(name);
    DifficultySettings difficulty;
    Glob().config.diffSettings.Add(difficulty);
    _previousDifficulty = Glob().config.difficulty;
    // Picks the record just appended: with three records already there, its index is 3. Option
    // writes to this entry and leaves the others alone.
    Glob().config.difficulty = Glob().config.diffSettings.Size() - 1;
    // The extents 1 and 0.75 have the 4:3 ratio of the screen. The frustum is updated afterwards,
    // once the perspective is known.
    camera.SetPerspective(0.1f, 2000, 1, 0.75f, 2000, 2000, 0);
    camera.UpdateFrustum(&engine);
    const std::string csv = "LANGUAGE,English\nSTR_UI_POSITION_DISTANCE,%.0f m\nSTR_JOIN,Join\nSTR_MOVE,Move\n"
                            "STR_GETOUT,Get out\nSTR_AC_MOVE,Go there\nSTR_SYNC_WAITING,Waiting\n"
                            "STR_MENU_TARGET,Target\nSTR_HOUSE_POSITION,Pos %d\nSTR_CORPORAL,Corporal\n"
                            "STR_PRIVATE,Private\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    ui.ReloadSettings();
    ui.SetPlayerUnit(L);
    world.SetPlayerOn(L->GetPerson());
    world.SetCameraOnObject(L->GetPerson());
  }
  void TearDown() override {
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    // Takes the units out of the crew seats Ride gave them before the base fixture is torn down.
    for (const Ref<EntityAIFull> &vehicle : rides) vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
    rides.clear();
    ClearStringtables();
    // Removes the last record, so a test that appends another one has to delete it again first.
    Glob().config.diffSettings.Delete(Glob().config.diffSettings.Size() - 1);
    Glob().config.difficulty = _previousDifficulty;
    PreloadedTextures::Release();
    Glob().time = _previousTime;
    IGUIScale = _previousScale;
    GEngine = _previousEngine;
    grouptest::GroupCrewTest::TearDown();
  }
  // Returns the bank's texture for the short name, making it on first use. The bank holds the
  // reference; the caller gets a bare pointer.
  Texture *Named(const std::string &name) {
    const std::string path = "m\\" + name + ".paa";
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(path.c_str())).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  void Option(int option, bool on) { Glob().config.diffSettings[Glob().config.difficulty].options[option] = on; }
  MarkerInfo Info(const Vector3P &position) {
    MarkerInfo info;
    info.camera = &camera;
    info.position = position;
    info.width = FullWidth, info.height = FullHeight;
    return info;
  }
  void Clear() {
    engine.rects.clear();
    engine.texts.clear();
  }
  // The pointers lead into engine.rects in drawing order, so read them before drawing again or
  // calling Clear. A picture that was not drawn gives an empty list.
  std::vector<const enginetest::RecordingEngine::Rect2DCall *> RectsOf(const std::string &name) {
    Texture *texture = Named(name);
    std::vector<const enginetest::RecordingEngine::Rect2DCall *> out;
    for (const auto &rect : engine.rects)
      if (rect.pars.mip.texture == texture) out.push_back(&rect);
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto &call : engine.texts) out.push_back(call.text);
    return out;
  }
  // Finds the first text that matches exactly, or null if there is none.
  const uitest::UiEngine::TextCall *TextOf(const std::string &text) const {
    for (const auto &call : engine.texts)
      if (call.text == text) return &call;
    return nullptr;
  }
  // A plain vehicle at the position with the riders sitting in it.
  EntityAIFull *Ride(const Vector3P &at, std::vector<AIBrain *> riders) {
    // The first rider takes the first crew seat, so the list must not be empty. The rest are only
    // told which vehicle they are in.
    rides.push_back(new EntityAIFull(nullptr, PlainType("Car"), CreateObjectId{}));
    EntityAIFull *vehicle = rides.back();
    vehicle->Move(at);
    vehicle->SetCrewBrains(riders[0], nullptr, nullptr);
    for (AIBrain *rider : riders) rider->SetInVehicle(vehicle);
    return vehicle;
  }
  // The top eight bits of the packed colour hold the alpha, so 0xFF00FF00 gives 255. Only the top
  // left corner is looked at.
  static unsigned Alpha(const enginetest::RecordingEngine::Rect2DCall *rect) { return rect->pars.colorTL.Value() >> 24; }
  static unsigned RGB(const enginetest::RecordingEngine::Rect2DCall *rect) {
    return rect->pars.colorTL.Value() & 0xFFFFFFu;
  }

  // Declared before the interface so that it is destroyed after it.
  uitest::UiEngine engine;
  InGameUI ui;
  Camera camera;
  std::vector<Ref<EntityAIFull>> rides;

private:
  Engine *_previousEngine = nullptr;
  float _previousScale = 0.85f;
  int32_t _previousTime = 0;
  int _previousDifficulty = 0;
};

} // namespace hudtest

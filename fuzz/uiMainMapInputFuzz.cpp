// A main map over a world of side 6400 m with a West centre of four groups
// (each with a leader and an icon) and the interface's group icons, then up
// to 200 events from the input: mouse buttons, clicks, drags, holds, moves
// and the wheel at any screen point, keys (Delete, the controller's), the
// Alt, Shift and Ctrl states, a click handler that takes the click or not,
// and between them markers, waypoints and groups added and deleted, and
// frames drawn. Every index the map kept from an earlier event is checked
// against the lists as they are then.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/world.hpp"

namespace {

// Turns the input bytes into events for one map control. The world and the scene are built once
// and shared by later runs, while the interface and the map are new each time. A run puts its
// world and landscape into the globals, brings the groups back to a known state, plays the events,
// then undoes what would outlive it: held keys, handlers, markers, the time and the globals.
constexpr int MainMapFuzzGroups = 4;

// A world whose camera is on the brain the input names.
class MainMapInputFuzzWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  // A plain pointer, as the scene's references keep the units alive. It is set to null when a run
  // ends.
  AIBrain *cameraBrain = nullptr;
};

struct MainMapFuzzScene {
  MainMapFuzzScene() {
    land = new Landscape(GEngine, nullptr, true);
    (void)land->SetDimensions(64, 64, 64, 64, 100.0f);
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    for (int g = 0; g < MainMapFuzzGroups; ++g) {
      groups[g] = new AIGroup;
      groups[g]->SetMainSubgroup(new AISubgroup);
      persons[g] = new Person(nullptr, type, CreateObjectId{});
      units[g] = new AIUnit(persons[g]);
      persons[g]->SetUnit(units[g]);
      groups[g]->AddUnit(units[g]);
      groups[g]->GetMainSubgroup()->AddUnit(units[g]);
      groups[g]->SetLeader(units[g]);
      groups[g]->GetGroupMarkers().AddIcon(nullptr, "icon", 0, 16, 0, 0);
    }
  }
  Landscape *land;
  Ref<EntityAITypePlain> type;
  Ref<AICenter> center;
  // These references keep a group alive while an event has it out of the centre, so it can be
  // added again later.
  Ref<AIGroup> groups[MainMapFuzzGroups];
  Ref<Person> persons[MainMapFuzzGroups];
  Ref<AIUnit> units[MainMapFuzzGroups];
};

// One first byte in eight gives an edge vector. The others give a grid point in steps of 25 m,
// from 0 to 6375, so a byte of 128 is 3200, the middle of the world.
Vector3P MainMapFuzzPoint(FuzzBytes &in) {
  if (in.Byte() % 8 == 0) return FuzzEdgeVector(in);
  return Vector3P(float(in.Byte()) * 25, 0, float(in.Byte()) * 25);
}

// One first byte in sixteen gives an edge value, which may lie off the screen; otherwise the next
// byte maps to 0 to 1, the span the map covers.
float MainMapFuzzScreen(FuzzBytes &in) { return in.Byte() % 16 == 0 ? in.EdgeFloat() : float(in.Byte()) / 255; }

void MainMapFuzzEvent(CStaticMapMain &map, MainMapFuzzScene &scene, MainMapInputFuzzWorld &world, InGameUI &ui,
                      FuzzBytes &in) {
  // The group and the point are read before the event is chosen, even for events that use neither.
  // Another read here would shift the meaning of all the bytes after it.
  AIGroup *group = scene.groups[in.Byte() % MainMapFuzzGroups];
  const float x = MainMapFuzzScreen(in), y = MainMapFuzzScreen(in);
  switch (in.Byte() % 20) {
  case 0: map.OnLButtonDown(x, y); break;
  case 1: map.OnLButtonUp(x, y); break;
  case 2: map.OnLButtonClick(x, y); break;
  case 3: map.OnLButtonDblClick(x, y); break;
  case 4: map.OnRButtonDown(x, y); break;
  case 5: map.OnRButtonUp(x, y); break;
  case 6: map.OnMouseMove(x, y); break;
  case 7: map.OnMouseHold(x, y); break;
  case 8: map.OnMouseZChanged(in.SmallOrAnyFloat(0.25f)); break;
  case 9: {
    static const int32_t keys[] = {211, 0, 0x50000, 0x50002, 0x5000D, 72, 55, 30};
    map.OnKeyDown(keys[in.Byte() % 8]);
    break;
  }
  case 10: {
    static const int32_t modifiers[] = {56, 184, 42, 54, 29, 157};
    GInput().FeedKey(modifiers[in.Byte() % 6], float(in.Byte() & 1));
    break;
  }
  case 11: {
    MissionMarker marker;
    // A byte of 7 after the odd one gives "_USER_DEFINED #7/0".
    marker.name = in.Byte() & 1 ? ("_USER_DEFINED #" + std::to_string(in.Byte()) + "/0").c_str() : "Objective";
    marker.position = MainMapFuzzPoint(in);
    marker.markerType = in.Byte() % 4;
    marker.a = in.EdgeFloat(), marker.b = in.EdgeFloat(), marker.angle = in.EdgeFloat();
    // At 64 markers the new one is dropped, though its bytes are already used up.
    if (MissionMarkers().Size() < 64) MissionMarkers().Add(marker);
    break;
  }
  case 12:
    // The size test also keeps the remainder from dividing by zero. With an empty list no index
    // byte is read.
    if (MissionMarkers().Size() > 0) MissionMarkers().Delete(in.Byte() % MissionMarkers().Size());
    break;
  case 13: {
    AIWaypoint waypoint;
    waypoint.position = MainMapFuzzPoint(in);
    waypoint.showWP = in.Byte() % 3;
    waypoint.type = in.Byte() % AIWaypoint::NTypes;
    waypoint.completitionRadius = in.EdgeFloat();
    if (group->Waypoints().Size() < 32) group->Waypoints().Add(waypoint);
    break;
  }
  case 14:
    if (group->Waypoints().Size() > 0) group->Waypoints().Delete(in.Byte() % group->Waypoints().Size());
    break;
  case 15:
    // Works as a switch: a group in the centre leaves it, one outside comes back with a number
    // from 0 to 7, which may differ from the one it started with.
    if (group->GetCenter()) scene.center->RemoveGroup(group);
    else (void)scene.center->AddGroup(group, in.Byte() % 8);
    break;
  case 16: {
    // The value 4 stands for no camera brain; the person moved is then 4 % 4, the first one.
    const int which = in.Byte() % (MainMapFuzzGroups + 1);
    world.cameraBrain = which < MainMapFuzzGroups ? scene.units[which].GetRef() : nullptr;
    scene.persons[which % MainMapFuzzGroups]->Move(MainMapFuzzPoint(in));
    break;
  }
  case 17: {
    static const char *const handlers[] = {"true", "false", "", "_pos select 0 > 100"};
    GMapOnSingleClick = GameValue(RString(handlers[in.Byte() % 4]));
    ui.groupIconsOnMap = in.Byte() & 1;
    ui.groupIconsSelectable = in.Byte() & 1;
    ui.showHCBar = in.Byte() % 4 == 0;
    break;
  }
  case 18: map.SetActiveMarker(int32_t(in.Byte()) - 8); break;
  // Gives -8 to 247, so negative indices and ones past the 64 markers are tried too.
  default:
    // Time moves only in this event, by 0 to 2550 a step.
    Glob().uiTime += int32_t(in.Byte()) * 10;
    map.DrawExt(1);
    map.UpdateMiniMapView();
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(0, [&] {
    static const bool registered = [] {
      if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
      return true;
    }();
    (void)registered;
    static MainMapInputFuzzWorld *world = new MainMapInputFuzzWorld();
    static MainMapFuzzScene *scene = nullptr;
    World *previousWorld = GWorld;
    Landscape *previousLandscape = GLandscape;
    const int32_t previousTime = Glob().uiTime;
    GWorld = world;
    // Built after GWorld is set, so the scene's constructors run with this world in place.
    if (!scene) scene = new MainMapFuzzScene();
    GLandscape = scene->land;
    world->SetCenter(TWest, scene->center);
    // An earlier run may have left groups outside the centre, under other numbers or with
    // waypoints. Removing each one before adding it gives the numbers 1 to 4 again.
    for (int g = 0; g < MainMapFuzzGroups; ++g) {
      scene->center->RemoveGroup(scene->groups[g]);
      (void)scene->center->AddGroup(scene->groups[g], g + 1);
      scene->groups[g]->Waypoints().Clear();
    }
    Ref<InGameUI> ui = new InGameUI;
    world->SetInGameUI(ui);
    {
      // The inner block drops this reference to the map while the world, the landscape and the
      // interface are still set.
      Ref<CStaticMapMain> map = new CStaticMapMain(51);
      map->SetPos(0, 0, 1, 1);
      map->SetScale(0.5f);
      map->CenterOn(Vector3P(3200, 0, 3200), false);
      FuzzBytes in(data, size);
      for (int i = 0; i < 200 && in.More(); ++i) MainMapFuzzEvent(*map, *scene, *world, *ui, in);
      map->GetMapInfo().Clear();
    }
    // The key states outlive the run, so each modifier the events can press is released here. A
    // key added to that list belongs in this one as well.
    for (int32_t key : {56, 184, 42, 54, 29, 157}) GInput().FeedKey(key, 0);
    ResetGameScriptHandlers();
    MissionMarkers().Clear();
    // The world stays for the next run and must not keep this run's interface.
    world->SetInGameUI(nullptr);
    world->cameraBrain = nullptr;
    Glob().uiTime = previousTime;
    GLandscape = previousLandscape;
    GWorld = previousWorld;
  });
}

#include "tests/scenario/scenarioScene.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "El/Common/highResTimer.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/Math/random.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInit.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldAI.hpp"
#include "lib/World/worldLineScript.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Landscape/editableWorldWriter.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/Vehicles/crewedKeys.hpp"
#include "tests/support/rtmWriter.hpp"

namespace scenario {

namespace {

// The engine's lines of the run: the first and the latest ones are kept
// for a failing test to show, the rest only counted, so a line repeated
// every frame does not grow the memory the run is measured by.
class SceneLines : public AppFrameFunctions {
public:
  static constexpr size_t KeptFirst = 150, KeptLatest = 150;
  SceneLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~SceneLines() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list args) override { Add("log", format, args); }
  void ReportLine(const char *format, va_list args) override { Add("report", format, args); }
  void ErrorLine(const char *format, va_list args) override { Add("error", format, args); }
  void ErrorMessage(const char *format, va_list args) override { Add("message", format, args); }
  void ErrorMessageLevel(int32_t, const char *format, va_list args) override { Add("message", format, args); }
  void WarningMessage(const char *format, va_list args) override { Add("warning", format, args); }
  // The first lines, then the latest (oldest first).
  std::vector<std::string> Lines() const {
    std::vector<std::string> all = first;
    for (size_t i = 0; i < latest.size(); ++i) all.push_back(latest[(next + i) % latest.size()]);
    return all;
  }
  std::vector<std::string> first, latest;
  size_t next = 0, count = 0;

private:
  void Add(const char *kind, const char *format, va_list args) {
    ++count;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = std::string(kind) + ": " + text;
    if (first.size() < KeptFirst) {
      first.push_back(std::move(line));
    } else if (latest.size() < KeptLatest) {
      latest.push_back(std::move(line));
    } else {
      latest[next] = std::move(line);
      next = (next + 1) % KeptLatest;
    }
  }
  AppFrameFunctions *_previous;
};

// The keys of every move of the soldiers' moves; the gun turns freely in
// each of them.
const char *const MoveKeys = R"(
    file = ""; looped = 0; preload = 0; Actions = "StandActs"; speed = 1; relSpeedMin = 0.5; relSpeedMax = 1.5;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
    disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0; enableBinocular = 0;
    showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 1;
    headBobStrength = 0; headBobMode = 0; limitGunMovement = 1;
    collisionShape = "data\coll_stand.p3d"; hasCollShapeSafe = 0; collisionShapeSafe = "";
    disableWeaponsLong = 0; enableAutoActions = 0; enableDirectControl = 0; onLandBeg = 0; onLandEnd = 0;
    onLadder = 0; duty = 0; aiming = ""; aimingBody = ""; leaning = ""; legs = ""; head = "";
    leaningFactorBeg = 0; leaningFactorEnd = 0; leaningFactorZeroPoint = 0; variantAfter[] = {0, 0, 0};
    boundingSphere = 1.5; aimPrecision = 1; visibleSize = 1;
    variantsPlayer[] = {}; variantsAI[] = {};)";

// The soldiers' moves: standing, and walking, a looped move whose
// animation carries the man 3 m forward a cycle; a man getting into the
// car ("GetInLow", which a seat asks his action map for) or in its driver's
// seat ("Driver") stands still.
std::string MovesConfig() {
  std::string walking, names = "Default = 0; Stop = 0; StopRelaxed = 0; Stand = 0; Combat = 0; Driver = 0; GetInLow = 0; ";
  for (const char *action : {"WalkF", "WalkLF", "WalkRF", "SlowF", "SlowLF", "SlowRF", "FastF", "FastLF", "FastRF"}) {
    walking += std::string(action) + " = \"Walk\"; ";
    names += std::string(action) + " = 0; ";
  }
  // One action map per standard posture (10 standing, 8 in combat, 12
  // without a weapon), each with a standing move of its own.
  std::string maps, stands;
  const struct {
    const char *map, *stand;
    int upDegree;
  } postures[] = {{"StandActs", "Stand", 10}, {"CombatActs", "StandCombat", 8}, {"UnarmedActs", "StandUnarmed", 12}};
  // Every map takes the man to the standing posture and to the combat
  // one when asked; the walk is in the combat posture, which the AI keeps
  // on its way.
  std::string walkConnects;
  for (const auto &p : postures) walkConnects += (walkConnects.empty() ? "" : ", ") + std::string("\"") + p.stand + "\", 0.1";
  for (const auto &p : postures) {
    const std::string stand = std::string("\"") + p.stand + "\"";
    maps += std::string("    class ") + p.map + " : NoActions { turnSpeed = 4; upDegree = " + std::to_string(p.upDegree) +
            "; limitFast = 5; Default = " + stand + "; Stop = " + stand + "; StopRelaxed = " + stand +
            "; Stand = \"Stand\"; Combat = \"StandCombat\"; Driver = " + stand + "; GetInLow = " + stand + "; " + walking + "};\n";
    stands += std::string("    class ") + p.stand + " : Default { file = \"anim\\stand.rtm\"; looped = 1; Actions = \"" +
              p.map + "\"; connectTo[] = {\"Walk\", 0.1, " + walkConnects + "}; interpolateTo[] = {\"Walk\", 0.1}; };\n";
  }
  std::string noActions;
  for (const char *action : {"Default", "Stop", "StopRelaxed", "Stand", "Combat", "Driver", "GetInLow", "WalkF", "WalkLF", "WalkRF",
                             "SlowF", "SlowLF", "SlowRF", "FastF", "FastLF", "FastRF"})
    noActions += std::string(action) + " = \"\"; ";
  return std::string() + R"(
class CfgSkeletons {
  class SceneSkeleton { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Default { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; };
  class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class SceneMoves {
  skeletonName = "SceneSkeleton";
  collisionVertexPattern[] = {"p_head", "p_lfoot", "p_rfoot"}; collisionGeomCompPattern[] = {1, 2, 3};
  class ManActions { )" + names + R"(};
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; )" + noActions + R"(};
)" + maps + R"(  };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims {};
  class Default {)" + MoveKeys + R"( };
  class States {
)" + stands + R"(    class Walk : Default { file = "anim\walk.rtm"; looped = 1; speed = 0.5; duty = 0.2; Actions = "CombatActs";
      connectTo[] = {)" + walkConnects + R"(}; interpolateTo[] = {)" + walkConnects + R"(}; };
  };
};
)";
}

// The soldier classes: one of each side (west 1 for side A, east 0 for
// side B), on the soldier model, each with a rifle and two magazines of
// its ammunition.
std::string VehiclesConfig() {
  std::string keys = mantypetest::ManTypeKeys;
  const std::string from = "moves = \"ManMoves\";";
  keys.replace(keys.find(from), from.size(), "moves = \"SceneMoves\";");
  // A soldier's armour lets a bullet or two destroy him; his gun turns
  // 30 degrees to either side of his body and 60 degrees up and down.
  return "class CfgAmmo { class SceneBullet { simulation = \"shotBullet\"; hit = 8; cost = 1; typicalSpeed = 900; timeToLive = 3;"
         " coefGravity = 1; airFriction = -0.001;"
         " visibleFire = 16; audibleFire = 16; visibleFireTime = 3; }; };\n"
         "class CfgMagazines { class SceneMagazine { count = 30; ammo = \"SceneBullet\"; initSpeed = 900; }; };\n"
         // The AI may attack with the rifle, one round a second; it hits
         // best at 150 m, and its bullets fly for 3 s.
         "class CfgWeapons { class SceneRifle { type = 1; enableAttack = 1; muzzles[] = {\"this\"};"
         " magazines[] = {\"SceneMagazine\"}; modes[] = {\"Single\"};"
         " class Single { reloadTime = 1; dispersion = 0.002; showToPlayer = 1; minRange = 2; minRangeProbab = 0.3;"
         " midRange = 150; midRangeProbab = 0.7; maxRange = 500; maxRangeProbab = 0.1; }; }; };\n"
         "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };\n"
         "class CfgFaces {}; class CfgGlasses {};\n"
         "class CfgVehicles {\n"
         "  class SceneSoldierKeys { AI_TYPE_KEYS; " +
         keys +
         " };\n"
         "  class SceneSoldier : SceneSoldierKeys { scope = 2; simulation = \"soldier\"; model = \"data\\soldier.p3d\";"
         " maxSpeed = 20; maxTurnAngularVelocity = 2; displayName = \"Soldier\"; armor = 3;"
         " minGunElev = -60; maxGunElev = 60; minGunTurn = -5; maxGunTurn = 5; minGunTurnAI = -30; maxGunTurnAI = 30;"
         " weapons[] = {\"SceneRifle\"}; magazines[] = {\"SceneMagazine\", \"SceneMagazine\"}; };\n"
         "  class SoldierA : SceneSoldier { side = 1; };\n"
         "  class SoldierB : SceneSoldier { side = 0; };\n" +
         // The car: a driver's seat and two cargo seats, on the car model.
         cartest::CarClass("SceneCar", "model = \"data\\car.p3d\"; displayName = \"Car\"; side = 3; maxSpeed = 60;"
                                       " armor = 20; transportSoldier = 2; hasDriver = 1; crew = \"SoldierB\";"
                                       " fuelCapacity = 50; gearBox[] = {-4, 0, 4, 2};") +
         "};\n"
         "class CfgNonAIVehicles { class EmptyDetector { scope = 2; simulation = \"detector\"; model = \"\"; };\n"
         // The seats of the car model's proxies.
         "  class ProxyDriverSeat { scope = 2; simulation = \"proxycrew\"; crewPosition = 0;"
         " model = \"data\\seat.p3d\"; };\n"
         "  class ProxyCargoSeat { scope = 2; simulation = \"proxycrew\"; crewPosition = 3;"
         " model = \"data\\seat.p3d\"; };\n"
         "};\n";
}

// An animation of the scene's skeleton three phases long, moving stepZ a
// cycle.
std::string Animation(float stepZ) {
  testsupport::RtmFile animation;
  animation.boneNames = {"pelvis", "spine"};
  animation.step[2] = stepZ;
  for (int p = 0; p < 3; ++p) {
    testsupport::RtmPhase phase;
    phase.time = 0.5f * float(p);
    phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
    animation.phases.push_back(phase);
  }
  return testsupport::WriteRtm(animation);
}

// The car's model: a visual box 2 m high on its wheels' level with the
// proxies of the driver's seat and the two cargo seats, the geometry with
// the car's mass, four land-contact points under the corners and the
// memory points where the crew get in.
std::string CarModel() {
  p3dwriter::Level body = boxmodels::Box(1.0f, 1.0f, false, Vector3P(0, 1, 0));
  const struct {
    const char *name;
    float x, z;
  } seats[] = {{"proxy:\\data\\driverseat.01", -0.5f, 0.5f},
               {"proxy:\\data\\cargoseat.01", 0.5f, 0.5f},
               {"proxy:\\data\\cargoseat.02", 0.0f, -0.5f}};
  // Each seat a triangle: its corner, the direction (0.5 m ahead) and the
  // up vector (1 m up).
  const size_t boxPoints = body.points.size(), boxFaces = body.faces.size();
  for (const auto &seat : seats) {
    const int32_t first = int32_t(body.points.size());
    body.points.push_back({seat.x, 0.5f, seat.z});
    body.points.push_back({seat.x, 0.5f, seat.z + 0.5f});
    body.points.push_back({seat.x, 1.5f, seat.z});
    p3dwriter::Face face;
    face.corners = {{first, 0, 0, 0}, {first + 1, 0, 0, 0}, {first + 2, 0, 0, 0}};
    body.faces.push_back(face);
  }
  for (size_t i = 0; i < std::size(seats); ++i) {
    std::vector<uint8_t> points(body.points.size(), 0), faces(body.faces.size(), 0);
    for (size_t k = 0; k < 3; ++k) points[boxPoints + 3 * i + k] = 1;
    faces[boxFaces + i] = 1;
    body.tags.push_back(p3dwriter::Selection(seats[i].name, points, faces));
  }
  p3dwriter::Level geometry = boxmodels::Box(1.0f, 1e13f, true, Vector3P(0, 1, 0));
  geometry.tags.push_back(p3dwriter::Mass(std::vector<float>(8, 150.0f)));
  p3dwriter::Level contact;
  contact.resolution = 2e15f;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) contact.points.push_back({x, 0, z});
  contact.normals = {{0, 1, 0}};
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const struct {
    const char *name;
    p3dwriter::Point at;
  } points[] = {{"pos driver", {-1.5f, 0, 0.5f}}, {"pos driver dir", {-1.0f, 0, 0.5f}},
                {"pos cargo", {1.5f, 0, 0.5f}},   {"pos cargo dir", {1.0f, 0, 0.5f}},
                {"pos codriver", {1.5f, 0, -0.5f}}, {"pos codriver dir", {1.0f, 0, -0.5f}}};
  for (const auto &point : points) memory.points.push_back(point.at);
  memory.normals = {{0, 1, 0}};
  for (size_t i = 0; i < std::size(points); ++i) {
    std::vector<uint8_t> bytes(std::size(points), 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(points[i].name, bytes, {}));
  }
  return p3dwriter::WriteFile("MLOD", {body, geometry, contact, memory});
}

// A road piece: a deck 6 m wide and the given length along z, on the
// surface, as the visual level and the roadway, with the memory points of
// its two ends.
std::string RoadModel(float length) {
  const float w = 3.0f, l = 0.5f * length;
  p3dwriter::Level deck;
  // Every level's points lie on the surface (point flag 1).
  deck.points = {{-w, 0, -l, 1}, {-w, 0, l, 1}, {w, 0, l, 1}, {w, 0, -l, 1}};
  deck.normals = {{0, 1, 0}};
  p3dwriter::Face face;
  face.corners = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  deck.faces = {face};
  deck.resolution = 1.0f;
  p3dwriter::Level roadway = deck;
  roadway.resolution = 3e15f;
  deck.tags = {p3dwriter::Property("class", "road"), p3dwriter::Property("autocenter", "0")};
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const char *const names[] = {"LB", "PB", "LE", "PE"};
  memory.points = {{-w, 0, -l, 1}, {w, 0, -l, 1}, {-w, 0, l, 1}, {w, 0, l, 1}};
  memory.normals = {{0, 1, 0}};
  for (size_t i = 0; i < std::size(names); ++i) {
    std::vector<uint8_t> bytes(std::size(names), 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(names[i], bytes, {}));
  }
  return p3dwriter::WriteFile("MLOD", {deck, roadway, memory});
}

// The clocks the frame's budgets read, stopped: the AI passes, the sensor
// matrix and the scripts each get their whole share of every frame, so
// what they do depends on the simulated time alone, never on how fast the
// machine ran the frame.
int64_t StoppedTicks() { return 0; }
uint32_t StoppedMilliseconds() { return 0; }
const HighResTimer &StoppedTimer() {
  static const HighResTimer timer(HighResTimer::Source{StoppedTicks, 1000, StoppedMilliseconds});
  return timer;
}
float WholeSensorShare(void *) { return 1.0f; }
double StoppedScriptClock() { return 0.0; }

// The mission's line scripts. The init script makes the trigger of 150 m
// around the hill top, activated once by side A present, which notes the
// time in "hillReached"; after a minute it marks the minute's end and
// orders side B's leader into the car's driver's seat and the second
// soldier into its cargo. The second script records both leaders'
// positions at the start of each minute (0 to 9) into the global array
// "minutePositions", as [x, z, height above the surface] each.
std::string InitScript() {
  const Vector3P hill = Layout::HillTop();
  char at[64];
  std::snprintf(at, sizeof at, "[%g, %g, 0]", hill.X(), hill.Z());
  return std::string("hillTrigger = createTrigger [\"EmptyDetector\", ") + at + "]\n" +
         "hillTrigger setTriggerArea [150, 150, 0, false]\n"
         "hillTrigger setTriggerActivation [\"WEST\", \"PRESENT\", false]\n"
         "hillTrigger setTriggerStatements [\"this\", \"hillReached = time\", \"\"]\n"
         "~60\n"
         "firstMinuteDone = time\n"
         "(leader unitB) moveInDriver sceneCar\n"
         "unitB2 moveInCargo sceneCar\n"
         "boardingOrdered = time\n";
}
const char *const MinuteScript = "minutePositions = []\n"
                                 "#minute\n"
                                 "minutePositions set [count minutePositions, [getPos leader unitA, getPos leader unitB]]\n"
                                 "? count minutePositions >= 10 : exit\n"
                                 "~60\n"
                                 "goto \"minute\"\n";

} // namespace

float TerrainHeight(float x, float z) {
  const Vector3P hill = Layout::HillTop();
  const float dx = x - hill.X(), dz = z - hill.Z();
  const float r2 = (dx * dx + dz * dz) / (Layout::HillRadius * Layout::HillRadius);
  return Layout::GroundHeight + Layout::HillHeight * std::exp(-r2);
}

struct Scene::Parts {
  SceneLines lines;
  banktest::DummyEngineScope engine;
  modelcache::ModelCacheScope models;
  std::unique_ptr<Landscape> land;
  std::unique_ptr<World> world;
  std::vector<Ref<Entity>> soldiers;
  Ref<Entity> car;
  Landscape *previousLandscape = nullptr;
  World *previousWorld = nullptr;
  RandomGenerator previousRandom;
  ScriptVMClock previousScriptClock = nullptr;
};

Scene::Scene(unsigned seed) : _parts(std::make_unique<Parts>()) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  // The program's start-up: the game's script commands and the other
  // registrations, once.
  static const bool started = [] {
    AppInitFunctions::RunAll();
    return true;
  }();
  (void)started;
  _parts->previousRandom = GRandGen;
  Glob().time = 0;
  SetWorldAITimer(&StoppedTimer());
  SensorList::SetTimeLeftHook(WholeSensorShare, nullptr);
  _parts->previousScriptClock = GScriptVMClock;
  GScriptVMClock = StoppedScriptClock;
  WriteFiles();
  if (!LoadConfig()) _failures.push_back("the configuration did not parse");
  MakeLandscape();
  _parts->previousWorld = GWorld;
  _parts->world = std::make_unique<World>();
  GWorld = _parts->world.get();
  _parts->world->SetNoPreload(true);
  // The world of "CfgWorlds" the landscape is loaded from.
  _parts->world->SwitchLandscape("SceneWorld");
  if (GLandscape->GetLandRange() != Layout::LandSquares) _failures.push_back("the world file did not load");
  GLandscape->CreateAICaches();
  _parts->world->SetInGameUI(new InGameUI());
  // The world draws a new random sequence from the clock when it is made;
  // the scene's own seed replaces it.
  GRandGen = RandomGenerator(0, int32_t(seed));
}

Scene::~Scene() {
  if (_parts->world) _parts->world->Clear();
  _parts->soldiers.clear();
  _parts->car.Free();
  _parts->world.reset();
  GWorld = _parts->previousWorld;
  if (_parts->land) _parts->land->ClearCaches();
  _parts->land.reset();
  GLandscape = _parts->previousLandscape;
  VehicleTypes().Clear();
  FSMEntityTypes().Clear();
  MovesTypeManBank().Clear();
  MovesTypeGestureManBank().Clear();
  GAnimationRTBank().Clear();
  Pars().Clear();
  GRandGen = _parts->previousRandom;
  SetWorldAITimer(nullptr);
  SensorList::SetTimeLeftHook(nullptr, nullptr);
  GScriptVMClock = _parts->previousScriptClock;
  Glob().time = 0;
}

World &Scene::GetWorld() const { return *_parts->world; }
std::vector<std::string> Scene::EngineLines() const { return _parts->lines.Lines(); }
size_t Scene::EngineLineCount() const { return _parts->lines.count; }
const std::vector<Ref<Entity>> &Scene::Soldiers() const { return _parts->soldiers; }
Transport *Scene::Car() const { return dynamic_cast<Transport *>(_parts->car.GetRef()); }

std::vector<MinuteRecord> Scene::ScriptMinutes() const {
  std::vector<MinuteRecord> minutes;
  GameValue value;
  if (!_parts->world->GetMissionNamespace()->VarGet("minutepositions", value)) return minutes;
  auto position = [](const GameValue &item) {
    const GameArrayType &xzh = item.GetArray();
    if (xzh.Size() < 3) return Vector3P(NAN, NAN, NAN);
    const float x = xzh[0].GetScalar(), z = xzh[1].GetScalar();
    return Vector3P(x, GLandscape->SurfaceY(x, z) + xzh[2].GetScalar(), z);
  };
  const GameArrayType &entries = value.GetArray();
  for (int i = 0; i < entries.Size(); ++i) {
    const GameArrayType &pair = entries[i].GetArray();
    MinuteRecord record;
    record.leaderA = pair.Size() > 0 ? position(pair[0]) : Vector3P(NAN, NAN, NAN);
    record.leaderB = pair.Size() > 1 ? position(pair[1]) : Vector3P(NAN, NAN, NAN);
    minutes.push_back(record);
  }
  return minutes;
}

bool Scene::GetGlobal(const char *name, std::string &text, float *scalar) const {
  // The namespace keeps its names in lower case.
  std::string key = name;
  for (char &c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  GameValue value;
  if (!_parts->world->GetMissionNamespace()->VarGet(key.c_str(), value)) return false;
  const RString written = value.GetText();
  text = written.Data() ? written.Data() : "";
  if (scalar) *scalar = value.GetScalar();
  return true;
}

AIGroup *Scene::GroupA() const {
  AICenter *center = _parts->world->GetCenter(TWest);
  return center ? center->GetGroup(1) : nullptr;
}

AIGroup *Scene::GroupB() const {
  AICenter *center = _parts->world->GetCenter(TEast);
  return center ? center->GetGroup(1) : nullptr;
}

void Scene::WriteFiles() {
  const testsupport::TempDir &dir = _parts->engine.dir;
  mancolltest::WriteCollisionFiles(dir);
  dir.Write("init.zxs", InitScript());
  dir.Write("minutes.zxs", MinuteScript);
  dir.Write("anim/stand.rtm", Animation(0));
  dir.Write("anim/walk.rtm", Animation(-3.0f));
  // The soldier: a visual box, the geometry of the collision pattern and
  // the memory points the man type names (each a selection of one point).
  // The collision fixture's geometry starts 0.75 m up: the visual box and
  // the memory points stand on it, so that the model's lowest point is
  // where the man touches the ground (a path's points are put at that
  // height above the surface).
  constexpr float feet = 0.75f;
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const struct {
    const char *name;
    float y;
  } points[] = {{"pilot", 1.6f}, {"lstep", 0.0f},    {"rstep", 0.0f},   {"aim", 1.4f},     {"camera", 1.6f},
                {"aimaxis", 1.4f}, {"leanaxis", 1.0f}, {"headaxis", 1.6f}, {"grenade", 1.5f}, {"damage", 1.0f}};
  const size_t n = std::size(points);
  for (size_t i = 0; i < n; ++i) memory.points.push_back(p3dwriter::Point{0, feet + points[i].y, 0});
  memory.normals = {{0, 1, 0}};
  for (size_t i = 0; i < n; ++i) {
    std::vector<uint8_t> bytes(n, 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(points[i].name, bytes, {}));
  }
  // The building: a box of 4 m, its geometry (a convex component of it),
  // its fire and view geometry.
  dir.Write("data/house.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(2.0f, 1.0f, false),
                                                            boxmodels::Box(2.0f, 1e13f), boxmodels::Box(2.0f, 7e15f),
                                                            boxmodels::Box(2.0f, 6e15f)}));
  dir.Write("data/car.p3d", CarModel());
  dir.Write("data/road.p3d", RoadModel(Layout::RoadLength() / float(Layout::RoadPieces)));
  dir.Write("data/seat.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.3f, 1.0f, false)}));
  dir.Write("data/soldier.p3d",
            p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.9f, 1.0f, false, Vector3P(0, feet + 0.9f, 0)),
                                          mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}},
                                                                     mancolltest::PatternPoints(), 0),
                                          // The fire and view geometry: the body a bullet hits and
                                          // the eyes of the other side see.
                                          boxmodels::Box(0.9f, 7e15f, true, Vector3P(0, feet + 0.9f, 0)),
                                          boxmodels::Box(0.9f, 6e15f, true, Vector3P(0, feet + 0.9f, 0)),
                                          memory}));
}

bool Scene::LoadConfig() {
  const std::string text =
      worldtest::WorldConfigText({{"DefaultWorld", {}}, {"SceneWorld", {{"worldName", "\"scene.wrp\""}}}}, "sea_*") +
                           MovesConfig() + typetest::WithAITypeKeys(crewtest::WithCrewKeys(VehiclesConfig()));
  VehicleTypes().Clear();
  FSMEntityTypes().Clear();
  Pars().Clear();
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") != LSOK) return false;
  VehicleTypes().Init();
  return true;
}

void Scene::MakeLandscape() {
  // The world file, written in the editable form: the heights of the
  // layout at each terrain vertex.
  editworld::World file;
  file.version = 8;
  file.landX = file.landZ = file.terrainX = file.terrainZ = Layout::LandSquares;
  file.grid = Layout::SquareSize;
  for (int z = 0; z < Layout::LandSquares; ++z)
    for (int x = 0; x < Layout::LandSquares; ++x)
      file.heights.push_back(TerrainHeight(float(x) * Layout::SquareSize, float(z) * Layout::SquareSize));
  // Three buildings beside the road's end, on the ground.
  for (int i = 0; i < 3; ++i) {
    const Vector3P at = Layout::RoadEnd() + Vector3P(30.0f + 15.0f * float(i), 0, 20);
    editworld::Record house;
    house.transform = editworld::At(at.X(), TerrainHeight(at.X(), at.Z()) + 2.0f, at.Z());
    house.id = 1 + i;
    house.name = "data\\house.p3d";
    file.records.push_back(house);
  }
  // The road from side A's start to the road's end, in pieces that meet
  // end to end.
  const Vector3P from = Layout::SideAStart(), along = Layout::RoadEnd() - from;
  Vector3P direction = along;
  direction.Normalize();
  for (int i = 0; i < Layout::RoadPieces; ++i) {
    const Vector3P at = from + along * ((float(i) + 0.5f) / float(Layout::RoadPieces));
    editworld::Record piece;
    piece.transform.SetDirectionAndUp(direction, Vector3P(0, 1, 0));
    piece.transform.SetPosition(Vector3P(at.X(), TerrainHeight(at.X(), at.Z()), at.Z()));
    piece.id = 10 + i;
    piece.name = "data\\road.p3d";
    file.records.push_back(piece);
  }
  _parts->engine.dir.Write("scene.wrp", file.Bytes());
  _parts->previousLandscape = GLandscape;
  _parts->land = std::make_unique<Landscape>(GEngine, nullptr, true);
  GLandscape = _parts->land.get();
}

bool Scene::Start() {
  World &world = *_parts->world;
  // The template's units name the world's mission vehicles by their ids.
  ArcadeTemplate mission;
  mission.intel.year = 2085, mission.intel.month = 6, mission.intel.day = 21;
  mission.intel.hour = 12, mission.intel.minute = 0;
  // Each side stands in a file, 5 m apart, its leader first: side A's
  // behind its leader away from the road's end, side B's side by side.
  Vector3P backA = Layout::SideAStart() - Layout::RoadEnd();
  backA.Normalize();
  AutoArray<SoftLink<Object>> &vehicles = world.VehiclesMap();
  auto addUnits = [&](int side, const char *typeName, const Vector3P &start, const Vector3P &spacing, int count) {
    ArcadeGroup &group = mission.groups.Access(mission.groups.Size());
    group.side = side;
    for (int i = 0; i < count; ++i) {
      Vector3P position = start + spacing * float(i);
      position[1] = TerrainHeight(position.X(), position.Z());
      Ref<Entity> entity = CreateVehicle(position, typeName, true, true, CVSNone, false, false);
      Person *person = CastToPerson(entity.GetRef());
      if (!person) {
        _failures.push_back(std::string("no soldier of ") + typeName);
        return;
      }
      _parts->soldiers.push_back(entity);
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      ArcadeUnit &entry = group.units.Access(group.units.Size());
      entry.vehicle = typeName;
      entry.side = side;
      entry.position = position;
      entry.id = vehicles.Size();
      vehicles.Access(vehicles.Size()) = entity.GetRef();
    }
  };
  addUnits(TWest, "SoldierA", Layout::SideAStart(), backA * 5.0f, SideAUnits);
  addUnits(TEast, "SoldierB", Layout::SideBStart(), Vector3P(5, 0, 0), SideBUnits);
  if (!_failures.empty()) return false;
  // The car, empty beside side B; the template's init statement names it
  // for the scripts.
  Vector3P carAt = Layout::CarPosition();
  carAt[1] = TerrainHeight(carAt.X(), carAt.Z());
  _parts->car = CreateVehicle(carAt, "SceneCar", true, true, CVSNone, false, false);
  if (!dynamic_cast<Transport *>(_parts->car.GetRef())) {
    _failures.push_back("no car of SceneCar");
    return false;
  }
  ArcadeUnit &carInit = mission.emptyVehicles.Access(mission.emptyVehicles.Size());
  carInit.vehicle = "SceneCar";
  carInit.side = ArcadeSide::Empty;
  carInit.position = carAt;
  carInit.id = vehicles.Size();
  carInit.init = "sceneCar = this";
  vehicles.Access(vehicles.Size()) = _parts->car.GetRef();
  if (!world.InitMission(World::GModeArcade, mission)) {
    _failures.push_back("the mission did not start");
    return false;
  }
  for (AIGroup *group : {GroupA(), GroupB()}) {
    if (!group) {
      _failures.push_back("a side has no group");
      return false;
    }
    if (!group->Leader() && group->NUnits() > 0) group->SetLeader(group->GetUnit(0));
    for (int i = 0; i < group->NUnits(); ++i)
      if (AIBrain *unit = group->GetUnit(i)) {
        auto *aiUnit = dynamic_cast<AIUnit *>(unit);
        if (AISubgroup *subgroup = group->GetMainSubgroup(); subgroup && aiUnit && !unit->GetSubgroup())
          subgroup->AddUnit(aiUnit);
        if (Person *person = CastToPerson(unit->GetPerson())) {
          world.AddSensor(person);
          world.AddNewTarget(person);
        }
      }
    if (AISubgroup *subgroup = group->GetMainSubgroup(); subgroup && !subgroup->Leader())
      subgroup->SelectLeader(dynamic_cast<AIUnit *>(group->Leader()));
  }
  // Side A's waypoints: the road's end, the hill top, then seek and destroy
  // around side B's start.
  AutoArray<AIWaypoint> waypoints;
  auto addWaypoint = [&](const Vector3P &at, int type) {
    AIWaypoint &waypoint = waypoints.Access(waypoints.Size());
    waypoint.position = Vector3P(at.X(), TerrainHeight(at.X(), at.Z()), at.Z());
    waypoint.type = type;
  };
  addWaypoint(Layout::RoadEnd(), AIWaypoint::TypeMove);
  addWaypoint(Layout::HillTop(), AIWaypoint::TypeMove);
  addWaypoint(Layout::SideBStart(), AIWaypoint::TypeSeekAndDestroy);
  GroupA()->InitFromTemplate(waypoints, true);
  AutoArray<AIWaypoint> hold;
  AIWaypoint &position = hold.Access(0);
  position.position = Vector3P(Layout::SideBStart().X(), TerrainHeight(Layout::SideBStart().X(), Layout::SideBStart().Z()),
                               Layout::SideBStart().Z());
  position.type = AIWaypoint::TypeHold;
  GroupB()->InitFromTemplate(hold, true);
  // The scripts, with the first soldier of each side as the globals they
  // find the leaders by, and side B's second soldier.
  GameDataNamespace *globals = world.GetMissionNamespace();
  globals->VarSet("unita", ObjectScriptValue(_parts->soldiers.front().GetRef()));
  globals->VarSet("unitb", ObjectScriptValue(_parts->soldiers[SideAUnits].GetRef()));
  globals->VarSet("unitb2", ObjectScriptValue(_parts->soldiers[SideAUnits + 1].GetRef()));
  for (const char *script : {"init.zxs", "minutes.zxs"})
    world.AddScript(NewWorldLineScript(GlobalGameState(), script, GameValue(), globals, -1), false);
  if (AIBrain *leader = GroupA()->Leader()) world.SetCameraOnObject(leader->GetPerson());
  // The mission's display, which lets the world simulate (the interface
  // opens it over a started mission).
  world.CreateMainDisplay();
  if (!world.IsSimulationEnabled()) {
    _failures.push_back("the world does not simulate");
    return false;
  }
  return true;
}

namespace {
std::string ReadBack(const char *name) {
  std::string bytes;
  if (!Platform::ReadWholeFile(name, bytes, 1 << 26)) bytes.clear();
  return bytes;
}
} // namespace

std::string Scene::SaveGame() {
  const char *name = "scene.save";
  if (!_parts->world->SaveGame(name)) return std::string();
  return ReadBack(name);
}

std::string Scene::SaveText() {
  const char *name = "scene.txt";
  if (_parts->world->SaveText(name) != 0) return std::string();
  return ReadBack(name);
}

int Scene::LoadGame(const std::string &bytes) {
  const char *name = "loaded.save";
  _parts->engine.dir.Write(name, bytes);
  const int result = _parts->world->LoadGame(name, nullptr, true);
  _frames = int(Glob().time / int32_t(StepSeconds * 1000));
  for (int minute = 1; minute <= _frames / StepsPerMinute; ++minute) _minutes.push_back(MinuteRecord());
  // The soldiers are the loaded world's persons, in the order of their
  // identities (side A's were made first).
  _parts->soldiers.clear();
  _parts->car.Free();
  EntitiesDistributed &vehicles = _parts->world->Vehicles();
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level)
    for (int i = 0; i < vehicles.Level(level).Size(); ++i) {
      Entity *entity = vehicles.Level(level).EntityAt(i);
      if (entity && CastToPerson(entity)) _parts->soldiers.push_back(entity);
      // The car's crew are out of the landscape's lists, in its seats.
      if (auto *car = dynamic_cast<Transport *>(entity)) {
        _parts->car = car;
        if (Person *driver = car->GetDriver()) _parts->soldiers.push_back(driver);
        for (int seat = 0; seat < car->GetMaxCargo(); ++seat)
          if (Person *cargo = car->GetCargoMan(seat)) _parts->soldiers.push_back(cargo);
      }
    }
  std::sort(_parts->soldiers.begin(), _parts->soldiers.end(), [](const Ref<Entity> &a, const Ref<Entity> &b) {
    return a->GetObjectIdRaw().Encode() < b->GetObjectIdRaw().Encode();
  });

  return result;
}

void Scene::Step(int frames) {
  World &world = *_parts->world;
  for (int i = 0; i < frames; ++i) {
    bool scene = false, hud = false;
    world.Simulate(StepSeconds, scene, hud);
    ++_frames;
    if (_frames % StepsPerMinute == 0) RecordMinute();
  }
}

void Scene::RunToMinute(int minute) {
  const int target = minute * StepsPerMinute;
  if (_frames < target) Step(target - _frames);
}

int Scene::EnemiesKnown(const AIGroup *group) const {
  if (!group) return 0;
  const bool sideA = group == GroupA();
  const size_t from = sideA ? SideAUnits : 0, to = sideA ? SideAUnits + SideBUnits : SideAUnits;
  const std::vector<Ref<Entity>> &soldiers = _parts->soldiers;
  int enemies = 0;
  for (size_t i = from; i < to && i < soldiers.size(); ++i) {
    if (!group->GetTargetList().Contains(soldiers[i])) continue;
    bool knownAsEnemy = false;
    for (int u = 0; u < group->NUnits() && !knownAsEnemy; ++u) {
      const AIBrain *unit = group->GetUnit(u);
      const Target *record = unit ? unit->FindTarget(soldiers[i]) : nullptr;
      knownAsEnemy = record && record->IsKnownBy(unit) && unit->IsEnemy(record->GetSide());
    }
    enemies += knownAsEnemy;
  }
  return enemies;
}

void Scene::RecordMinute() {
  MinuteRecord record;
  auto leaderPosition = [](AIGroup *group) {
    AIBrain *leader = group ? group->Leader() : nullptr;
    Object *person = leader ? leader->GetPerson() : nullptr;
    return person ? person->GetWorldPosition() : Vector3P(NAN, NAN, NAN);
  };
  record.leaderA = leaderPosition(GroupA());
  record.leaderB = leaderPosition(GroupB());
  record.enemiesKnownA = EnemiesKnown(GroupA());
  record.enemiesKnownB = EnemiesKnown(GroupB());
  if (const Transport *car = Car(); car && _parts->soldiers.size() > size_t(SideAUnits + 1)) {
    const Entity *leaderB = _parts->soldiers[SideAUnits], *secondB = _parts->soldiers[SideAUnits + 1];
    record.driverIsLeaderB = car->GetDriver() == leaderB;
    for (int i = 0; i < car->GetMaxCargo(); ++i) record.secondBInCargo |= car->GetCargoMan(i) == secondB;
  }
  record.deepestBelowGround = -1e10f;
  for (const Ref<Entity> &soldier : _parts->soldiers) {
    const Vector3P at = soldier->GetWorldPosition();
    const float below = GLandscape->SurfaceY(at.X(), at.Z()) - at.Y();
    if (below > record.deepestBelowGround) record.deepestBelowGround = below;
  }
  _minutes.push_back(record);
}

} // namespace scenario

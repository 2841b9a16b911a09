#pragma once
// The scene of the scenario: a landscape of 2 km x 2 km (flat ground at
// 10 m with one hill of 40 m, one road, three buildings of a fixture model)
// loaded by the world from the editable world file the scene writes, the
// configuration of two soldier classes, one per side, with a rifle, its
// magazine and ammunition, and of a car with a driver's seat and two cargo
// seats, the models they use, and the mission started through the world's
// mission start: side A's group of four soldiers with its waypoints (the
// road's end, the hill top, then seek and destroy around side B's start),
// side B's group of three soldiers holding a position 1,200 m away with the
// empty car beside them, and two line scripts: the init script makes a
// trigger of 150 m around the hill top that notes when side A gets there,
// and after a minute seats side B's leader and one more soldier in the car;
// the other records the leaders each minute. The scene is stepped by the
// world's own frame step at a fixed 0.05 s, headless, with the random
// generator seeded and the frame's budgets on stopped clocks; what the run
// shows is read by the tests.
#include <memory>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"

class World;
class Landscape;
class AIGroup;
class AIBrain;
class EntityAIType;
class Entity;
class Transport;

namespace scenario {

// Where things are, in world metres (x, z).
struct Layout {
  static constexpr int LandSquares = 64;
  static constexpr float SquareSize = 32.0f; // 64 x 32 m = 2,048 m
  static constexpr float GroundHeight = 10.0f;
  static constexpr float HillHeight = 40.0f;
  static constexpr float HillRadius = 250.0f;
  // Side A starts in the south-west, side B 1,200 m away to the north-east.
  static Vector3P HillTop() { return Vector3P(1000, 0, 900); }
  static Vector3P RoadEnd() { return Vector3P(700, 0, 500); }
  static Vector3P SideAStart() { return Vector3P(400, 0, 400); }
  static Vector3P SideBStart() { return Vector3P(1249, 0, 1249); }
  // The road runs straight from side A's start to the road's end, in
  // pieces of equal length.
  static constexpr int RoadPieces = 10;
  static float RoadLength() { return (RoadEnd() - SideAStart()).Size(); }
  // The car stands empty 10 m north of side B.
  static Vector3P CarPosition() { return Vector3P(1254, 0, 1259); }
};

// The terrain height at a world position (x, z) of the layout.
float TerrainHeight(float x, float z);

// The unit counts of the two sides.
constexpr int SideAUnits = 4;
constexpr int SideBUnits = 3;
// The world's frame step and how many the run takes.
constexpr float StepSeconds = 0.05f;
constexpr int StepsPerMinute = 1200;
constexpr int Minutes = 10;

// One minute's record of the two leaders' positions.
struct MinuteRecord {
  Vector3P leaderA{0, 0, 0};
  Vector3P leaderB{0, 0, 0};
  // How far the lowest living unit stands below the ground (m; negative
  // above it).
  float deepestBelowGround = 0;
  // Whether side B's leader sits in the car's driver's seat and its second
  // soldier in one of its cargo seats.
  bool driverIsLeaderB = false, secondBInCargo = false;
  // How many of the other side's soldiers each side knows as enemies.
  int enemiesKnownA = 0, enemiesKnownB = 0;
};

// The engine, the configuration, the landscape and the world of one run;
// Start builds the mission, Step takes frames. Only one scene exists at a
// time: it owns the engine's globals while it lives.
class Scene {
public:
  explicit Scene(unsigned seed = 1);
  ~Scene();
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;

  // The mission through World::InitMission; false when a part of it could
  // not be made (the reason is on the failure list).
  bool Start();
  // Takes that many frames of the world's step.
  void Step(int frames);
  // Steps to the end of the given simulated minute, recording each minute
  // it passes.
  void RunToMinute(int minute);
  int FramesDone() const { return _frames; }

  // The world's saved game (World::SaveGame) and its text form (SaveText),
  // as the bytes of the file written; empty when the save failed.
  std::string SaveGame();
  std::string SaveText();
  // Loads a saved game's bytes into this scene's world in place of Start:
  // the world's code (0 when it loaded). The frames count on from the
  // saved time.
  int LoadGame(const std::string &bytes);

  World &GetWorld() const;
  AIGroup *GroupA() const;
  AIGroup *GroupB() const;
  const std::vector<MinuteRecord> &Minutes() const { return _minutes; }
  const std::vector<std::string> &Failures() const { return _failures; }
  // The first and the latest lines the engine wrote during the run, and
  // how many it wrote.
  std::vector<std::string> EngineLines() const;
  size_t EngineLineCount() const;
  // The leaders' positions the minute script recorded ("minutePositions").
  std::vector<MinuteRecord> ScriptMinutes() const;
  // A global variable of the mission: whether it is set, and its value as
  // the language writes it (a number, an array of positions, ...).
  bool GetGlobal(const char *name, std::string &text, float *scalar = nullptr) const;
  // The soldiers of both sides, side A's first, and side B's car.
  const std::vector<Ref<Entity>> &Soldiers() const;
  // How many soldiers of the other side the group's list holds and a unit
  // of the group knows as an enemy.
  int EnemiesKnown(const AIGroup *group) const;
  Transport *Car() const;

private:
  struct Parts;
  std::unique_ptr<Parts> _parts;
  std::vector<MinuteRecord> _minutes;
  std::vector<std::string> _failures;
  int _frames = 0;

  void WriteFiles();
  bool LoadConfig();
  // Writes the world file and makes the empty landscape the world loads
  // it into.
  void MakeLandscape();
  void RecordMinute();
};

} // namespace scenario

#pragma once
// An activity an entity runs (getting in, a user-interface action, ...): a
// counted object the entity steps with itself, whose overlay it draws and
// which may lock the entity's own movement. The activity classes fill it
// in; each names its registered type (activityTypes.hpp), through which a
// saved game makes it again before it loads its own members.
#include <cstdint>
#include <cstddef>

#include "El/ParamArchive/activityTypes.hpp"
#include "Es/Framework/appFrame.hpp"

class Entity;

class EntityActivity : public Activity {
public:
  // One step of deltaT seconds at the importance; false when the activity
  // has finished.
  virtual bool Simulate(Entity *entity, float deltaT, int32_t precision) = 0;
  // Draws the activity's overlay.
  virtual void Draw(Entity *entity) {}
  // Whether the entity's own walking and turning wait while it runs.
  virtual bool LocksMovement(const Entity *entity) const { return false; }
};

// An activity driven by the events of an animation context (SStarted,
// SCanceled, SFinished). Its classes keep an ActivityState of their own and
// step and draw through it.
class ActivityAnimation : public EntityActivity {};

// The state of an activity of class T: the member function that steps it
// and the one that draws it, either none. T owns two fixed tables of them,
// T::SimulationTable and T::DrawTable; a state is saved as the index of each
// function in its table, so the order of a table never changes.
template <class T> class ActivityState : public SerializeClass {
public:
  using SimulateFunction = void (T::*)(Entity *entity, float deltaT);
  using DrawFunction = void (T::*)(Entity *entity);

  ActivityState() = default;
  ActivityState(SimulateFunction simulate, DrawFunction drawing) : simulation(simulate), draw(drawing) {}

  void Set(SimulateFunction simulate, DrawFunction drawing) {
    simulation = simulate;
    draw = drawing;
  }
  // No function: the activity ends at its next step.
  void Clear() { Set(nullptr, nullptr); }

  // Runs the simulation function, when set; true while one is set after it.
  bool Simulate(T &owner, Entity *entity, float deltaT) {
    if (simulation) (owner.*simulation)(entity, deltaT);
    return simulation != nullptr;
  }
  void Draw(T &owner, Entity *entity) {
    if (draw) (owner.*draw)(entity);
  }

  // "simulation" and "draw", the functions' indices in their tables (-1 for
  // none). Loading acts in the first pass only; an index outside its table
  // loads as none after a report line.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {
    if (ar.IsSaving()) {
      int32_t func = IndexOf(T::SimulationTable, simulation);
      PAR_CHECK_AS(ar.Serialize("simulation", func, 1), "ar.Serialize(\"simulation\", func, 1)");
      func = IndexOf(T::DrawTable, draw);
      PAR_CHECK_AS(ar.Serialize("draw", func, 1), "ar.Serialize(\"draw\", func, 1)");
      return LSOK;
    }
    if (ar.GetPass() != 1) return LSOK;
    Clear();
    int32_t func = -1;
    PAR_CHECK_AS(ar.Serialize("simulation", func, 1), "ar.Serialize(\"simulation\", func, 1)");
    simulation = FromIndex(T::SimulationTable, func, "simulation");
    func = -1;
    PAR_CHECK_AS(ar.Serialize("draw", func, 1), "ar.Serialize(\"draw\", func, 1)");
    draw = FromIndex(T::DrawTable, func, "draw");
    return LSOK;
  }

  SimulateFunction simulation = nullptr;
  DrawFunction draw = nullptr;

private:
  template <class F, size_t N> static int32_t IndexOf(const F (&table)[N], F function) {
    if (!function) return -1;
    for (size_t i = 0; i < N; ++i)
      if (table[i] == function) return static_cast<int32_t>(i);
    return -1;
  }
  template <class F, size_t N> static F FromIndex(const F (&table)[N], int32_t index, const char *key) {
    if (index == -1) return nullptr;
    if (index < -1 || index >= static_cast<int32_t>(N)) {
      LogReportLine("State function index %d out of range in \"%s\"", index, key);
      return nullptr;
    }
    return table[index];
  }
};

// The type object of the screen's fade-in (ActivityFadeIn, entityAI.hpp),
// built on first use.
const ActivityClassTypeInfo &ActivityTypeFadeIn();

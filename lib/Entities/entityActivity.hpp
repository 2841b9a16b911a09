#pragma once
// An activity an entity runs (getting in, a user-interface action, ...): a
// counted object the entity steps with itself, whose overlay it draws and
// which may block the entity's other actions. The activity classes fill it
// in; each names its registered type (activityTypes.hpp), through which a
// saved game makes it again before it loads its own members.
#include <cstdint>

#include "El/ParamArchive/activityTypes.hpp"

class Entity;

class EntityActivity : public Activity {
public:
  // One step of deltaT seconds at the importance; false when the activity
  // has finished.
  virtual bool Simulate(Entity *entity, float deltaT, int32_t precision) = 0;
  // Draws the activity's overlay.
  virtual void Draw(Entity *entity) {}
  // Whether the activity keeps the entity from doing anything else.
  virtual bool IsBlocking() const { return false; }
};

// The type object of the screen's fade-in (ActivityFadeIn, entityAI.hpp),
// built on first use.
const ActivityClassTypeInfo &ActivityTypeFadeIn();

#pragma once
// What the radio message tests share: entities with no model of their own
// for persons, vehicles and targets, a world whose camera unit the test
// names and its installation with the clock, and a prepared sentence with
// readers of its parameters.
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace radiotest {

class RadioEntity : public EntityAIFull {
public:
  RadioEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAIFull(shape, type, CreateObjectId{}) {}
};

// A WEST unit of the group walking as a new person of the type at the
// position; the person and the unit join the lists that keep them.
inline AIBrain *AddWalkingUnit(AIGroup &group, EntityAIType *type, LODShapeWithShadow *model,
                               const Vector3P &position, std::vector<Ref<RadioEntity>> &entities,
                               std::vector<Ref<AIBrain>> &units) {
  Ref<RadioEntity> person = new RadioEntity(model, type);
  person->Move(position);
  entities.push_back(person);
  Ref<AIBrain> unit = new AIBrain;
  unit->SetSide(TWest);
  unit->SetPerson(person);
  group.AddUnit(unit);
  units.push_back(unit);
  return unit;
}

class CameraUnitWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

// The world and the clock's reading are the game's while it lives; the
// previous ones come back after.
class InstalledWorld {
public:
  InstalledWorld(World &world, int32_t time) : _previousWorld(GWorld), _previousTime(Glob().time) {
    GWorld = &world;
    Glob().time = time;
  }
  ~InstalledWorld() {
    Glob().time = _previousTime;
    GWorld = _previousWorld;
  }
  InstalledWorld(const InstalledWorld &) = delete;
  InstalledWorld &operator=(const InstalledWorld &) = delete;

private:
  World *_previousWorld;
  int32_t _previousTime;
};

// A message's sentence name and its parameters (number 1 first).
struct Said {
  std::string name;
  RadioSentence params;
};

inline Said Say(const RadioMessage &message) {
  Said said;
  said.name = message.PrepareSentence(said.params).Data();
  return said;
}

// The words of the parameter's plain form, separated by spaces.
inline std::string Words(const SentenceParam *param) {
  AutoArray<RadioWord> words;
  param->AppendWords(words, SentencePauses{}, 1);
  std::string text;
  for (int i = 0; i < words.Size(); ++i) text += (i ? " " : "") + std::string(words[i].word.Data());
  return text;
}

inline std::string Text(const Said &said, int number) { return said.params[number - 1]->GetText(1).Data(); }

// The unit of a unit parameter; null for none or another kind.
inline AIBrain *UnitOf(const Said &said, int number) {
  const auto *unit = dynamic_cast<const SentenceParamUnit *>(said.params[number - 1].GetRef());
  return unit ? unit->GetUnit() : nullptr;
}

} // namespace radiotest

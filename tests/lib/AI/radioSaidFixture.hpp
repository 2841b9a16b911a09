#pragma once
// What the radio message tests share: entities with no model of their own
// for persons, vehicles and targets, a world whose camera unit the test
// names, and a prepared sentence with readers of its parameters.
#include <string>

#include "lib/AI/aiRadio.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/world.hpp"

namespace radiotest {

class RadioEntity : public EntityAIFull {
public:
  RadioEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAIFull(shape, type, CreateObjectId{}) {}
};

class CameraUnitWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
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

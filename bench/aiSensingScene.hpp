#pragma once
// The scene the sensing and tracking benchmarks share: a WEST entity with
// its unit, group and centre (the centre an enemy of EAST), and EAST
// entities with a model of radius 4 placed by the benchmark, each with a
// record of the group. The world time is 300000 ms while the scene lives.
#include <cmath>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"

namespace aibench {

// A type of the side with sight and hearing 1 and the crew's senses.
class SensingType : public EntityAIType {
public:
  SensingType(const char *name, int side, int senses = 0) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _side = side;
    _sensitivity = 1.0f;
    _sensitivityEar = 1.0f;
    _commanderCanSee = senses;
  }
  bool IsAbstract() const override { return false; }
};

class SensingScene {
public:
  explicit SensingScene(const char *ownType, int senses = 0) : previousTime(Glob().time) {
    Glob().time = 300000;
    model = new LODShapeWithShadow();
    model->_boundingSphere = 4.0f;
    ownerType = new SensingType(ownType, TWest, senses);
    carrier = new SensingType("Carrier", TEast);
    centre = new AICenter(TWest);
    centre->SetFriendship(TEast, 0.0f);
    group = new AIGroup;
    (void)centre->AddGroup(group, 1);
    self = new EntityAIFull(model, ownerType, CreateObjectId{});
    self->SetSide(TWest);
    unit = new AIBrain;
    unit->SetSide(TWest);
    unit->SetPerson(self);
    group->AddUnit(unit);
    self->SetCrewBrains(unit, unit, nullptr);
  }
  ~SensingScene() {
    self->SetCrewBrains(nullptr, nullptr, nullptr);
    records.clear();
    entities.clear();
    self = nullptr;
    unit = nullptr;
    group = nullptr;
    centre = nullptr;
    Glob().time = previousTime;
  }
  SensingScene(const SensingScene &) = delete;
  SensingScene &operator=(const SensingScene &) = delete;

  // An EAST entity at the distance from the origin in the direction of the
  // angle (about the vertical), and a record of it, both kept.
  TargetInGroup *AddEnemy(float distance, float angle) {
    Ref<EntityAIFull> entity = new EntityAIFull(model, carrier, CreateObjectId{});
    entity->SetSide(TEast);
    entity->SetPosition(Vector3P(distance * std::sin(angle), 0, distance * std::cos(angle)));
    entities.push_back(entity);
    Ref<TargetInGroup> record = new TargetInGroup(group);
    record->InitFromEntity(entity);
    records.push_back(record);
    return record.GetRef();
  }

  int32_t previousTime;
  Ref<LODShapeWithShadow> model;
  Ref<SensingType> ownerType, carrier;
  Ref<AICenter> centre;
  Ref<AIGroup> group;
  Ref<EntityAIFull> self;
  Ref<AIBrain> unit;
  std::vector<Ref<EntityAIFull>> entities;
  std::vector<Ref<TargetInGroup>> records;
};

} // namespace aibench

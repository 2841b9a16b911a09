// The supply reach of AI entities and which sides a unit counts as enemy.
#include <gtest/gtest.h>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"

namespace {

// An AI type whose supply point and radius the test sets.
class SupplyReachType : public EntityAIType {
public:
  SupplyReachType(const Vector3P &point, float radius) : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _supplyPoint = point;
    _supplyRadius = radius;
  }
  bool IsAbstract() const override { return false; }
};

TEST(EntityAISupply, TheReachIsTheSupplyRadiusPlusOneAndAtMostFortyMetres) {
  struct Case {
    float radius;
    float distance;
    bool reached;
  };
  // A person without a model has no radius of its own.
  const Case cases[] = {
      {2, 2.9f, true}, {2, 3.1f, false}, {0, 0.99f, true}, {50, 39.9f, true}, {50, 40.1f, false},
  };
  Ref<SupplyReachType> personType = new SupplyReachType(VZero, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.distance);
    Ref<SupplyReachType> type = new SupplyReachType(Vector3P(0, 0, 2), c.radius);
    Ref<EntityAI> depot = new EntityAI(nullptr, type, CreateObjectId{});
    Matrix4P frame;
    frame.SetRotationY(1.5707964f);
    frame.SetPosition(Vector3P(100, 0, 50));
    depot->SetTransform(frame);
    const Vector3P supply = frame.FastTransform(Vector3P(0, 0, 2));
    Ref<Person> person = new Person(nullptr, personType, CreateObjectId{});
    person->SetPosition(supply + Vector3P(0, 0, c.distance));
    EXPECT_EQ(depot->IsInSupplyRange(person), c.reached);
  }
  Ref<SupplyReachType> type = new SupplyReachType(VZero, 2);
  Ref<EntityAI> depot = new EntityAI(nullptr, type, CreateObjectId{});
  EXPECT_FALSE(depot->IsInSupplyRange(nullptr));
}

TEST(EntityAISupply, EnemySides) {
  struct Case {
    int own, other;
    bool enemy;
  };
  // EAST 0, WEST 1, GUER 2, CIV 3, UNKNOWN 4, ENEMY 5.
  const Case cases[] = {{0, 1, true}, {1, 0, true}, {1, 2, true}, {1, 1, false}, {1, 3, false},
                        {1, 4, false}, {3, 1, false}, {4, 0, false}, {3, 5, true}, {0, 5, true}};
  for (const Case &c : cases) {
    AIBrain brain;
    brain.SetSide(c.own);
    EXPECT_EQ(brain.IsEnemy(c.other), c.enemy) << c.own << " " << c.other;
  }
}

} // namespace

// Script values of objects: the OBJECT type, and the soft link that lets an
// object go while script values still name it.
#include <gtest/gtest.h>

#include "El/Evaluator/gameState.hpp"
#include "lib/World/gameValueExt.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace gamevalueexttest {

TEST(GameValueExt, HoldsASoftLinkToTheObject) {
  Ref<entitytest::TestType> type = new entitytest::TestType;
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, type);
  const GameValue value = GameValueExt(entity);
  EXPECT_TRUE(value.GetType() == GameObjectType());
  EXPECT_EQ(GlobalGameState().FindType("OBJECT"), GameObjectType().Record(0)) << "registered with the evaluator";
  EXPECT_EQ(GetValueObject(value), static_cast<Object *>(entity.GetRef()));
  EXPECT_TRUE(value.IsEqualTo(GameValueExt(entity)));
  EXPECT_EQ(GetValueObject(GameValue(1.0f)), nullptr);

  entity.Free();
  EXPECT_EQ(GetValueObject(value), nullptr) << "the object is gone";
  EXPECT_STREQ(value.GetText().Data(), "<NULL-object>");
}

} // namespace gamevalueexttest

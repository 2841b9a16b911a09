// The draw lock of a model level: one unlock of the level's handle for each
// lock, however often Unlock runs, and the geometry registration released.
#include <gtest/gtest.h>

#include <memory>

#include "lib/Objects/shapeBank.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"

namespace drawlocktest {

// A level handle that counts its locks; another holder's lock is one
// already there.
class CountingShapeRef : public ShapeRef {
public:
  using ShapeRef::ShapeRef;
  void Lock() override { ++locks; }
  void Unlock() override { --locks; }
  bool IsLocked() const override { return locks > 0; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
  int locks = 1;
};

struct DrawLockLevel {
  DrawLockLevel() : level(new Shape()), handle(new CountingShapeRef(level)) {}
  ~DrawLockLevel() { handle->SetShape(nullptr); }
  Ref<Shape> level;
  Ref<CountingShapeRef> handle;
};

TEST(ShapeDrawLockTest, LockAndUnlockLeaveTheHandleAsBeforeAndReleaseTheGeometry) {
  DrawLockLevel rig;
  rig.level->SetLoadSource(std::make_unique<ShapeLoadSource>());
  ShapeDrawLock lock;
  lock.Lock(rig.level);
  EXPECT_EQ(rig.handle->locks, 2);
  lock.LockGeometry();
  EXPECT_TRUE(rig.level->IsGeometryLocked());
  lock.Unlock();
  EXPECT_EQ(rig.handle->locks, 1);
  EXPECT_FALSE(rig.level->IsGeometryLocked());
  EXPECT_EQ(lock.GetLevel(), nullptr);
  GShapes().ForgetGeometry(rig.level);
}

TEST(ShapeDrawLockTest, ASecondUnlockAndTheDestructorUnlockNoFurther) {
  DrawLockLevel rig;
  {
    ShapeDrawLock lock;
    lock.Lock(rig.level);
    lock.Unlock();
    // The other holder's lock stays.
    lock.Unlock();
    EXPECT_EQ(rig.handle->locks, 1);
  }
  EXPECT_EQ(rig.handle->locks, 1);
  {
    ShapeDrawLock lock;
    lock.Lock(rig.level);
    EXPECT_EQ(rig.handle->locks, 2);
  }
  EXPECT_EQ(rig.handle->locks, 1) << "the destructor unlocks what is left";
}

} // namespace drawlocktest

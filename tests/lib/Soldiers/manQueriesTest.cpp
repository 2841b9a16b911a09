// A man's answers to the entity-AI queries: his kind, the death progress,
// how visible and audible he is, his supply needs and the respawn
// equipment.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

constexpr float MqtTol = 1e-5f;

class ManQueriesTest : public manaimtest::ManAimTest {
protected:
  // Twelve magazine slots and a primary weapon slot; respawn lists of two
  // magazines and one weapon.
  std::string AdjustConfig(std::string text) const override {
    text = manaimtest::ReplaceOnce(text, "weaponSlots = 0;", "weaponSlots = 3073;");
    text = manaimtest::ReplaceOnce(text, "class AimMag { count = 30;", "class AimMag { type = 256; count = 30;");
    text = manaimtest::ReplaceOnce(text, "respawnMagazines[] = {};", "respawnMagazines[] = {\"AimMag\", \"AimMag\"};");
    return manaimtest::ReplaceOnce(text, "respawnWeapons[] = {};", "respawnWeapons[] = {\"Nimble\"};");
  }
  Ref<manaimtest::RecoilSoldier> Placed(const char *move = "Free") {
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(move);
    man->SetTransform(MIdentity);
    return man;
  }
};

} // namespace

TEST_F(ManQueriesTest, KindFollowsTheTypeAndDeathProgressTakesTwoSeconds) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  EXPECT_FALSE(man->IsNotMan());
  const int32_t now = Glob().time;
  struct Case {
    const char *what;
    bool dead;
    int32_t killed;
    float progress;
  } cases[] = {
      {"alive", false, now - 1000, 0},
      {"death not noted yet", true, 0, 0},
      {"one second after death", true, now - 1000, 0.5f},
      {"three seconds after death", true, now - 3000, 1},
      {"death time ahead", true, now + 1000, 0},
      // A difference in 32 bits would wrap to a negative value here.
      {"death long ago", true, INT32_MIN + 10, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    man->SetDead(c.dead);
    man->_whenKilled = c.killed;
    EXPECT_NEAR(man->GetDeathProgress(), c.progress, MqtTol);
  }
}

TEST_F(ManQueriesTest, VisibilityFollowsFiringMoveSizeAndSunkBody) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  const float base = man->EntityAIFull::Visible();
  ASSERT_GT(base, 0);
  struct Case {
    const char *what;
    float fire, hide, visible;
  } cases[] = {
      {"fired a moment ago", 1.5f, 0.4f, 1.5f},
      {"half size, partly sunk", 0, 0.4f, base * 0.3f},
      {"standing, half size", 0, 0, base * 0.5f},
      {"sunk completely", 0, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    man->SetFireVisibility(c.fire, 0, Glob().time);
    man->_hideBody = c.hide;
    EXPECT_NEAR(man->Visible(), c.visible, MqtTol);
  }
  man->SetFireVisibility(1.5f, 0, Glob().time);
  EXPECT_NEAR(man->VisibleMovement(), 1.5f, MqtTol);
}

TEST_F(ManQueriesTest, AudibleFromSpeedScreamAndFiring) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  const int32_t now = Glob().time;
  struct Case {
    const char *what;
    float speed, fire;
    int32_t screamed;
    float audible;
  } cases[] = {
      {"walking at 4 m/s", 4, 0, ManTime::Never, 2},
      {"running fast is limited", 20, 0, ManTime::Never, 4},
      {"still, screamed 10 s ago", 0, 0, now - 10000, 1.2f},
      {"still, screamed 31 s ago", 0, 0, now - 31000, 0.05f},
      {"still, never screamed", 0, 0, ManTime::Never, 0.05f},
      {"scream time ahead", 0, 0, now + 1000, 0.05f},
      {"fired", 0, 3, ManTime::Never, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    man->SetEntitySpeed(Vector3P(c.speed, 0, 0));
    man->SetFireVisibility(0, c.fire, now);
    man->_whenScreamed = c.screamed;
    EXPECT_NEAR(man->Audible(), c.audible, MqtTol);
  }
}

TEST_F(ManQueriesTest, MedicalNeedAndWalking) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  const ManType *manType = man->GetManType();
  ASSERT_GE(manType->GetHitBody(), 0);
  ASSERT_GE(manType->GetHitHands(), 0);
  ASSERT_GE(manType->GetHitLegs(), 0);
  struct Case {
    const char *what;
    int hit;
    float hitDamage, total;
    bool dead;
    float need;
  } cases[] = {
      {"body 0.2, total 0.2", manType->GetHitBody(), 0.2f, 0.2f, false, 0.2f},
      {"body 0.2, total 0.04", manType->GetHitBody(), 0.2f, 0.04f, false, 0},
      {"hands 0.4", manType->GetHitHands(), 0.4f, 0, false, 0.4f},
      {"total above 1", -1, 0, 1.2f, false, 1},
      {"dead", manType->GetHitHands(), 0.4f, 0.5f, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    man->SetDamageValue(c.total);
    if (c.hit >= 0) man->SetHitPartDamage(nullptr, c.hit, c.hitDamage, false);
    man->SetDead(c.dead);
    EXPECT_NEAR(man->GetMedicalNeed(), c.need, MqtTol);
    man->SetDamageValue(0);
    if (c.hit >= 0) man->SetHitPartDamage(nullptr, c.hit, 0, false);
    man->SetDead(false);
  }
  EXPECT_FLOAT_EQ(man->NeedsRepair(), 0);
  EXPECT_FLOAT_EQ(man->NeedsRefuel(), 0);
  man->SetHitPartDamage(nullptr, manType->GetHitLegs(), 0.89f, false);
  EXPECT_TRUE(man->CanWalk());
  man->SetHitPartDamage(nullptr, manType->GetHitLegs(), 0.9f, false);
  EXPECT_FALSE(man->CanWalk());
}

TEST_F(ManQueriesTest, RiflemanWithoutMagazinesNeedsAmmunition) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  {
    banktest::FrameLines quiet;
    ASSERT_GE(man->AddWeaponByName("Nimble", true), 0);
  }
  EXPECT_FLOAT_EQ(man->NeedsRearm(), 0) << "no brain";
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  EXPECT_FLOAT_EQ(man->NeedsRearm(), 1);
  // Three one-slot magazines of five primary slots: 4 x 2 free over 4 x 5.
  {
    banktest::FrameLines quiet;
    for (int i = 0; i < 3; ++i) ASSERT_GE(man->AddMagazineByName("AimMag", false), 0);
  }
  EXPECT_NEAR(man->NeedsRearm(), 0.4f, MqtTol);
  man->SetDead(true);
  EXPECT_FLOAT_EQ(man->NeedsRearm(), 0) << "dead";
  man->SetDead(false);
  man->SetBrain(nullptr);
}

TEST_F(ManQueriesTest, RespawnEquipmentAddsMagazinesThenWeapons) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  {
    banktest::FrameLines quiet;
    man->AddRespawnEquipment();
  }
  const WeaponsState &state = man->GetWeaponsState();
  ASSERT_EQ(state.GetMagazines().Size(), 2);
  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    ASSERT_TRUE(magazine && magazine->GetType());
    EXPECT_STREQ(magazine->GetType()->GetName().Data(), "AimMag");
  }
  ASSERT_EQ(state.GetWeapons().Size(), 1);
  EXPECT_STREQ(state.GetWeapons()[0]->GetName().Data(), "Nimble");
}

// A flag entity that records the owner it is given and shows a texture.
namespace {
class MqtFlag : public EntityAI {
public:
  using EntityAI::EntityAI;
  Texture *GetFlagTexture() const override { return texture.GetRef(); }
  void SetFlagOwner(Person *person) override {
    owner = person;
    ++calls;
  }
  Ref<Texture> texture;
  Person *owner = nullptr;
  int calls = 0;
};
} // namespace

TEST_F(ManQueriesTest, CarriedFlagOperationsGoToTheFlag) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  Ref<manaimtest::RecoilSoldier> other = Placed();
  EXPECT_EQ(man->GetFlagTexture(), nullptr);
  man->SetFlagOwner(other);  // nothing to forward to
  Ref<MqtFlag> flag = new MqtFlag(type.GetRef(), false);
  {
    banktest::FrameLines quiet;
    flag->texture = GlobLoadTexture("data\\plain.paa");
  }
  ASSERT_TRUE(flag->texture);
  man->SetFlagCarrier(flag);
  EXPECT_EQ(man->GetFlagTexture(), flag->texture.GetRef());
  man->SetFlagOwner(other);
  EXPECT_EQ(flag->owner, other.GetRef());
  EXPECT_EQ(flag->calls, 1);
}

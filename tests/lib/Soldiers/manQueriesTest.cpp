// A man's answers to the entity-AI queries: his kind, the death progress,
// the debug text, where he looks, how visible, audible and exposed he is,
// his weapons while they are disabled, his cargo, his supply needs, the
// respawn equipment and the carried flag.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

// Tolerance shared by the float comparisons of this file, except where a test gives its own.
constexpr float MqtTol = 1e-5f;

class ManQueriesTest : public manaimtest::ManAimTest {
protected:
  // Twelve magazine slots and a primary weapon slot; respawn lists of two
  // magazines and one weapon.
  std::string AdjustConfig(std::string text) const override {
    // 3073 is 12 * 256 + 1. A magazine of type 256 takes one of the twelve magazine slots, and the
    // 1 is the primary weapon's slot.
    text = manaimtest::ReplaceOnce(text, "weaponSlots = 0;", "weaponSlots = 3073;");
    text = manaimtest::ReplaceOnce(text, "class AimMag { count = 30;", "class AimMag { type = 256; count = 30;");
    // The same magazine is named twice on purpose, so the respawn test can see that a repeated
    // name gives a second magazine.
    text = manaimtest::ReplaceOnce(text, "respawnMagazines[] = {};", "respawnMagazines[] = {\"AimMag\", \"AimMag\"};");
    return manaimtest::ReplaceOnce(text, "respawnWeapons[] = {};", "respawnWeapons[] = {\"Nimble\"};");
  }
  Ref<manaimtest::RecoilSoldier> Placed(const char *move = "Free") {
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(move);
    // At the origin without rotation, the man's own axes are the world's axes, and the tests can
    // write positions and directions directly.
    man->SetTransform(MIdentity);
    return man;
  }
  // The rifle with a magazine loaded in its slot, selected; the slot.
  static int Armed(Man &man) {
    banktest::FrameLines quiet;
    // The helper returns a value, so it uses EXPECT. The ASSERT macros of gtest return without one
    // and work only in void functions.
    EXPECT_GE(man.AddWeaponByName("Nimble", true), 0);
    EXPECT_GE(man.AddMagazineByName("AimMag", true), 0);
    WeaponsState &state = man.GetWeaponsState();
    EXPECT_GT(state.CountSlots(), 0);
    // Loads the first magazine of the man's list into slot 0, so the helper is meant for a man who
    // carries nothing yet.
    state.AttachMagazine(state.GetSlot(0)._muzzle, state.GetMagazines()[0]);
    state.SelectWeapon(&man, 0);
    return 0;
  }
};

Matrix3P MqtRotY(float angle) {
  Matrix3P m;
  m.SetRotationY(angle);
  return m;
}

void MqtExpectNear(const Vector3P &a, const Vector3P &b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], MqtTol) << "component " << i;
}

} // namespace

TEST_F(ManQueriesTest, KindFollowsTheTypeAndDeathProgressTakesTwoSeconds) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  EXPECT_FALSE(man->IsNotMan());
  // The table's times are counted from this moment, and the clock stands still while the rows run.
  const int32_t now = Glob().time;
  // Progress is the time since death over 2000 ms, kept between 0 and 1: 1000 ms give 0.5, 3000 ms
  // give 1. A death time of 0 means none is noted, and one in the future gives 0 as well.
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
  // The qualified call asks the base class alone. Its answer is the scale for the rows below, and
  // it must be above 0 or those rows would compare nothing.
  const float base = man->EntityAIFull::Visible();
  ASSERT_GT(base, 0);
  // Without firing, the base is multiplied by the size of 0.5 in this move and by the part of the
  // body not yet sunk: 0.5 * (1 - 0.4) = 0.3. The firing value of 1.5 is reduced by neither.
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
  // The body is still sunk completely from the last row, yet the firing value comes through in
  // full.
  EXPECT_NEAR(man->VisibleMovement(), 1.5f, MqtTol);
}

TEST_F(ManQueriesTest, AudibleFromSpeedScreamAndFiring) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  const int32_t now = Glob().time;
  // Speed counts half and stops at 4, so 4 m/s give 2 and 20 m/s give 4. A still man keeps 0.05. A
  // scream gives 1.2 after 10 s and nothing more after 31 s, and one that lies in the future does
  // not count.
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
    // The second value is the audible one; the first, for visibility, stays 0 here.
    man->SetFireVisibility(0, c.fire, now);
    man->_whenScreamed = c.screamed;
    EXPECT_NEAR(man->Audible(), c.audible, MqtTol);
  }
}

TEST_F(ManQueriesTest, MedicalNeedAndWalking) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  const ManType *manType = man->GetManType();
  // The table uses -1 for a row without a hit part, so real parts must have indices from 0 up.
  ASSERT_GE(manType->GetHitBody(), 0);
  ASSERT_GE(manType->GetHitHands(), 0);
  ASSERT_GE(manType->GetHitLegs(), 0);
  // A damaged body part counts only together with enough total damage: 0.2 with a total of 0.2
  // gives 0.2, but with 0.04 it gives 0. The hands count even with a total of 0. A total of 1.2 is
  // cut to 1, and a dead man needs nothing.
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
    // One man serves all rows, so the total, the part and the death flag go back to their start
    // before the next row.
    man->SetDamageValue(0);
    if (c.hit >= 0) man->SetHitPartDamage(nullptr, c.hit, 0, false);
    man->SetDead(false);
  }
  EXPECT_FLOAT_EQ(man->NeedsRepair(), 0);
  EXPECT_FLOAT_EQ(man->NeedsRefuel(), 0);
  // The limit lies at 0.9 itself: just below it he still walks, at it he does not.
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
  // The brain is what makes the need count. With a rifle and no magazine it is at its highest, 1.
  EXPECT_FLOAT_EQ(man->NeedsRearm(), 1);
  // Three one-slot magazines of five primary slots: 4 x 2 free over 4 x 5.
  {
    banktest::FrameLines quiet;
    for (int i = 0; i < 3; ++i) ASSERT_GE(man->AddMagazineByName("AimMag", false), 0);
  }
  // Two of the five slots are still free, which gives 8 / 20 = 0.4.
  EXPECT_NEAR(man->NeedsRearm(), 0.4f, MqtTol);
  man->SetDead(true);
  EXPECT_FLOAT_EQ(man->NeedsRearm(), 0) << "dead";
  man->SetDead(false);
  // The man lets go of the unit before the local references are released.
  man->SetBrain(nullptr);
}

TEST_F(ManQueriesTest, RespawnEquipmentAddsMagazinesThenWeapons) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  {
    banktest::FrameLines quiet;
    man->AddRespawnEquipment();
  }
  const WeaponsState &state = man->GetWeaponsState();
  // Two magazines and one weapon are what AdjustConfig put into the respawn lists.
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
// Its overrides record what the man passes on, so the test can tell a forwarded call from one he
// kept to himself.
class MqtFlag : public EntityAI {
public:
  using EntityAI::EntityAI;
  Texture *GetFlagTexture() const override { return texture.GetRef(); }
  void SetFlagOwner(Person *person) override {
    owner = person;
    ++calls;
  }
  void CancelTakeFlag() override { ++releases; }
  Ref<Texture> texture;
  Person *owner = nullptr;
  int calls = 0, releases = 0;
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
  // Without a loaded texture the comparison below would match two null pointers and show nothing.
  ASSERT_TRUE(flag->texture);
  man->SetFlagCarrier(flag);
  EXPECT_EQ(man->GetFlagTexture(), flag->texture.GetRef());
  man->SetFlagOwner(other);
  EXPECT_EQ(flag->owner, other.GetRef());
  EXPECT_EQ(flag->calls, 1);
  man->CancelTakeFlag();
  EXPECT_EQ(flag->releases, 1);
  man->SetFlagCarrier(nullptr);
  man->CancelTakeFlag();  // nothing to forward to
  // The count stays at 1, so the flag hears no more from the man once he has put it down.
  EXPECT_EQ(flag->releases, 1);
  EXPECT_EQ(man->GetFlagTexture(), nullptr);
}

TEST_F(ManQueriesTest, TheNewQueriesAnswerThroughTheEntity) {
  Ref<manaimtest::RecoilSoldier> man = Placed("Unarmed");
  // Asking through a reference to the base class shows that the man's answers are overrides found
  // by a virtual call.
  const EntityAI &entity = *man;
  EXPECT_FALSE(entity.IsNotMan());
  EXPECT_TRUE(entity.WeaponsDisabled());
  EXPECT_TRUE(entity.CanWalk());
  // Entities other than men keep the base answers.
  const EntityAI &plain = *static_cast<EntityAI *>(man.GetRef());
  // A call qualified with the class name skips the virtual lookup, so the same man yields the
  // answers of the base class.
  EXPECT_TRUE(plain.EntityAI::IsNotMan());
  EXPECT_FALSE(plain.EntityAI::WeaponsDisabled());
  EXPECT_FLOAT_EQ(plain.EntityAI::GetExposure(100), 1);
  EXPECT_FLOAT_EQ(plain.EntityAI::GetTargetRadius(), 0.25f * man->GetRadius());
}

TEST_F(ManQueriesTest, DebugTextStartsWithTheModeAndTheWantedSpeed) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  // The text shows the wanted speed times 3.6 with one decimal: 5 becomes 18.0, and -1.5 further
  // down becomes -5.4.
  man->_walkSpeedWantedZ = 5;
  const std::string base = man->Person::DebugText().Data();
  EXPECT_EQ(std::string(man->DebugText().Data()), "Prep spdw 18.0 " + base) << "no weapon selected";
  Armed(*man);
  WeaponsState &state = man->GetWeaponsState();
  // A fire command that is only prepared reads the same as having no weapon. Once this is off, the
  // name of the weapon's mode takes the place of "Prep".
  state._fire._firePrepareOnly = true;
  EXPECT_EQ(std::string(man->DebugText().Data()), "Prep spdw 18.0 " + base) << "fire only prepared";
  state._fire._firePrepareOnly = false;
  man->_walkSpeedWantedZ = -1.5f;
  EXPECT_EQ(std::string(man->DebugText().Data()), "Single spdw -5.4 " + base);
}

TEST_F(ManQueriesTest, EyeAndWantedLookDirectionsInWorldSpace) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  // The body's turn of 0.3 and the head's turn of 0.5 add up to 0.8. The positions have no
  // influence, because the result is a direction.
  man->SetTransform(Matrix4P(MqtRotY(0.3f), Vector3P(10, 0, 5)));
  man->_headTrans = Matrix4P(MqtRotY(0.5f), Vector3P(0, 1, 0));
  MqtExpectNear(man->GetHolderEyeDirection(TurretContext()), Man::DirectionFromAngles(0.8f, 0));

  // The wanted heading is the sum of three values and the elevation the sum of two, and each sum
  // is limited afterwards. The first row gives 0.2 + 0.1 + 0.1 = 0.4 and 0.1 + 0.05 = 0.15; the
  // second would reach 3 and stops at 90 degrees.
  struct Case {
    const char *what;
    float lookY, input, contY, lookX, contX;
    float heading, elevation;
  } cases[] = {
      {"the wanted look with the head inputs", 0.2f, 0.1f, 0.1f, 0.1f, 0.05f, 0.4f, 0.15f},
      {"turned beyond the view's 90 degrees", 2, 0.5f, 0.5f, 0, 0, 1.5707964f, 0},
      {"raised beyond the view's 60 degrees", 0, 0, 0, 1.5f, 0.5f, 0, 1.0471976f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    man->_lookYRotWanted = c.lookY;
    man->_headYRotInput = c.input;
    man->_headYRotWantedCont = c.contY;
    man->_lookXRotWanted = c.lookX;
    man->_headXRotWantedCont = c.contX;
    MqtExpectNear(man->GetLookDirectionWanted(), man->Transform().Rotate(Man::DirectionFromAngles(c.heading, c.elevation)));
  }
  // The wanted look heads where the look goes once it gets there.
  man->_lookYRotWanted = man->_lookYRot = 0.6f;
  man->_lookXRotWanted = man->_lookXRot = -0.2f;
  // The last row left values here that would still be added to the wanted look.
  man->_headYRotInput = man->_headYRotWantedCont = man->_headXRotWantedCont = 0;
  MqtExpectNear(man->GetLookDirectionWanted(), man->Transform().Rotate(man->GetLookDirection()));
}

TEST_F(ManQueriesTest, ExposureBlendsTheVegetationCoverOverDistance) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  VegetationCover &cover = man->GetVegetationCover();
  // Exposure is 1 minus the cover: 0.4 up to 50 m and 0.8 from 300 m on. Between them it runs in a
  // straight line, so 175 m, halfway, gives 0.6.
  cover.SetCover(0.6f, 0.2f);
  struct Case {
    float distance, exposure;
  } cases[] = {{30, 0.4f}, {50, 0.4f}, {175, 0.6f}, {300, 0.8f}, {400, 0.8f}};
  for (const Case &c : cases) EXPECT_NEAR(man->GetExposure(c.distance), c.exposure, MqtTol) << c.distance;
  EXPECT_EQ(cover.GetSampleCount(), 1) << "one sample while standing";
  // A new sample is taken only after a move of more than 5 m. Exactly 5 keeps the old one, while
  // the next position is about 5.08 m from the origin and brings a second.
  man->SetPosition(Vector3P(3, 0, 4));  // exactly 5 m
  man->GetExposure(100);
  EXPECT_EQ(cover.GetSampleCount(), 1);
  man->SetPosition(Vector3P(3, 0, 4.1f));
  man->GetExposure(100);
  EXPECT_EQ(cover.GetSampleCount(), 2);
  MqtExpectNear(cover.GetSamplePosition(), Vector3P(3, 0, 4.1f));
}

TEST_F(ManQueriesTest, TargetRadiusAndTheSensorRecord) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  ASSERT_GT(man->GetShape()->BoundingSphere(), 0);
  EXPECT_NEAR(man->GetTargetRadius(), man->GetShape()->BoundingSphere() * 0.2293578f, MqtTol);

  man->SetPosition(Vector3P(2, 10, 0));
  man->_leanZRot = 0.3f;
  man->_aimingPositionWorld = Vector3P(2, 11.4f, 0.2f);
  SensorPos record;
  man->StoreVisibilityPos(record);
  MqtExpectNear(record.pos, Vector3P(2, 10, 0));
  EXPECT_NEAR(record.optional[0], 0.3f, MqtTol);
  // The second extra value is the height of the aiming point above the man's position, 11.4 - 10.
  EXPECT_NEAR(record.optional[1], 1.4f, MqtTol);
  // Moved 3 m, leaning 0.4 the other way, aiming 0.2 lower: 3 + 0.4 + 0.2.
  man->SetPosition(Vector3P(2, 10, 3));
  man->_leanZRot = -0.1f;
  // The aiming point moves along with the man, so only its height above him counts: 1.2 now
  // against 1.4 in the record.
  man->_aimingPositionWorld = Vector3P(2, 11.2f, 3.2f);
  EXPECT_NEAR(man->GetVisibilityChange(record), 3.6f, 1e-4f);
}

TEST_F(ManQueriesTest, DisabledWeaponsHideTheSelectedSlot) {
  struct Case {
    const char *move;
    bool disabled;
  } cases[] = {{"Free", false}, {"Unarmed", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.move);
    Ref<manaimtest::RecoilSoldier> man = Placed(c.move);
    const int slot = Armed(*man);
    const MagazineSlot &selected = man->GetWeaponsState().GetSlot(slot);
    ASSERT_TRUE(selected._magazine && selected._mode);
    // A phase away from both 0 and 1 makes the real reload state differ from the fixed 1 given
    // while the weapons are disabled.
    selected._magazine->_reload = 0.25f;
    selected._magazine->_reloadDuration = 1;
    EXPECT_EQ(man->WeaponsDisabled(), c.disabled);
    const EntityAIFull &entity = *man;
    EXPECT_NEAR(entity.GetCurrentReloadState(), c.disabled ? 1.0f : selected.GetReloadPhase(), MqtTol);
    // The slot itself keeps its magazine and mode. Only the answers given through the entity hide
    // them.
    EXPECT_EQ(entity.GetCurrentMagazine(), c.disabled ? nullptr : selected._magazine.GetRef());
    EXPECT_EQ(entity.GetCurrentWeaponMode(), c.disabled ? nullptr : selected._mode.GetRef());
    EXPECT_TRUE(entity.ShowFireEffects(man->GetWeaponsState(), slot));
    // The answer is yes even for a slot number the man does not have.
    EXPECT_TRUE(entity.ShowFireEffects(man->GetWeaponsState(), 99));
  }
  Ref<manaimtest::RecoilSoldier> unarmed = Placed();
  // Here the state is 0, not the 1 of disabled weapons, so the two cases can be told apart.
  EXPECT_FLOAT_EQ(unarmed->GetCurrentReloadState(), 0) << "no selected slot";
  EXPECT_EQ(unarmed->GetCurrentMagazine(), nullptr);
}

TEST_F(ManQueriesTest, ADestroyedMansCargoIsWhatHeCarried) {
  Ref<manaimtest::RecoilSoldier> man = Placed();
  Armed(*man);
  {
    banktest::FrameLines quiet;
    // Together with the magazine from Armed he now carries two, one loaded and one spare, and both
    // count as cargo after his death.
    ASSERT_GE(man->AddMagazineByName("AimMag", true), 0);
  }
  const WeaponsState &state = man->GetWeaponsState();
  const EntityAI &entity = *man;
  // The rifle is already on him, but while he lives it does not count as cargo.
  EXPECT_EQ(entity.GetWeaponCargoSize(), 0) << "alive: the entity's cargo, none";
  EXPECT_EQ(entity.GetWeaponCargo(0), nullptr);
  EXPECT_EQ(entity.GetMagazineCargoSize(), 0);
  man->SetDead(true);
  ASSERT_EQ(entity.GetWeaponCargoSize(), state.GetWeapons().Size());
  ASSERT_EQ(entity.GetMagazineCargoSize(), 2);
  EXPECT_EQ(entity.GetWeaponCargo(0), state.GetWeapons()[0].GetRef());
  EXPECT_EQ(entity.GetMagazineCargo(1), state.GetMagazines()[1].GetRef());
  // An index past the end and a negative one both give null.
  for (int index : {9, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(entity.GetWeaponCargo(index), nullptr);
    EXPECT_EQ(entity.GetMagazineCargo(index), nullptr);
  }
  man->SetDead(false);
}

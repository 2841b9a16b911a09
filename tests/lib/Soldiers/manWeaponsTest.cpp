// The weapons a man holds: the proxy of each weapon, the weapon directions,
// muzzle and hand points, the cartridge ejection, the model each proxy shows
// and its binding to the drawn object, the move values and the optics
// permissions, the small weapon answers and the handgun toggle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manWeaponsFixture.hpp"

namespace {

using namespace manweaponstest;
using p3dwriter::Selection;

// ---- proxies, directions and points ----

TEST_F(ManWeaponsTest, EachWeaponHangsOnTheProxyOfItsSlotValue) {
  // These checks stop the test early, since a proxy that was not found would make the weapon rows
  // below agree with the rows that expect -1.
  ASSERT_GE(hands->GetPrimaryWeaponProxy(), 0);
  ASSERT_GE(hands->GetSecondaryWeaponProxy(), 0);
  ASSERT_GE(hands->GetHandGunProxy(), 0);
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), launcher = Give(man, "Launcher"), pistol = Give(man, "Pistol"),
            binocular = Give(man, "Binocular");
  // The proxy follows the weapon's type, so both muzzles of the rifle share one. The binocular has
  // type 4096 and gets none, and an index outside the slots answers -1 on either side of the
  // range.
  const struct {
    int slot, proxy;
    const char *what;
  } cases[] = {{rifle, hands->GetPrimaryWeaponProxy(), "rifle"},
               {rifle + 1, hands->GetPrimaryWeaponProxy(), "the rifle's launcher muzzle"},
               {launcher, hands->GetSecondaryWeaponProxy(), "launcher"},
               {pistol, hands->GetHandGunProxy(), "pistol"},
               {binocular, -1, "binocular"},
               {99, -1, "a slot that is not there"},
               {-1, -1, "no slot"}};
  for (const auto &c : cases) EXPECT_EQ(man->GetWeaponProxyIndex(c.slot), c.proxy) << c.what;
}

// A weapon on a proxy points along its muzzle, a thrown one along a fixed throw direction turned
// by the gun, and everything else along the gun itself.
TEST_F(ManWeaponsTest, WeaponDirectionsFollowTheProxyTheThrowDirectionsOrTheGun) {
  // Both directions are unit vectors: (0, 0.4, 1) and (0, 0.3, 1) divided by their lengths. For
  // the first, the length is the root of 1.16, about 1.077, and 0.4 / 1.077 = 0.3714.
  HandsExpectNear(Man::ThrowDirection(), Vector3P(0, 0.37139067f, 0.92847669f), "T1");
  HandsExpectNear(Man::CursorThrowDirection(), Vector3P(0, 0.28734789f, 0.95782629f), "T2");

  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), grenade = Give(man, "Grenade");
  LoadInto(man, grenade, "HandGrenade");
  Matrix4P turn;
  turn.SetRotationY(0.5f);
  man->SetTransform(turn);
  // The two gun rotations are about different axes, so a product in the wrong order would show.
  // They must not reach the rifle, whose expected direction stays exactly the proxy's.
  man->_gunTrans.SetRotationX(0.2f);
  man->_gunBodyTrans.SetRotationY(-0.3f);
  const Matrix4P gun = man->_gunBodyTrans * man->_gunTrans;
  const Vector3P gunAxis = man->_gunBodyTrans.Rotate(man->_gunTrans.Direction());
  // Position and end of this muzzle are the same point, so their difference has no length and
  // cannot give a direction.
  const MuzzleType *launcher = man->GetWeaponsState().GetSlot(rifle + 1)._muzzle;
  HandsExpectNear(launcher->_model.muzzleDir, Vector3P(0, 0, 1), "points that coincide point forward");

  const TurretContext context;
  // The rifle's muzzle runs from (0, 0, 0.2) to (0, 0, 0.8), which is z in the weapon and x after
  // the turned proxy. World directions additionally pass through the man's own transform.
  const struct {
    Vector3P actual, expected;
    const char *what;
  } cases[] = {
      {man->GetWeaponModelDirection(rifle, true), Vector3P(1, 0, 0), "the rifle along its turned proxy"},
      {man->GetWeaponModelDirection(rifle, false), Vector3P(1, 0, 0), "the rifle's sight"},
      {man->GetWeaponModelDirection(rifle + 1, true), Vector3P(1, 0, 0), "the launcher muzzle, forward"},
      {man->GetWeaponDirection(context, rifle), turn.Rotate(Vector3P(1, 0, 0)), "in the world"},
      {man->GetWeaponModelDirection(grenade, false), gun.Rotate(Man::ThrowDirection()), "a thrown grenade"},
      {man->GetCursorWeaponDirection(context, grenade), turn.Rotate(gun.Rotate(Man::CursorThrowDirection())),
       "the grenade's cursor"},
      {man->GetWeaponModelDirection(99, false), gunAxis, "a slot that is not there"},
  };
  for (const auto &c : cases) HandsExpectNear(c.actual, c.expected, c.what);

  // This man's type has no memory level and so no proxy to follow, which leaves the direction of
  // the gun.
  HandsSoldier *bare = NewMan("Free", handsBare);
  const int bareRifle = Give(bare, "Rifle");
  bare->_gunTrans.SetRotationX(0.2f);
  bare->_gunBodyTrans.SetRotationY(-0.3f);
  HandsExpectNear(bare->GetWeaponModelDirection(bareRifle, true),
                  bare->_gunBodyTrans.Rotate(bare->_gunTrans.Direction()), "no memory level");
}

// A stored proxy index can outlive the proxies of its level. The users of the index have to check
// it against the level before they read a proxy, and then act as for a weapon without one.
TEST_F(ManWeaponsTest, AProxyTheLevelInUseLacksCountsAsNone) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle");
  LoadInto(man, rifle, "Bullets");
  man->_gunTrans.SetRotationX(0.2f);
  const int memory = hands->GetShape()->FindMemoryLevel();
  // The level's proxies go while the index found on it stays.
  hands->DeinitLevelProxyObjects(memory);
  // Both conditions are needed for the case: the level is empty and the index is still there. If
  // the index had been reset, the test would only repeat the case without a proxy.
  ASSERT_EQ(hands->GetProxyCount(memory), 0);
  ASSERT_GE(man->GetWeaponProxyIndex(rifle), 0);
  HandsExpectNear(man->GetWeaponModelDirection(rifle, true), man->_gunBodyTrans.Rotate(man->_gunTrans.Direction()),
                  "the gun's direction");
  Matrix4P eject;
  Vector3P velocity;
  // The failed ejection must also stay silent; reports are kept for a bad slot or a wrong weapon
  // type.
  banktest::FrameLines lines;
  EXPECT_FALSE(man->GetCartridgeEject(TurretContext(), rifle, eject, velocity));
  EXPECT_TRUE(lines.lines.empty());
}

// The point depends on the loaded ammunition and on the weapon: muzzle points pass through the
// proxy frame, while the hand, axis and pilot points are read from the man's own memory level.
TEST_F(ManWeaponsTest, WeaponPointsAreTheMuzzleTheHandOrTheEye) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), grenade = Give(man, "Grenade");
  LoadInto(man, rifle, "Bullets");
  LoadInto(man, rifle + 1, "Grenades");
  LoadInto(man, grenade, "HandGrenade");
  // The frame of the primary proxy rebuilt by hand. It takes the muzzle end (0, 0, 0.2) to (0.4,
  // 1.2, 0.3) and the launcher point (0, 0.1, 0.5) to (0.7, 1.3, 0.3).
  Matrix4P proxy;
  proxy.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  proxy.SetPosition(HandsPrimaryAt);
  const TurretContext context;
  HandsExpectNear(man->GetWeaponPosition(context, rifle), proxy.FastTransform(Vector3P(0, 0, 0.2f)),
                  "bullets leave from the muzzle end");
  HandsExpectNear(man->GetWeaponPosition(context, rifle + 1), proxy.FastTransform(Vector3P(0, 0.1f, 0.5f)),
                  "launcher grenades from the muzzle position");
  // The loader centres the model: the points as the memory level holds them.
  LODShapeWithShadow *model = hands->GetShape();
  const int memory = model->FindMemoryLevel();
  HandsExpectNear(man->GetWeaponPosition(context, grenade), model->NamedPointPosition(memory, "grenade"),
                  "a thrown grenade from the hand");
  HandsExpectNear(man->GetWeaponCenter(context), model->NamedPointPosition(memory, "aimaxis"), "the aiming axis");
  // An axis that is not found gives zero, as the bare man shows below, so the comparison above
  // counts only when the point itself is not zero.
  EXPECT_NE(model->NamedPointPosition(memory, "aimaxis"), VZero);
  // The sight's transform takes its place from the camera point: (0, 0.2, 0.1) through the proxy
  // is (0.3, 1.4, 0.3).
  const Matrix4P sight = man->GetWeaponModelTransform(rifle);
  HandsExpectNear(sight.Direction(), Vector3P(1, 0, 0), "the sight's direction");
  HandsExpectNear(sight.Position(), proxy.FastTransform(Vector3P(0, 0.2f, 0.1f)), "the sight's camera point");
  man->_gunTrans.SetRotationX(0.2f);
  const Matrix4P hand = man->GetWeaponModelTransform(grenade);
  HandsExpectNear(hand.Position(), model->NamedPointPosition(memory, "pilot"), "no proxy: the pilot point");
  HandsExpectNear(hand.Direction(), (man->_gunBodyTrans * man->_gunTrans).Direction(), "along the gun");

  HandsSoldier *bare = NewMan("Free", handsBare);
  const int bareRifle = Give(bare, "Rifle");
  LoadInto(bare, bareRifle, "Bullets");
  Matrix4P at = MIdentity;
  at.SetPosition(Vector3P(10, 0, 5));
  bare->SetTransform(at);
  // The eye is held in world space and the answer is in model space. With the man at (10, 0, 5)
  // the eye at (10.5, 1.7, 5) becomes (0.5, 1.7, 0).
  bare->_cameraPositionWorld = Vector3P(10.5f, 1.7f, 5);
  HandsExpectNear(bare->GetWeaponPosition(context, bareRifle), Vector3P(0.5f, 1.7f, 0), "the eye without memory");
  HandsExpectNear(bare->GetWeaponCenter(context), VZero, "no aiming axis");
  HandsExpectNear(bare->GetWeaponModelTransform(bareRifle).Position(), VZero, "no pilot point");
}

// First come the slots that cannot eject, with the report each one makes, and then a successful
// ejection with its position, direction and speed.
TEST_F(ManWeaponsTest, CartridgesLeaveFromTheProxyOrAreReported) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), binocular = Give(man, "Binocular");
  LoadInto(man, rifle, "Bullets");
  const TurretContext context;
  Matrix4P eject;
  Vector3P velocity;
  struct Case {
    int slot;
    const char *line;
  };
  // An index out of bounds and a weapon of the wrong type each have their own line. The launcher
  // muzzle belongs to a proper weapon and merely names no cartridge points, so it fails without a
  // report.
  const Case failures[] = {
      {99, "report: Cannot find cartridge pos, weapon index 99 out of bounds"},
      {binocular, "report: Cannot find cartridge pos for Binocular, wrong weaponType"},
      {rifle + 1, nullptr},
  };
  for (const Case &c : failures) {
    // Opened anew for each case, so the count of 1 covers this call alone.
    banktest::FrameLines lines;
    EXPECT_FALSE(man->GetCartridgeEject(context, c.slot, eject, velocity)) << c.slot;
    if (c.line) {
      EXPECT_EQ(lines.Count(c.line), 1) << c.line;
    } else {
      EXPECT_TRUE(lines.lines.empty()) << "a muzzle without cartridge points is silent";
    }
  }
  // The slot stays but its weapon goes, so the report has to cope without a weapon to name.
  man->GetWeaponsState().GetSlot(binocular)._weapon = nullptr;
  {
    banktest::FrameLines lines;
    EXPECT_FALSE(man->GetCartridgeEject(context, binocular, eject, velocity));
    EXPECT_EQ(lines.Count("report: Cannot find cartridge pos for <NULL>, wrong weaponType"), 1);
  }

  // A standing man would add nothing to the cartridge's speed; this makes his share visible in the
  // sum below.
  man->SetEntitySpeed(Vector3P(0, 0, 2));
  const Vector3P modelSpeed = man->GetModelSpeed();
  const int32_t before = GRandGen.State();
  // Draws ahead on a copy to learn the number the call will use, so the copy has to be taken right
  // before the call. A draw of 0.4, for example, gives a factor of 0.75 + 0.2 = 0.95.
  RandomGenerator next = GRandGen;
  const float r = 0.75f + 0.5f * next.NextFloat();
  ASSERT_TRUE(man->GetCartridgeEject(context, rifle, eject, velocity));
  Matrix4P proxy;
  proxy.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  proxy.SetPosition(HandsPrimaryAt);
  // The cartridge point lies 0.1 to the weapon's side. The turned proxy maps that side onto minus
  // z, so the expected place is (0.2, 1.2, 0.2).
  HandsExpectNear(eject.Position(), proxy.FastTransform(Vector3P(0.1f, 0, 0)), "the cartridge point");
  HandsExpectNear(eject.Direction(), Vector3P(1, 0, 0), "along the muzzle");
  // "case vel" lies 0.02 above "case pos": 1 m/s up, scaled by the draw.
  HandsExpectNear(velocity, Vector3P(0, r, 0) + modelSpeed, "the cartridge speed");
  // Equal states mean that the call drew exactly as often as the copy did. The comparison with the
  // earlier state then confirms that a draw changes the state at all.
  EXPECT_EQ(GRandGen.State(), next.State()) << "one draw of the global generator";
  EXPECT_NE(GRandGen.State(), before);
}

// With the identity matrix used elsewhere, a forgotten bone transform would go unnoticed, so here
// the bone both turns and moves.
TEST_F(ManWeaponsTest, TheWeaponProxyMovesWithItsBone) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle");
  LoadInto(man, rifle, "Bullets");
  man->boneMatrix.SetRotationY(0.4f);
  man->boneMatrix.SetPosition(Vector3P(0, 0.1f, -0.2f));
  Matrix4P proxy;
  proxy.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  proxy.SetPosition(HandsPrimaryAt);
  // The proxy is placed within the bone's frame, so the bone comes first in the product. The other
  // order would turn the weapon about the wrong origin.
  const Matrix4P frame = man->boneMatrix * proxy;
  HandsExpectNear(man->GetWeaponPosition(TurretContext(), rifle), frame.FastTransform(Vector3P(0, 0, 0.2f)),
                  "the muzzle end");
  HandsExpectNear(man->GetWeaponModelDirection(rifle, true), frame.Rotate(Vector3P(0, 0, 1)), "the muzzle axis");
  // Calling back() on an empty vector is undefined, so the test stops here if no bone was asked
  // for.
  ASSERT_FALSE(man->bonesAsked.empty());
  EXPECT_EQ(man->bonesAsked.back(), 1) << "the proxy's own bone";
}

// Each direction is built from angles in the man's space and then turned into the world by his
// transform, here by 0.5 about y.
TEST_F(ManWeaponsTest, HeadAndGunAimDirectionsTurnWithTheMan) {
  HandsSoldier *man = NewMan();
  Matrix4P turn;
  turn.SetRotationY(0.5f);
  man->SetTransform(turn);
  man->_gunYRotAim = 0.3f;
  man->_gunXRotAim = 0.2f;
  HandsExpectNear(man->GetGunAimDirection(TurretContext()), turn.Rotate(Man::DirectionFromAngles(0.3f, 0.2f)),
                  "the gun's aim");
  // Wanted, continuous and input angles add up: 0.1 + 0.2 + 0.05 = 0.35 about y, and 0.1 + 0.15 =
  // 0.25 about x.
  man->_headYRotWanted = 0.1f;
  man->_headYRotWantedCont = 0.2f;
  man->_headYRotInput = 0.05f;
  man->_headXRotWanted = 0.1f;
  man->_headXRotWantedCont = 0.15f;
  HandsExpectNear(man->GetWantedHeadDirection(), turn.Rotate(Man::DirectionFromAngles(0.35f, 0.25f)),
                  "the head's wish, summed");
  // Beyond the view's 60 degrees up the look limit holds it.
  man->_headXRotWanted = 1.4f;
  // With the continuous part the wish is 1.55, whose sine is nearly 1. Held at 60 degrees the
  // height is about 0.866, below the sine of 1.4, about 0.985, so the check passes only if the
  // limit acts.
  EXPECT_LT(man->GetWantedHeadDirection().Y(), std::sin(1.4f));
}

// ---- the proxy choice ----

TEST_F(ManWeaponsTest, ProxiesShowTheWeaponsAndItemsOfTheirContainers) {
  HandsSoldier *man = NewMan();
  // Every kind of container has something to show, so a proxy that stays empty below does so
  // because of the man's state and not for lack of an item.
  const int rifle = Give(man, "Rifle"), launcher = Give(man, "Launcher"), pistol = Give(man, "Pistol");
  Give(man, "Binocular");
  const int goggles = Give(man, "Goggles");
  ASSERT_GE(goggles, 0);
  // The goggles were added without notifying the man, so his night vision state has to be brought
  // up to date by hand before SetNVG is used further down.
  man->RefreshNVGState();
  Magazine *rocket = LoadInto(man, launcher, "Rockets");
  WeaponsState &state = man->GetWeaponsState();
  const WeaponType *rifleType = state.GetSlot(rifle)._weapon;
  const WeaponType *launcherType = state.GetSlot(launcher)._weapon;
  const WeaponType *pistolType = state.GetSlot(pistol)._weapon;
  const WeaponType *binocular = WeaponTypes().New("Binocular");
  // Were the type to have no object, comparing the choice with it would also succeed for an empty
  // choice.
  ASSERT_NE(rifleType->GetObject(), nullptr);
  ProxyObjectChoice choice;

  // Without a request for an object of its own, the choice borrows the one object that belongs to
  // the weapon type and creates nothing.
  man->SelectProxyObject(choice, HandsProxy(0), false);
  EXPECT_EQ(choice.weapon, rifleType);
  EXPECT_EQ(choice.animation, &rifleType->GetFireAnimation());
  EXPECT_EQ(choice.object, rifleType->GetObject());
  EXPECT_EQ(choice.created, nullptr);
  man->ReleaseProxyObject(choice);

  // With the request, the choice makes a new weapon object with the type's model and owns it until
  // it is released.
  man->SelectProxyObject(choice, HandsProxy(0), true);
  ASSERT_NE(choice.created, nullptr);
  EXPECT_EQ(choice.object, choice.created.GetRef());
  EXPECT_TRUE(choice.created->IsKindOf(WeaponObjectClassToken));
  EXPECT_EQ(choice.created->GetId(), -1);
  EXPECT_EQ(choice.created->GetShape(), rifleType->GetModel());
  // A second reference keeps the object alive past the release, so its counter can be read. A
  // count of 1 means that this reference is the last one.
  Ref<Object> made = choice.created;
  man->ReleaseProxyObject(choice);
  EXPECT_EQ(choice.created, nullptr);
  EXPECT_EQ(made->RefCounter(), 1) << "the choice let its object go";
  made.Free();

  // The flag hides the weapon although the man still carries it. The choice is filled again
  // without a release in between, so selecting must clear the former content.
  man->_showPrimaryWeapon = false;
  man->SelectProxyObject(choice, HandsProxy(0), false);
  EXPECT_EQ(choice.object, nullptr);
  EXPECT_EQ(choice.weapon, nullptr);
  man->_showPrimaryWeapon = true;

  // The loaded launcher, selected, shows the rocket's model; never
  // animated. Emptied, its own model.
  Select(man, launcher);
  // The special object belongs to the magazine type, not to the weapon, which is why the choice
  // names no weapon here.
  man->SelectProxyObject(choice, HandsProxy(1), false);
  EXPECT_EQ(choice.object, rocket->GetType()->GetSpecialObject());
  EXPECT_NE(choice.object, nullptr);
  EXPECT_EQ(choice.weapon, nullptr);
  man->ReleaseProxyObject(choice);
  // The magazine stays loaded and only its rounds go, so the choice depends on the ammunition left
  // and not merely on a magazine being there.
  rocket->SetAmmo(0);
  man->SelectProxyObject(choice, HandsProxy(1), false);
  EXPECT_EQ(choice.object, launcherType->GetObject());
  man->ReleaseProxyObject(choice);

  // The binocular has no proxy of its own and appears only where the move allows an item. RightGun
  // allows both the item and the handgun on one proxy, which settles their order. The rows with
  // Free show that carrying an item is not enough.
  const struct {
    const char *move;
    int proxy;
    const WeaponType *shown;
    const char *what;
  } items[] = {
      {"RightItem", 2, binocular, "the right hand's item"},
      {"RightGun", 2, pistolType, "the handgun wins"},
      {"Free", 2, nullptr, "a move that shows nothing in the right hand"},
      {"LeftItem", 3, binocular, "the item in the left hand"},
      {"Free", 3, nullptr, "a move that shows nothing in the left hand"},
  };
  for (const auto &c : items) {
    Play(man, c.move);
    man->SelectProxyObject(choice, HandsProxy(c.proxy), false);
    EXPECT_EQ(choice.weapon, c.shown) << c.what;
    EXPECT_EQ(choice.object, c.shown ? c.shown->GetObject() : nullptr) << c.what;
    man->ReleaseProxyObject(choice);
  }

  man->SelectProxyObject(choice, HandsProxy(4), false);
  EXPECT_EQ(choice.object, nullptr) << "night vision off";
  man->SetNVG(true);
  man->SelectProxyObject(choice, HandsProxy(4), false);
  // For the goggles the chosen object is the proxy itself, not the object of the weapon type.
  EXPECT_EQ(choice.object, HandsProxy(4));
  man->_showHead = false;
  man->SelectProxyObject(choice, HandsProxy(4), false);
  EXPECT_EQ(choice.object, nullptr) << "the head hidden";
  man->ReleaseProxyObject(choice);
}

// The kind is a small number that selects the container: 0 to 4 in the order in which the model's
// proxies were added, and -1 for whatever is not a known container.
TEST_F(ManWeaponsTest, InventoryKindsAreTheFiveContainersOrNone) {
  const int memory = hands->GetShape()->FindMemoryLevel();
  for (int i = 0; i < 5; ++i) {
    const int expected[] = {0, 1, 2, 3, 4};
    EXPECT_EQ(InventoryProxyKind(hands->GetProxy(memory, i)->GetType()), expected[i]) << i;
  }
  banktest::FrameLines lines;
  ParamEntryPtr cls = Pars() >> "CfgNonAIVehicles" >> "ProxyPocket";
  // The constructor is handed kind 2, and the class also has the handgun's simulation. The unknown
  // inventoryType read by Load overrides both, which leaves -1.
  Ref<ProxyWeaponType> pocket = new ProxyWeaponType(cls, 2);
  pocket->Load(cls, "");
  EXPECT_TRUE(lines.Has("Inventory container proxy type 'Pocket' is unknown."));
  EXPECT_EQ(InventoryProxyKind(pocket), -1) << "an unknown container";
  EXPECT_EQ(InventoryProxyKind(hands), -1) << "not a proxy type";
  EXPECT_EQ(InventoryProxyKind(nullptr), -1);
}

// The simulation name is compared with regard to case. The lower-case spelling takes the proxy out
// of the man's choice, while the mixed-case one is treated as an ordinary weapon proxy.
TEST_F(ManWeaponsTest, OnlyTheExactAlwaysShowNameLeavesTheProxyToTheOrdinaryDrawing) {
  HandsSoldier *man = NewMan();
  Give(man, "Rifle");
  const struct {
    const char *cls;
    bool shown;
  } cases[] = {{"ShownExactly", false}, {"ShownOtherCase", true}};
  for (const auto &c : cases) {
    banktest::FrameLines quiet;
    ParamEntryPtr cls = Pars() >> "CfgNonAIVehicles" >> c.cls;
    // Both types are made as primary weapon containers and the man carries a rifle, so the
    // spelling of the simulation is the only thing that can empty the choice.
    Ref<ProxyWeaponType> type = new ProxyWeaponType(cls, ProxyWeaponType::InventoryPrimaryWeapon);
    type->Load(cls, "");
    Ref<Object> proxy = new ObjectTyped(nullptr, type, CreateObjectId());
    ProxyObjectChoice choice;
    man->SelectProxyObject(choice, proxy, false);
    EXPECT_EQ(choice.object != nullptr, c.shown) << c.cls;
    man->ReleaseProxyObject(choice);
  }
  ProxyObjectChoice choice;
  // A null proxy is accepted and gives an empty choice.
  man->SelectProxyObject(choice, nullptr, false);
  EXPECT_EQ(choice.object, nullptr);
}

// The weapon object belongs to the type and is shared by all who carry that weapon. Weapon type,
// slot, fire animation and phase are therefore bound to it just for the draw and must be gone
// afterwards.
TEST_F(ManWeaponsTest, TheDrawnWeaponIsBoundForOneDrawAndFlashesOnlyWhenItFired) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle");
  LoadInto(man, rifle, "Bullets");
  WeaponsState &state = man->GetWeaponsState();
  const WeaponType *rifleType = state.GetSlot(rifle)._weapon;
  WeaponObject *drawn = rifleType->GetObject();
  ASSERT_NE(drawn, nullptr);
  // The phase is any value that differs from -1, the mark for no flash. The frame limit lies one
  // frame ahead, so the flash counts as still showing.
  state._mGunFirePhase = 3;
  state._mGunFireUntilFrame = world.GetFrameNumber() + 1;

  // The phase reaches the object only if this object is the one that fired and the frame limit has
  // not passed. Each of the last two rows breaks one of these conditions.
  const struct {
    Object *fired;
    bool flash;
    int phase;
    const char *what;
  } cases[] = {
      {drawn, true, 3, "the weapon that fired, while the flash shows"},
      {nullptr, true, -1, "another weapon fired"},
      {drawn, false, -1, "the flash is over"},
  };
  for (const auto &c : cases) {
    man->_weaponProxyObject = c.fired;
    // A limit of 0 lies behind the current frame, which ends the flash while the stored phase
    // remains 3.
    state._mGunFireUntilFrame = c.flash ? world.GetFrameNumber() + 1 : 0;
    {
      // The constructor selects and binds, and the destructor unbinds at the end of this block, so
      // the checks of the bound state have to stay inside it.
      ManProxyDraw draw(*man, HandsProxy(0), false);
      EXPECT_EQ(draw.Choice().object, drawn) << c.what;
      EXPECT_EQ(drawn->GetWeaponType(), rifleType) << c.what;
      EXPECT_EQ(drawn->GetAnimContext(), &state.GetSlot(rifle)) << c.what;
      EXPECT_EQ(drawn->GetFireAnimation(), &rifleType->GetFireAnimation()) << c.what;
      EXPECT_EQ(drawn->GetFireAnimPhase(), c.phase) << c.what;
    }
    // The draw is over: nothing of the man stays on the shared object.
    EXPECT_EQ(drawn->GetWeaponType(), nullptr) << c.what;
    EXPECT_EQ(drawn->GetAnimContext(), nullptr) << c.what;
    EXPECT_EQ(drawn->GetFireAnimation(), nullptr) << c.what;
    EXPECT_EQ(drawn->GetFireAnimPhase(), -1) << c.what;
  }
  // A choice used again for a proxy that shows nothing unbinds the weapon
  // it held.
  ProxyObjectChoice choice;
  // Left without a release on purpose of the check below: the next selection into the same choice
  // has to undo this binding by itself.
  man->SelectProxyObject(choice, HandsProxy(0), false);
  ASSERT_EQ(drawn->GetWeaponType(), rifleType);
  // In the move Free the left hand shows nothing, so the second selection ends empty.
  man->SelectProxyObject(choice, HandsProxy(3), false);
  EXPECT_EQ(choice.object, nullptr);
  EXPECT_EQ(drawn->GetWeaponType(), nullptr);
  EXPECT_EQ(drawn->GetAnimContext(), nullptr);
}

// ---- moves and optics ----

TEST_F(ManWeaponsTest, MoveValuesComeFromTheDominantOrBothMoves) {
  // The moves are blended by _primaryFactor. A yes-or-no value comes from the heavier move alone,
  // while the optics mask is combined from both as long as both have a share.
  HandsSoldier *man = NewMan("OpticsFive");
  MovesTypeMan *moves = man->GetMovesType();
  man->_moves._secondary.SetMove(moves->FindMove("OpticsFour"), nullptr, false);
  // Sets the move number directly, which leaves the rest of the secondary move as it was set
  // above.
  man->_moves._secondary._move.move = moves->FindMove("RightItem");
  man->_moves._primaryFactor = 0.5f;
  EXPECT_FALSE(man->CurrentMoveHas(&MoveInfoMan::_showItemInRightHand)) << "the primary at 0.5";
  // The primary move still decides at exactly 0.5 and the secondary takes over below that.
  // OpticsFive shows no item and RightItem does, so the answer flips.
  man->_moves._primaryFactor = 0.4f;
  EXPECT_TRUE(man->CurrentMoveHas(&MoveInfoMan::_showItemInRightHand)) << "the secondary below";
  // If the deciding move is missing, the answer is yes, although the primary move would say no.
  man->_moves._secondary._move.move = -1;
  EXPECT_TRUE(man->CurrentMoveHas(&MoveInfoMan::_showItemInRightHand)) << "no move";

  man->_moves._secondary._move.move = moves->FindMove("OpticsFour");
  man->_moves._primaryFactor = 0.5f;
  // Both moves count at 0.5, so their masks are combined bit by bit: 5 AND 4 = 4. At a factor of 1
  // the secondary has no share and 5 remains.
  EXPECT_EQ(man->CombinedMovesValue(&MoveInfoManCommon::_enableOptics, -1), 4);
  man->_moves._primaryFactor = 1.0f;
  EXPECT_EQ(man->CombinedMovesValue(&MoveInfoManCommon::_enableOptics, -1), 5);
  man->_moves._primaryFactor = 0.5f;
  man->_moves._secondary._move.move = -1;
  // The default stands in for the missing move: 101 AND 110 in binary is 100, which is 4.
  EXPECT_EQ(man->CombinedMovesValue(&MoveInfoManCommon::_enableOptics, 6), 4) << "5 AND the default";
}

// The selected weapon's type bit has to be in the mask of the moves or in that of a playing
// gesture. Binoculars also need the move's own permission before CanUseOptics agrees.
TEST_F(ManWeaponsTest, OpticsNeedTheMovesToAllowTheSelectedWeapon) {
  HandsSoldier *man = NewMan("OpticsOne");
  EXPECT_FALSE(man->WeaponAllowsOptics()) << "nothing selected";
  const int rifle = Give(man, "Rifle"), binocular = Give(man, "Binocular");
  Select(man, rifle);
  EXPECT_TRUE(man->WeaponAllowsOptics());
  EXPECT_TRUE(man->CanUseOptics());
  // The rifle has type 1, and 1 AND 4 is 0, so this move refuses it.
  Play(man, "OpticsFour");
  EXPECT_FALSE(man->WeaponAllowsOptics());
  ASSERT_NE(man->GetGesturesType(), nullptr);
  man->_gesture.ResetMove(man->GetGesturesType()->FindMove("Scope"), nullptr);
  // The gesture Scope has the mask 1 and counts as soon as it has a share in the pose. With a
  // factor of 0 it is ignored although it is still set.
  man->_gestureFactor = 0.5f;
  EXPECT_TRUE(man->WeaponAllowsOptics()) << "the gesture allows it";
  man->_gestureFactor = 0;
  EXPECT_FALSE(man->WeaponAllowsOptics()) << "a gesture that does not play";

  Select(man, binocular);
  EXPECT_TRUE(man->IsBinocularSelected());
  // The mask 4096 fits the binocular, so the first answer is yes. The move lacks enableBinocular,
  // which only CanUseOptics looks at.
  Play(man, "NoBinocs");
  EXPECT_TRUE(man->WeaponAllowsOptics());
  EXPECT_FALSE(man->CanUseOptics()) << "no binoculars in this move";
  Play(man, "Binocs");
  EXPECT_TRUE(man->CanUseOptics());
  Select(man, rifle);
  EXPECT_FALSE(man->IsBinocularSelected());
}

// The method first looks at the selected muzzle and then for a carried item. Without either the
// result is null, and a selected rifle alone does not count as an item.
TEST_F(ManWeaponsTest, TheItemInHandPrefersTheSelectedBinocularMuzzle) {
  HandsSoldier *man = NewMan();
  EXPECT_EQ(man->GetItemInHand(), nullptr);
  const int rifle = Give(man, "Rifle");
  Select(man, rifle);
  EXPECT_EQ(man->GetItemInHand(), nullptr);
  const int binocular = Give(man, "Binocular");
  const WeaponType *binocularType = man->GetWeaponsState().GetSlot(binocular)._weapon;
  // The rifle is still selected here, so the binocular is found among the carried weapons and not
  // through the selection.
  EXPECT_EQ(man->GetItemInHand(), binocularType);
  // A rifle whose muzzle serves as binoculars, selected, comes first.
  man->GetWeaponsState().GetSlot(rifle)._muzzle->_useAsBinocular = true;
  EXPECT_EQ(man->GetItemInHand(), man->GetWeaponsState().GetSlot(rifle)._weapon.GetRef());
  // The flag belongs to the muzzle type and not to this man, so it is put back for later users of
  // the rifle.
  man->GetWeaponsState().GetSlot(rifle)._muzzle->_useAsBinocular = false;
}

// ---- answers ----

TEST_F(ManWeaponsTest, SmallWeaponAnswers) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), launcher = Give(man, "Launcher");
  LoadInto(man, launcher, "Rockets");
  TurretContext context;
  // GetAutoAim is asked through the context, so the context has to point at this man's weapons.
  context._weapons = &man->GetWeaponsState();
  // A missing slot answers yes. The two rifle muzzles answer as their autoAimEnabled says, and a
  // move that disables weapons turns the yes into a no.
  EXPECT_TRUE(man->GetAutoAim(context, 99)) << "a slot that is not there";
  EXPECT_TRUE(man->GetAutoAim(context, rifle));
  EXPECT_FALSE(man->GetAutoAim(context, rifle + 1));
  Play(man, "Unarmed");
  EXPECT_TRUE(man->WeaponsDisabled());
  EXPECT_FALSE(man->GetAutoAim(context, rifle)) << "weapons disabled";

  Play(man, "Free");
  EXPECT_TRUE(man->IsWeaponIdle());
  // Keeps the same move and adds only an action context, so it is the running action and not the
  // move that ends the idle state.
  man->_moves._primary.SetMove(man->_moves._primary._move.move, new ActionContextDefault(2), false);
  EXPECT_FALSE(man->IsWeaponIdle()) << "during a reload";

  Select(man, launcher);
  ASSERT_TRUE(man->UsesMissileWeapon());
  // Readiness with a missile weapon depends on the posture of the move's action set: upDegree 8 in
  // Combat is not enough, 1 in Aiming is.
  const struct {
    const char *move;
    bool ready;
  } postures[] = {{"Combat", false}, {"Aiming", true}};
  for (const auto &c : postures) {
    Play(man, c.move);
    EXPECT_EQ(man->IsWeaponReady(man->GetWeaponsState(), launcher), c.ready) << c.move;
  }
  Select(man, rifle);
  Play(man, "Combat");
  EXPECT_TRUE(man->IsWeaponReady(man->GetWeaponsState(), rifle)) << "no missile weapon";

  // The call shortens a wait to at most 0.3 and never lengthens it: 0.1 stays and 2.0 becomes 0.3.
  for (const auto &[wait, after] : {std::pair{0.1f, 0.1f}, std::pair{2.0f, 0.3f}}) {
    man->_lookAroundWait = wait;
    man->LookAroundSoon();
    EXPECT_FLOAT_EQ(man->_lookAroundWait, after) << wait;
  }
  float minimal = 0, maximal = 0;
  man->GetAIGunTurnLimits(minimal, maximal, context, rifle);
  EXPECT_FLOAT_EQ(minimal, hands->GetMinGunTurnAI());
  EXPECT_FLOAT_EQ(maximal, hands->GetMaxGunTurnAI());
  // Both limits start at 0, so this makes sure that the comparison above did not merely match two
  // zeros.
  EXPECT_NE(maximal, 0.0f);
  man->_swimming = true;
  EXPECT_TRUE(man->IsSwimming());
  EXPECT_EQ(man->FindPrimaryWeaponSlot(), rifle);
}

// Weapons given with notify set tell the man about the change, and he adjusts the handgun
// selection and the night vision himself. Removing a weapon does the same.
TEST_F(ManWeaponsTest, HandGunAndGogglesFollowTheWeaponsThatComeAndGo) {
  HandsSoldier *man = NewMan();
  Give(man, "Rifle");
  // The rifle was added before the pistol, so the notification finds another hand weapon and
  // leaves the handgun unselected.
  Give(man, "Pistol", true);
  EXPECT_FALSE(man->IsHandGunSelected()) << "a rifle is there";
  man->SelectHandGun(true);
  Give(man, "Goggles", true);
  EXPECT_TRUE(man->_hasNvg);
  // Switched on before the goggles are removed, so their loss has to clear both the possession and
  // the running night vision.
  man->SetNVG(true);
  {
    banktest::FrameLines quiet;
    man->GetWeaponsState().RemoveWeapon(man, WeaponTypes().New("Pistol"));
  }
  EXPECT_FALSE(man->IsHandGunSelected()) << "the last pistol went";
  {
    banktest::FrameLines quiet;
    man->GetWeaponsState().RemoveWeapon(man, WeaponTypes().New("Goggles"));
  }
  EXPECT_FALSE(man->_hasNvg);
  EXPECT_FALSE(man->IsNVGOn());

  HandsSoldier *unarmed = NewMan();
  Give(unarmed, "Pistol", true);
  EXPECT_TRUE(unarmed->IsHandGunSelected()) << "the pistol is his only hand weapon";
}

// The answer is yes unless there is a reason to wait: a scene, a valid slot loaded with bullets, a
// distance within view and a fire texture that is not loaded yet.
TEST_F(ManWeaponsTest, WeaponTexturesAreAskedForOnlyForBulletsInCameraRange) {
  HandsSoldier *man = NewMan();
  const int rifle = Give(man, "Rifle"), grenade = Give(man, "Grenade");
  LoadInto(man, rifle, "Bullets");
  LoadInto(man, grenade, "HandGrenade");
  const TurretContext context;
  EXPECT_TRUE(man->AreWeaponTexturesReady(context, grenade));
  EXPECT_TRUE(man->AreWeaponTexturesReady(context, rifle)) << "no scene, out of range";
  // The global scene is replaced by a local double, so the former pointer is kept and restored at
  // the end, before the double goes out of scope.
  AbstractScene *previous = GScene;
  SceneDouble scene;
  GScene = &scene;
  // The man stands at the origin, so the camera is about 30 away and in range.
  scene.camera = Vector3P(0, 2, -30);
  EXPECT_TRUE(man->AreWeaponTexturesReady(context, 99));
  EXPECT_TRUE(man->AreWeaponTexturesReady(context, grenade)) << "in range, but no bullets";
  LODShapeWithShadow *model = man->GetWeaponsState().GetSlot(rifle)._weapon->GetModel();
  ASSERT_NE(model, nullptr);
  {
    // Holds the model's first visual level in use while its sections and the texture behind them
    // are read and changed.
    ShapeUsedLock lock(model, 0);
    ASSERT_TRUE(lock);
    const Texture *shown = lock->NSections() > 0 ? lock->GetSection(0).GetTexture() : nullptr;
    ASSERT_NE(shown, nullptr);
    AnimatedTexture *frames = shown->GetAnimation();
    ASSERT_NE(frames, nullptr);
    // The two frames are the files written in SetUp; the loops below rely on this count.
    ASSERT_EQ(frames->Size(), 2);
    // A loaded measure of 0 stands for a frame that is not ready, while the very large value below
    // satisfies any demand made at this distance.
    for (int i = 0; i < 2; ++i) frames->Get(i)->SetLoadedMeasure(0);
    EXPECT_FALSE(man->AreWeaponTexturesReady(context, rifle)) << "the fire frames are not loaded";
    for (int i = 0; i < 2; ++i) frames->Get(i)->SetLoadedMeasure(1e9f);
    EXPECT_TRUE(man->AreWeaponTexturesReady(context, rifle));
    // Only the second frame is taken back, so a check of the first frame alone would not notice
    // it.
    frames->Get(1)->SetLoadedMeasure(0);
    EXPECT_FALSE(man->AreWeaponTexturesReady(context, rifle)) << "every frame counts";
    // The second frame is still not loaded here, so the yes can come only from the distance.
    scene.camera = Vector3P(0, 0, 5000);
    EXPECT_TRUE(man->AreWeaponTexturesReady(context, rifle)) << "beyond the view distance";
  }
  GScene = previous;
}

} // namespace

// Gear displays on objects of the world, driven by the input: displays
// opened on a body, on a box of random cargo and on new weapon holders in
// front of the soldier, frames with the soldier moved by random offsets,
// takes, drops and closes in any order, and puts and takes carried out on
// the holders shown. After every step each weapon holder
// made is still shown by a display, holds something, or is marked for
// deletion.
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/World/world.hpp"

namespace {

// The two name lists below rely on these classes, and a weapon takes the magazine of the same
// index: Rifle takes RifleMag, Launcher takes Rocket, Pistol takes PistolMag. Derived classes
// override only what differs, so Rocket keeps the scope and ammo of RifleMag.
const char GearWorldFuzzConfig[] = R"(
class CfgVehicles {
  class GearWorldThing { scope = 2; simulation = "thing"; };
  class WeaponHolder : GearWorldThing { forceSupply = 1; transportMaxWeapons = 10; transportMaxMagazines = 20; };
  class GearWorldBox : GearWorldThing { transportMaxWeapons = 10; transportMaxMagazines = 20; };
  class GearWorldSoldier { scope = 2; weaponSlots = 1981591; };
};
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class RifleMag { scope = 2; count = 30; type = 256; ammo = "Bullet"; };
  class Rocket : RifleMag { count = 1; type = 512; };
  class PistolMag : RifleMag { count = 8; type = 16; };
};
class CfgWeapons {
  class Rifle { scope = 2; canDrop = 1; type = 1; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {"RifleMag"}; };
  class Launcher : Rifle { type = 4; magazines[] = {"Rocket"}; };
  class Pistol : Rifle { type = 2; magazines[] = {"PistolMag"}; };
  class Throw : Rifle { type = 0; magazines[] = {}; };
  class Put : Throw { };
};
class GearWorldButton { type = 1; style = 0; x = 0; y = 0; w = 0.1; h = 0.1; text = ""; };
class RscDisplayGear { idd = 106; enableSimulation = 1;
  class controls {
    class C1 : GearWorldButton { idc = 1; };
    class C105 : GearWorldButton { idc = 105; type = 102; columns[] = {0, 0.2, 0.8}; };
    class C146 : GearWorldButton { idc = 146; };
    class C147 : GearWorldButton { idc = 147; };
  };
};
)";

// Entries are picked with a byte modulo 3, so both lists must keep three names, each a class of
// the configuration above.
const char *const GearWorldFuzzWeapons[] = {"Rifle", "Launcher", "Pistol"};
const char *const GearWorldFuzzMagazines[] = {"RifleMag", "Rocket", "PistolMag"};

// Reads two bytes, first the type and then the rounds. Bytes 4 and 5 give a Rocket with 2 rounds,
// more than its class count of 1, and a multiple of 3 in the second byte gives an empty magazine.
Ref<Magazine> GearWorldFuzzMagazine(FuzzBytes &in) {
  Ref<Magazine> magazine = new Magazine(MagazineTypes().New(GearWorldFuzzMagazines[in.Byte() % 3]));
  magazine->SetAmmo(in.Byte() % 3);
  return magazine;
}

// Whether every holder is shown, holds something or goes.
bool GearWorldFuzzHoldersKept(const std::vector<Ref<EntityAI>> &holders) {
  for (const Ref<EntityAI> &holder : holders) {
    const Supply *supply = holder->GetSupply();
    // A holder that has lost its supply fails the check, even when it is already marked for
    // deletion.
    if (!supply) return false;
    const bool empty = supply->GetWeaponCargoSize() == 0 && supply->GetMagazineCargoSize() == 0;
    // All three conditions must meet for a failure. A holder no display shows passes with one
    // magazine left in it, and an empty one passes while a display still holds it.
    if (supply->GetHoldCount() == 0 && empty && !holder->IsDeleted()) return false;
  }
  return true;
}

void GearWorldFuzzRun(FuzzBytes &in, World &world) {
  ParamEntryPtr soldierClass = *(Pars() >> "CfgVehicles") >> "GearWorldSoldier";
  Ref<EntityAITypePlain> soldierType = new EntityAITypePlain(soldierClass);
  soldierType->Load(soldierClass, "");
  // Person and unit are linked in both directions here, and the end of the run undoes both links.
  Ref<Person> soldier = new Person(nullptr, soldierType, CreateObjectId{});
  soldier->SetPosition(Vector3P(100, 0, 100));
  Ref<AIUnit> unit = new AIUnit(nullptr);
  unit->SetPerson(soldier);
  soldier->SetBrain(unit);
  world.SetRealPlayer(soldier);

  Ref<Person> body = new Person(nullptr, soldierType, CreateObjectId{});
  // The body lies one unit from the soldier along z and the box one unit along x, so both start
  // equally near and random moves can leave either behind.
  body->SetPosition(Vector3P(100, 0, 101));
  body->GetWeaponsState().AddWeapon(body, WeaponTypes().New(GearWorldFuzzWeapons[in.Byte() % 3]));
  // The count is read once, before the loop, and gives zero to three magazines. Each of them then
  // takes two more bytes.
  for (int n = in.Byte() % 4; n > 0; --n) body->GetWeaponsState().AddMagazine(body, GearWorldFuzzMagazine(in));

  Ref<Entity> made = world.NewVehicleWithID("GearWorldBox");
  Ref<EntityAI> box(dynamic_cast<EntityAI *>(made.GetRef()));
  // A box without a supply means the setup itself failed, so the run aborts here instead of
  // trapping as it does for a broken holder rule.
  if (!box || !box->GetSupply()) std::abort();
  box->SetPosition(Vector3P(101, 0, 100));
  for (int n = in.Byte() % 4; n > 0; --n)
    box->GetSupply()->AddWeaponCargo(WeaponTypes().New(GearWorldFuzzWeapons[in.Byte() % 3]), 1, true);
  for (int n = in.Byte() % 8; n > 0; --n) box->GetSupply()->AddMagazineCargo(GearWorldFuzzMagazine(in), true);

  // These references keep each holder's object alive after its display closes, so that its supply
  // and deletion mark can still be read by the check.
  std::vector<Ref<EntityAI>> holders;
  Ref<DisplayGear> displays[3];
  for (int step = 0; step < 64 && in.More(); ++step) {
    // A reference to the slot, so assigning a new display below also releases the one that was
    // open there. The slot is chosen before the action, and three slots let several displays be
    // open at once, even on the same object.
    Ref<DisplayGear> &display = displays[in.Byte() % 3];
    switch (in.Byte() % 6) {
    case 0:
      switch (in.Byte() % 3) {
      case 0: display = CreateDisplayGearBody(unit, body); break;
      case 1: display = CreateDisplayGearOnContainer(unit, box); break;
      default:
        display = CreateDisplayGearSupply(nullptr, unit, GearDisplayResource);
        // The box is left out because the holder rule does not apply to it: it may stand empty
        // with no display open. A holder shown by two displays can enter the list twice, which
        // only repeats its check.
        if (auto *supply = dynamic_cast<DisplayGearSupply *>(display.GetRef()))
          if (supply->GetTarget() && supply->GetTarget() != box) holders.push_back(supply->GetTarget());
        break;
      }
      break;
    case 1: {
      // Each byte becomes a step from -6.4 to 6.35 in units of 0.05: 0 gives -6.4, 128 gives no
      // move and 255 gives 6.35. Height stays unchanged.
      const Vector3P offset(float(int(in.Byte()) - 128) * 0.05f, 0, float(int(in.Byte()) - 128) * 0.05f);
      soldier->SetPosition(soldier->Position() + offset);
      // Every open display is simulated after the move, not just the one in the chosen slot, since
      // the soldier's new position concerns them all.
      for (Ref<DisplayGear> &open : displays) {
        if (!open) continue;
        open->OnSimulate(nullptr);
        // An exit code of zero or more means the display has ended, so its slot is emptied and the
        // reference released, as a closing screen would be.
        if (open->GetExitCode() >= 0) open = nullptr;
      }
      break;
    }
    case 2:
    case 3:
      if (display)
        if (GearPoolListBox *list = display->GetPoolList()) {
          // The selection runs from -1 to 6, which covers no selection as well as rows past the
          // end of a short list.
          list->SetCurSel(in.Byte() % 8 - 1, false);
          display->OnButtonClicked(in.Byte() % 2 ? DisplayGear::IDCTake : DisplayGear::IDCDrop);
        }
      break;
    case 4:
      // A put or take the soldier carried out on a holder a display shows.
      if (!holders.empty()) {
        Supply *supply = holders[in.Byte() % holders.size()]->GetSupply();
        // Only a holder that a display still holds is changed, because one that is no longer shown
        // may already be marked for deletion.
        if (supply && supply->GetHoldCount() > 0) {
          // A take can empty a holder while it is shown. The check accepts that until the last
          // display on it closes, and from then on the holder must be marked for deletion.
          if (in.Byte() % 2) supply->AddMagazineCargo(GearWorldFuzzMagazine(in), true);
          else if (supply->GetMagazineCargoSize() > 0) (void)supply->RemoveMagazineCargo(supply->GetMagazineCargo(0));
        }
      }
      break;
    default: display = nullptr; break;
    }
    if (!GearWorldFuzzHoldersKept(holders)) __builtin_trap();
  }
  // With all slots released, the check that follows can no longer pass on an open display of this
  // run: each holder must have contents or a deletion mark.
  for (Ref<DisplayGear> &open : displays) open = nullptr;
  if (!GearWorldFuzzHoldersKept(holders)) __builtin_trap();
  // The world and the unit let go of the soldier before the vehicle lists are cleared and the
  // local references end.
  world.SetRealPlayer(nullptr);
  soldier->SetBrain(nullptr);
  unit->SetPerson(nullptr);
  world.SlowVehicles().Clear();
  world.VerySlowVehicles().Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(GearWorldFuzzConfig, 0, data, size, [](FuzzBytes &in) {
    VehicleTypes().RebindRoots();
    WithFuzzWorld<World>([&](World &world) { GearWorldFuzzRun(in, world); });
    // The types are cleared last, when the locals of the run, which refer to them, are already
    // gone.
    ClearFuzzConfigAndTypes();
  });
}

// Weapon model data from arbitrary configuration text: the input up to its
// first '|' is the body of the weapon class "W" (its own muzzle: cursor
// names, point names, "modelOptics", "laser", "cameraDir", "Animations" of
// any kind), the rest the body of "CfgWeaponCursors" (classes with
// "Sections" and "color" of any kind). The weapon's model is the bank's model
// of "w\gun" with a visual level and a memory level of the points "a" to
// "d" (two of them at one spot) filled in here; the weapon is shown, every
// cursor asked for, its sources made for a few names, and it is released.
// No file is opened: the name check refuses every name.
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A level of the points, each its own named selection.
Ref<Shape> WeaponFuzzLevel(const char *const *names, const Vector3P *points, int n) {
  Ref<Shape> level = new Shape;
  if (!level->Resize(n)) return level;
  for (int i = 0; i < n; ++i) {
    level->SetPos(i) = points[i];
    NamedSelection selection{RString(names[i])};
    const short vertex = short(i);
    selection.Vertices().Set(&vertex, nullptr, 1);
    level->AddNamedSel(selection);
  }
  level->CalculateMinMax();
  return level;
}

void WeaponFuzzModel() {
  Ref<LODShapeWithShadow> model = GShapes().New("w\\gun.p3d", ShapeBank::LoadNoBankMark);
  // The refused file leaves the model empty; its levels come from here.
  if (model->FindMemoryLevel() >= 0) return;
  static const char *const visualNames[] = {"fire", "bolt", "fire"};
  static const Vector3P visualPoints[] = {Vector3P(0, 0, 0), Vector3P(1, 0, 0), Vector3P(0, 0, 1)};
  static const char *const memoryNames[] = {"a", "b", "c", "d"};
  static const Vector3P memoryPoints[] = {Vector3P(0, 0, 0.8f), Vector3P(0, 0, 0.2f), Vector3P(0, 0.2f, 0.1f),
                                          Vector3P(0, 0, 0.8f)};
  model->AddShape(WeaponFuzzLevel(visualNames, visualPoints, 3), 1.0f);
  model->AddShape(WeaponFuzzLevel(memoryNames, memoryPoints, 4), 1e15f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.find('|');
  const std::string weaponBody = input.substr(0, split);
  const std::string cursorBody = split == std::string::npos ? std::string() : input.substr(split + 1);
  const std::string text = "class CfgWeaponCursors {\n" + cursorBody +
                           "\n};\nclass CfgMagazines {};\nclass CfgWeapons {\nclass W {\nmodel = \"w\\gun\";\n"
                           "muzzles[] = {\"this\"};\nmodes[] = {};\n" +
                           weaponBody + "\n};\n};\n";
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK) {
    WeaponFuzzModel();
    Ref<WeaponType> type = WeaponTypes().New("W");
    if (type) {
      type->ShapeAddRef();
      for (const Ref<MuzzleType> &muzzle : type->GetMuzzles()) {
        (void)muzzle->GetCursor().sections.Size();
        (void)muzzle->GetCursorAim(false).sections.Size();
        (void)muzzle->GetCursorAim(true).sections.Size();
        (void)muzzle->GetCursorSize();
        (void)muzzle->GetOpticsModel();
      }
      MagazineSlot slot;
      for (const char *name : {"revolving", "reload", "reloadMagazine", "isEmpty", "time", "other"}) {
        Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, name);
        if (source && type->GetObject()) {
          type->GetObject()->SetWeaponContext(type, &slot, &type->GetFireAnimation(), 0);
          (void)source->GetPhase(type->GetObject());
          type->GetObject()->ClearWeaponContext();
        }
      }
      type->ShapeRelease();
    }
  }
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  Pars().Clear();
  FlushModelCaches();
  GFrameFunctions = previousFrame;
  return 0;
}

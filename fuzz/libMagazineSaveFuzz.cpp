// Magazines from archive text: the input is the text of a save whose class
// "magazine" holds any keys of any kind under any version, and whose class
// "magazineType" names any magazine type. Both are loaded in two passes
// through the creation from an archive and the type reference, against a
// fixed "CfgMagazines" with one ammunition type; what was loaded is saved
// again in an archive and in an object-status archive.
// No file is opened: the name check refuses every name.
#include <cstdint>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr const char *MagazineSaveConfig =
    "class CfgAmmo { class Round { simulation = \"shotBullet\"; hit = 5; }; };\n"
    "class CfgMagazines {\n"
    "  class M1 { scope = 2; count = 30; initSpeed = 500; ammo = \"Round\"; picture = \"\"; };\n"
    "  class M2 { scope = 0; count = 0; initSpeed = 0; ammo = \"\"; model = \"data\\\\mag\"; };\n"
    "};\n";

struct MagazineSaveHolder : SerializeClass {
  Ref<Magazine> magazine;
  Ref<MagazineType> type;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("magazine", magazine, 1));
    PAR_CHECK(ar.SerializeRef("magazineType", type, 1));
    return LSOK;
  }
};

void MagazineSaveAgain(MagazineSaveHolder &holder, int32_t version) {
  ParamArchiveSave out(version);
  (void)holder.Serialize(out);
  QOStrStream stream;
  (void)out.SaveStream(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  World *previousWorld = GWorld;
  {
    World world;
    GWorld = &world;
    if (Pars().ParseText(MagazineSaveConfig, std::char_traits<char>::length(MagazineSaveConfig), "config.cpp") ==
        LSOK) {
      VehicleTypes().Init();
      QIStrStream in(reinterpret_cast<const char *>(data), uint32_t(size));
      ParamArchiveLoad ar(in);
      MagazineSaveHolder holder;
      if (ar.IsLoaded() && holder.Serialize(ar) == LSOK) {
        ar.SetPass(2);
        (void)holder.Serialize(ar);
      }
      if (holder.magazine) {
        (void)holder.magazine->GetAmmo();
        if (MagazineType *type = holder.magazine->GetType()) (void)type->GetPictureName();
      }
      if (holder.type) {
        holder.type->ModelAddRef();
        holder.type->ModelRelease();
      }
      MagazineSaveAgain(holder, 1);
      MagazineSaveAgain(holder, 0x10005);
    }
    VehicleTypes().Clear();
    Pars().Clear();
    GShapes().ClearCache();
  }
  GWorld = previousWorld;
  GFrameFunctions = previousFrame;
  return 0;
}

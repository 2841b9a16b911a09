// Magazine messages (type 110) with every item from the input: any type
// name, negative counts, non-finite floats. Each is received by the creation
// from a message and into an existing magazine, which then sends itself;
// messages of other data classes are handed to both as well.
#include <cstdint>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr const char *MagazineMessagesConfig =
    "class CfgAmmo { class Round { simulation = \"shotBullet\"; }; };\n"
    "class CfgMagazines { class M1 { scope = 2; count = 30; ammo = \"Round\"; }; class M2 { ammo = \"M1\"; }; };\n";

// Names the type item takes: the fixture's, an unknown one, or input bytes.
RString MagazineMessageTypeName(FuzzBytes &in) {
  switch (in.Byte() % 5) {
  case 0: return RString("");
  case 1: return RString("M1");
  case 2: return RString("m2");
  case 3: return RString("Elsewhere");
  default: {
    std::string name;
    for (int n = in.Byte() % 24; n > 0; --n) name += char(in.Byte());
    return RString(name.c_str());
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (Pars().ParseText(MagazineMessagesConfig, std::char_traits<char>::length(MagazineMessagesConfig), "config.cpp") ==
      LSOK) {
    VehicleTypes().Init();
    FuzzBytes in(data, size);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTMagazine);
    Ref<Magazine> existing = new Magazine(MagazineTypes().New("M1"));
    for (int round = 0; round < 4 && format; ++round) {
      std::unique_ptr<NetworkMessage> message;
      if (in.Byte() % 4 == 0) {
        // A message of another data class, whatever its type number.
        message = CreateNetworkMessage(int32_t(in.Byte()));
        if (!message) continue;
      } else {
        auto magazine = std::make_unique<NetworkMessageMagazine>();
        magazine->type = MagazineMessageTypeName(in);
        magazine->ammo = in.Int();
        magazine->burstLeft = in.Int();
        magazine->reload = in.AnyFloat();
        magazine->reloadDuration = in.AnyFloat();
        magazine->reloadMagazine = in.SmallOrAnyFloat(0.25f);
        magazine->reloadMagazineTotal = in.SmallOrAnyFloat(0.25f);
        magazine->creator = in.Int();
        magazine->id = in.Int();
        message = std::move(magazine);
      }
      NetworkMessageContext received(message.get(), format, NMCCreate, false);
      Ref<Magazine> made = Magazine::CreateFromMessage(received);
      if (made) (void)made->GetAmmo();
      (void)existing->TransferMsg(received);
      std::unique_ptr<NetworkMessage> reply = CreateNetworkMessage(NMTMagazine);
      NetworkMessageContext sent(reply.get(), format, NMCCreate, true);
      (void)existing->TransferMsg(sent);
    }
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

// Saved script values of the game's kinds: an archive of any classes and
// values (the first byte picks the text or the binary database form) loaded
// in both passes as a value of each of the nine types, into a world that
// holds a few entities, groups, target records and script VMs which the
// network manager knows by id as well. The archive's own "version" picks
// the save or the network form. Every load ends as a value or a null value,
// which is then read through the operand readers and sent through the
// network transfer, and every load leaves the archive in the pass it ran in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class ValueFuzzType : public EntityAIType {
public:
  ValueFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Entities of vehicle ids 0 to 3 ("oid" 1 to 4).
class ValueFuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    const int32_t index = id.Encode() - 1;
    if (index >= 0 && index < 4 && entities[index]) return SoftLink<Object>(entities[index].GetRef());
    return SoftLink<Object>();
  }
  Ref<EntityAI> entities[4];
};

// Entities by network ids {2, 1..4}, groups by {3, 1..2}.
class ValueFuzzNetwork : public NetworkManager {
public:
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    if (id.creator == 2 && id.id >= 1 && id.id <= 4) return world->entities[id.id - 1];
    if (id.creator == 3 && id.id >= 1 && id.id <= 2) return groups[id.id - 1];
    return nullptr;
  }
  ValueFuzzWorld *world = nullptr;
  Ref<AIGroup> groups[2];
};

const GameType *const ValueFuzzTypes[] = {&GameObject, &GameGroup,   &GameSide,   &GameText,  &GameScript,
                                          &GameDisplay, &GameControl, &GameConfig, &GameTarget};

void ReadValueFuzzResult(const GameValue &value) {
  (void)value.GetText();
  (void)GetValueObject(value);
  (void)GetValueGroup(value);
  (void)GetValueControl(value);
  (void)GetValueScript(value);
  (void)GetValueDisplay(value);
  (void)value.IsEqualTo(value);
  QOStrStream out;
  if (value.GetData() && value.CanSerialize() && EncodeScriptValue(value, out)) {
    static const NetworkComponent reader;
    QIStrStream in(out.Data(), out.DataSize());
    GameValue back;
    (void)NetworkClientEndpoint::DecodeValue(in, back, reader);
  }
}

// A load that returns in another pass than it ran in leaves the rest of
// the archive's load in the wrong pass.
void CheckPass(const ParamArchive &ar, int32_t pass) {
  if (ar.GetPass() != pass) __builtin_trap();
}

void RunValueFuzz(GameState &state, ParamArchiveLoad &ar) {
  ValueFuzzWorld world;
  World *previousWorld = GWorld;
  GWorld = &world;
  ValueFuzzNetwork network;
  network.world = &world;
  NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
  {
    Ref<ValueFuzzType> type = new ValueFuzzType();
    for (int i = 0; i < 4; ++i) {
      world.entities[i] = new EntityAI(nullptr, type, CreateObjectId{i, ObjectId::Vehicle(i)});
      world.entities[i]->SetNetworkId(NetworkId{2, i + 1});
    }
    Ref<AICenter> center = new AICenter(1);
    for (int i = 0; i < 2; ++i) {
      network.groups[i] = new AIGroup;
      network.groups[i]->SetCenter(center);
      network.groups[i]->SetID(i + 1);
      network.groups[i]->SetNetworkId(NetworkId{3, i + 1});
    }
    Ref<Target> targets[2] = {new TargetMinimal(world.entities[0]), new TargetMinimal(world.entities[2])};
    GameValue code = state.Evaluate("{waitUntil {false}}");
    for (int i = 0; i < 2; ++i) {
      if (auto *compiled = dynamic_cast<GameDataCode *>(code.GetData()))
        world.AddScriptVM(new ScriptVM(state, *compiled, GameValue(), nullptr), false);
    }

    // Each type loads from its own subclass "v0" .. "v8".
    char name[8];
    for (int t = 0; t < 9; ++t) {
      std::snprintf(name, sizeof name, "v%d", t);
      ParamArchive sub;
      ar.SetPass(1);
      if (!ar.OpenSubclass(name, sub)) continue;
      Ref<GameData> data = state.CreateGameData(*ValueFuzzTypes[t], &sub);
      if (data) {
        for (int pass = 1; pass <= 2; ++pass) {
          sub.SetPass(pass);
          const LSError result = data->Serialize(sub);
          CheckPass(sub, pass);
          if (result != LSOK) break;
        }
        ReadValueFuzzResult(GameValue(data.GetRef()));
      }
      ar.CloseSubclass(sub);
    }
    // And as a whole value with its data class from the root.
    GameValue value;
    ar.SetPass(1);
    const LSError first = value.Serialize(ar);
    CheckPass(ar, 1);
    if (first == LSOK) {
      ar.SetPass(2);
      (void)value.Serialize(ar);
      CheckPass(ar, 2);
    }
    ReadValueFuzzResult(value);
    for (int i = 0; i < 2; ++i) network.groups[i] = nullptr;
    for (int i = 0; i < 4; ++i) world.entities[i] = nullptr;
    ReadValueFuzzResult(value);
  }
  NetworkManager::SetInstance(previousNetwork);
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static const bool configured = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    const char *text = "class CfgThings { class Box { size = 2; list[] = {1, 2}; }; };";
    return Pars().ParseText(text, std::strlen(text), "root") == LSOK;
  }();
  (void)configured;
  static GameState *state = [] {
    auto *s = new GameState;
    RegisterGameStateExtTypes(*s);
    return s;
  }();
  const bool binary = data[0] & 1;
  QIStrStream in(reinterpret_cast<const char *>(data + 1), static_cast<uint32_t>(size - 1));
  ParamArchiveLoad ar(in, state, binary);
  if (ar.IsLoaded()) RunValueFuzz(*state, ar);
  GFrameFunctions = previousFrame;
  return 0;
}

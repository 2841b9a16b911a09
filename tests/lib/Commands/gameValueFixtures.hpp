#pragma once
// What the tests of the game's script values build: an evaluator that knows
// the game's types and the side and null commands, a world that finds its
// entities by identity and holds the user dialog, a network manager that
// knows its objects by network id, and archives written and read in either
// database form.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace gamevaluetest {

// Error messages that show their arguments: "dim <found> <expected>" and
// "type <found> <expected>".
class ArgumentMessages : public LocalizeStringFunctions {
public:
  ArgumentMessages() : _previous(GEvaluatorLocalizeFunctions) { GEvaluatorLocalizeFunctions = this; }
  ~ArgumentMessages() override { GEvaluatorLocalizeFunctions = _previous; }
  ArgumentMessages(const ArgumentMessages &) = delete;
  ArgumentMessages &operator=(const ArgumentMessages &) = delete;
  RString Localize(const char *key) override {
    const std::string k = key ? key : "";
    if (k == "STR_EVAL_DIM") return RString("dim %d %d");
    if (k == "STR_EVAL_TYPE") return RString("type %s %s");
    return RString(key ? key : "");
  }

private:
  LocalizeStringFunctions *_previous;
};

// An array value of the items.
inline GameValue NumbersOf(std::initializer_list<GameValue> items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

// A world whose objects are the ones the test hands it.
class ScriptWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    auto it = objects.find(id.Encode());
    return it == objects.end() ? SoftLink<Object>() : SoftLink<Object>(it->second);
  }
  void Add(Object *object) { objects[object->GetObjectIdRaw().Encode()] = object; }
  std::map<int32_t, Object *> objects;
};

// The network objects by id.
class ScriptNetwork : public NetworkManager {
public:
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    auto it = objects.find({id.creator, id.id});
    return it == objects.end() ? nullptr : it->second;
  }
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
};

// An AI type with nothing to load.
class ScriptAIType : public EntityAIType {
public:
  ScriptAIType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// A world installed as GWorld, a network manager installed as the
// instance, and an evaluator with the core commands, the game's types and
// the side and null commands.
class ScriptValueScope {
public:
  ScriptValueScope() : _previousWorld(GWorld) {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    world = std::make_unique<ScriptWorld>();
    GWorld = world.get();
    _previousNetwork = NetworkManager::SetInstance(&network);
    state = std::make_unique<GameState>();
    RegisterGameStateExtTypes(*state);
    Nular("west", ScriptWest, GameSide);
    Nular("east", ScriptEast, GameSide);
    Nular("resistance", ScriptResistance, GameSide);
    Nular("civilian", ScriptCivilian, GameSide);
    Nular("sideUnknown", ScriptSideUnknown, GameSide);
    Nular("sideEnemy", ScriptSideEnemy, GameSide);
    Nular("sideFriendly", ScriptSideFriendly, GameSide);
    Nular("sideLogic", ScriptSideLogic, GameSide);
    Nular("playerSide", ScriptPlayerSide, GameSide);
    Nular("objNull", ScriptObjNull, GameObject);
    Nular("grpNull", ScriptGrpNull, GameGroup);
    Nular("displayNull", ScriptDisplayNull, GameDisplay);
    Unary("isNull", ScriptIsNullObject, GameObject, true);
    Unary("isNull", ScriptIsNullGroup, GameGroup, true);
    Unary("isNull", ScriptIsNullControl, GameControl, true);
    Binary("==", ScriptControlEqual);
    Binary("!=", ScriptControlNotEqual);
  }
  ~ScriptValueScope() {
    state.reset();
    NetworkManager::SetInstance(_previousNetwork);
    world.reset();
    GWorld = _previousWorld;
  }
  ScriptValueScope(const ScriptValueScope &) = delete;
  ScriptValueScope &operator=(const ScriptValueScope &) = delete;

  // A fresh world in place of the old one (GWorld follows).
  void NewWorld() {
    world = std::make_unique<ScriptWorld>();
    GWorld = world.get();
  }

  // An AI entity with a vehicle identity, known to the world.
  Ref<EntityAI> MakeEntity(int32_t vehicleId) {
    Ref<EntityAI> entity = new EntityAI(nullptr, aiType, CreateObjectId{vehicleId, ObjectId::Vehicle(vehicleId)});
    world->Add(entity);
    return entity;
  }

  GameValue Evaluate(const char *text) { return state->Evaluate(text); }

  // A value saved into an archive of the version in one database form and
  // read back in both passes; the load's result is given back.
  LSError RoundTrip(GameValue &value, int32_t version, bool binary, GameValue &loaded) {
    std::string bytes = Save(value, version, binary);
    return Load(bytes, binary, loaded);
  }
  std::string Save(GameValue &value, int32_t version, bool binary) {
    ParamArchiveSave ar(version, state.get());
    EXPECT_EQ(value.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, binary));
    return std::string(out.Data(), out.DataSize());
  }
  LSError Load(const std::string &bytes, bool binary, GameValue &loaded) {
    QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, state.get(), binary);
    if (!ar.IsLoaded()) return LSStructure;
    LSError result = loaded.Serialize(ar);
    if (result != LSOK) return result;
    ar.SetPass(2);
    return loaded.Serialize(ar);
  }

  banktest::FrameLines lines;
  std::unique_ptr<ScriptWorld> world;
  ScriptNetwork network;
  std::unique_ptr<GameState> state;
  Ref<ScriptAIType> aiType = new ScriptAIType;

private:
  void Nular(const char *name, NularFunction f, const GameType &result) {
    NularCommandRow row;
    row._name = name;
    row._lowerName = LowerName(name);
    row._operator = new NularOperator(f, result);
    state->NewNularOp(row);
  }
  void Unary(const char *name, UnaryFunction f, const GameType &operand, bool takesNil = false) {
    UnaryCommandRow row;
    row._name = name;
    row._lowerName = LowerName(name);
    row._operator = new UnaryOperator(f, GameBool, operand, takesNil);
    state->NewFunction(row);
  }
  void Binary(const char *name, BinaryFunction f) {
    BinaryCommandRow row;
    row._name = name;
    row._lowerName = name;
    row._priority = 3;
    row._operator = new BinaryOperator(f, GameBool, GameControl, GameControl);
    state->NewOperator(row);
  }
  static RString LowerName(const char *name) {
    std::string lower(name);
    for (char &c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return RString(lower.c_str());
  }

  World *_previousWorld;
  NetworkManager *_previousNetwork = nullptr;
};

} // namespace gamevaluetest

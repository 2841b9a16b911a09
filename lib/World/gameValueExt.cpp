/*
 * Implements the OBJECT script type: its single registration with the evaluator, and the printing,
 * comparing and unpacking of its values.
 */
#include "lib/World/gameValueExt.hpp"

#include "El/Evaluator/gameState.hpp"

namespace {

GameData *CreateGameObjectData(ParamArchive *) { return new GameDataObject(); }

} // namespace

const GameType &GameObjectType() {
  static const GameTypeType record{"OBJECT", CreateGameObjectData, "@STR_EVAL_TYPEOBJECT", "Object",
                                   "A game object (a vehicle, a person, a building...).", "Default"};
  static const GameType type = [] {
    AddGlobalGameStateType(&record);
    return GameType(&record);
  }();
  return type;
}

RString GameDataObject::GetText() const {
  const Object *object = GetObject();
  return object ? object->GetDebugName() : RString("<NULL-object>");
}

// Compares which object is linked, so two values without an object are equal. The cast is
// unchecked: data must be OBJECT data.
bool GameDataObject::IsEqualTo(const GameData *data) const {
  return GetObject() == static_cast<const GameDataObject *>(data)->GetObject();
}

Object *GetValueObject(const GameValue &value) {
  GameData *data = value.GetData();
  // These tests must come before the unchecked cast below.
  if (!data || data->IsNil() || data->GetType() != GameObjectType()) return nullptr;
  return static_cast<GameDataObject *>(data)->GetObject();
}

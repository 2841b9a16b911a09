#pragma once
// Script values of the engine's own kinds: an OBJECT value holds a soft link
// to a world object (the "_this" of state-machine scripts, the value of a
// named entity's mission variable).
#include "El/Evaluator/gameValue.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

// The script type OBJECT. Built on first use, when it is also registered with
// the global evaluator.
const GameType &GameObjectType();

class GameDataObject : public GameData {
public:
  GameDataObject() = default;
  explicit GameDataObject(Object *object) : _object(object) {}
  GameType GetType() const override { return GameObjectType(); }
  // Null once the object is gone.
  Object *GetObject() const { return _object.GetLink(); }
  GameData *Clone() const override { return new GameDataObject(GetObject()); }
  // The object's debug name, "<NULL-object>" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "object"; }

private:
  SoftLink<Object> _object;
};

// A script value of type OBJECT holding a soft link to the object.
class GameValueExt : public GameValue {
public:
  explicit GameValueExt(Object *object) : GameValue(new GameDataObject(object)) {}
};

// The object of an OBJECT value; null for any other value or a lost object.
Object *GetValueObject(const GameValue &value);

#pragma once
// Script values. A GameValue is a handle holding one counted GameData or
// nothing; copying a value shares its datum. GameData is the abstract base
// of the value kinds; the core kinds are declared here (the namespace and the
// `with` construct value are in gameState.hpp, next to the variables).

#include <cstdint>

#include "El/Evaluator/gameType.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class GameValue;
class GameVarSpace;
class GameDataNamespace;
class ParamArchive;

// The element list of a script array.
using GameArrayType = AutoArray<GameValue>;

// The debugger's view of a datum; it lives inside the datum.
class IDebugValue {
public:
  virtual ~IDebugValue() = default;
  // Raises the datum's count; returns the new count.
  virtual int AddRef() = 0;
  // Lowers it; returns the new count (the datum is gone at zero).
  virtual int Release() = 0;
  // The type text, at most size - 1 characters, always terminated.
  virtual void GetTypeText(char *buffer, int size) = 0;
  // The value text, copied the same way.
  virtual void GetValueText(int ignored, char *buffer, int size) = 0;
  virtual bool IsArray() { return false; }
  virtual int GetItemCount() { return 0; }
  // A counted view of an element, or null.
  virtual IDebugValue *GetItem(int index) { return nullptr; }
};

// The debugger's view of a variable.
class IDebugVariable {
public:
  virtual void GetName(char *buffer, int size) const = 0;
  // The counted view of the variable's datum, or null without data.
  virtual IDebugValue *GetValue() const = 0;

protected:
  ~IDebugVariable() = default;
};

// Copies text into buffer: at most size - 1 characters, always terminated.
void CopyDebugText(char *buffer, int size, const char *text);

class GameData : public RefCount, public IDebugValue, public SerializeClass {
public:
  GameData() = default;
  ~GameData() override = default;

  // The count goes through RefCount (interlocked); the debugger's view uses
  // the same count.
  int AddRef() final { return RefCount::AddRef(); }
  int Release() final { return RefCount::Release(); }

  virtual GameType GetType() const = 0;
  virtual bool GetBool() const { return false; }
  virtual float GetScalar() const { return 0; }
  virtual RString GetString() const { return RString(); }
  // A shared empty array for every kind but arrays.
  virtual const GameArrayType &GetArray() const;
  virtual GameArrayType &GetArray();
  // A new datum equal to this one, or null when the kind cannot be cloned.
  virtual GameData *Clone() const { return nullptr; }
  virtual void SetReadOnly(bool readOnly) {}
  virtual bool IsReadOnly() const { return false; }
  virtual RString GetText() const = 0;
  // Called only with a datum of the same type.
  virtual bool IsEqualTo(const GameData *data) const = 0;
  virtual const char *GetTypeName() const { return "unknown"; }
  virtual bool IsNil() const { return false; }
  virtual bool CanSerialize() const { return true; }
  // Transfers the data's members; the base transfers "type" and checks it
  // against the data's own type on loading.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // IDebugValue
  void GetTypeText(char *buffer, int size) override;
  void GetValueText(int ignored, char *buffer, int size) override;
};

class GameValue : public SerializeClass {
public:
  GameValue() = default;
  GameValue(GameData *data) : _data(data) {}
  GameValue(bool value);
  GameValue(float value);
  GameValue(const RString &value);
  // A null text gives a text value without text.
  GameValue(const char *value);
  // Copies the element list; the elements share their data with the source.
  GameValue(const GameArrayType &value);
  GameValue(const GameValue &) = default;
  GameValue(GameValue &&) = default;
  GameValue &operator=(const GameValue &) = default;
  GameValue &operator=(GameValue &&) = default;
  virtual ~GameValue() = default;

  GameValue &operator=(bool value);
  GameValue &operator=(float value);
  GameValue &operator=(const RString &value);
  GameValue &operator=(const char *value);
  GameValue &operator=(const GameArrayType &value);

  GameData *GetData() const { return _data.GetRef(); }
  GameType GetType() const;
  bool GetBool() const { return _data ? _data->GetBool() : false; }
  float GetScalar() const { return _data ? _data->GetScalar() : 0; }
  RString GetString() const { return _data ? _data->GetString() : RString(); }
  const GameArrayType &GetArray() const;
  GameArrayType &GetArray();
  bool IsReadOnly() const { return _data ? _data->IsReadOnly() : false; }
  bool CanSerialize() const { return _data ? _data->CanSerialize() : true; }
  bool IsNil() const { return _data && _data->IsNil(); }
  // "<null>" without data.
  RString GetText() const;
  // Type name, a blank and the text ("float 1.5"); "<null>" without data.
  RString GetDebugText() const;
  // False when either has no data or is nil, or the types differ; else the
  // data's own comparison.
  bool IsEqualTo(const GameValue &other) const;
  // Makes this value a deep copy of the source (a nil of GameAny, after the
  // line "Data not cloned: %s", for data that cannot be cloned).
  void Duplicate(const GameValue &source);
  // The data as a namespace when its type is GameNamespace, else null.
  GameDataNamespace *GetNamespace() const;
  // "data": a subclass with the data; a value without data saves a NOTHING
  // datum and a NOTHING datum loads as no data.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  Ref<GameData> _data;
};

// True when the value is an array whose element list is the given array, or
// holds such an array at any depth.
// How script state is archived where a program's types are bit masks: the
// data's "type" is then the 32-bit mask of its type (bit i for the i-th
// registered type), written but neither read nor checked, a nil's type is
// its mask both ways, variables are not checked by name in pass 2, and
// call-stack items carry no "stackLast".
struct ScriptArchiveProfile {
  bool typeMasks = false;
  bool variableNameCheck = true;
  bool stackLast = true;
};
// The profile in use; programs set it at start-up.
extern ScriptArchiveProfile GScriptArchiveProfile;

// A type as the subclass `name` holding the array "type" of type names
// (read in pass 1 only; unknown names are reported and skipped).
[[nodiscard]] LSError SerializeGameType(ParamArchive &ar, const char *name, GameType &type);
// A data reference as the subclass `name`: nothing for null data; loading
// creates the data from the archived "nil" and "type".
[[nodiscard]] LSError SerializeGameData(ParamArchive &ar, const char *name, Ref<GameData> &value);

bool IsArrayContained(const GameArrayType &array, const GameValue &value);

// ---- the core kinds ----------------------------------------------------------

class GameDataScalar : public GameData {
public:
  float _value = 0;

  GameDataScalar() = default;
  explicit GameDataScalar(float value) : _value(value) {}
  GameType GetType() const override { return GameScalar; }
  float GetScalar() const override { return _value; }
  GameData *Clone() const override { return new GameDataScalar(_value); }
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "float"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class GameDataBool : public GameData {
public:
  bool _value = false;

  GameDataBool() = default;
  explicit GameDataBool(bool value) : _value(value) {}
  GameType GetType() const override { return GameBool; }
  bool GetBool() const override { return _value; }
  float GetScalar() const override { return _value ? 1.0f : 0.0f; }
  GameData *Clone() const override { return new GameDataBool(_value); }
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "bool"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class GameDataIf : public GameDataBool {
public:
  GameDataIf() = default;
  explicit GameDataIf(bool value) : GameDataBool(value) {}
  GameType GetType() const override { return GameIf; }
  GameData *Clone() const override { return new GameDataIf(_value); }
  const char *GetTypeName() const override { return "if"; }
};

class GameDataString : public GameData {
public:
  RString _value;

  GameDataString() = default;
  explicit GameDataString(const RString &value) : _value(value) {}
  GameType GetType() const override { return GameString; }
  RString GetString() const override { return _value; }
  GameData *Clone() const override { return new GameDataString(_value); }
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "string"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class GameDataArray : public GameData {
public:
  GameArrayType _value;
  bool _readOnly = false;

  GameDataArray() = default;
  explicit GameDataArray(const GameArrayType &value) : _value(value) {}
  GameType GetType() const override { return GameArray; }
  const GameArrayType &GetArray() const override { return _value; }
  GameArrayType &GetArray() override { return _value; }
  // A deep copy: elements are Duplicates of the source elements.
  GameData *Clone() const override;
  void SetReadOnly(bool readOnly) override { _readOnly = readOnly; }
  bool IsReadOnly() const override { return _readOnly; }
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "array"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  bool IsArray() override { return true; }
  int GetItemCount() override { return _value.Size(); }
  IDebugValue *GetItem(int index) override;
};

class GameDataNothing : public GameData {
public:
  GameType GetType() const override { return GameNothing; }
  GameData *Clone() const override { return new GameDataNothing; }
  RString GetText() const override { return RString("nothing"); }
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "nothing"; }
};

// An absent value whose type is known.
class GameDataNil : public GameData {
public:
  GameType _type;

  GameDataNil() = default;
  explicit GameDataNil(const GameType &type) : _type(type) {}
  GameType GetType() const override { return _type; }
  GameData *Clone() const override { return new GameDataNil(_type); }
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "void"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsNil() const override { return true; }
};

// Compiled code: the source text, the instruction list (copies share the
// instructions) and whether the source compiled without error.
struct CompiledCode {
  RString _string;
  GameInstructionList _instructions;
  bool _compiled = false;
};

class GameDataCode : public GameData {
public:
  CompiledCode _value;

  GameDataCode() = default;
  GameType GetType() const override { return GameCode; }
  RString GetString() const override { return _value._string; }
  GameData *Clone() const override;
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "code"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const RString &GetCode() const { return _value._string; }
  bool IsCompiled() const { return _value._compiled; }
};

class GameDataWhile : public GameData {
public:
  Ref<GameData> _code; // the condition given to `while`, may be null

  GameDataWhile() = default;
  explicit GameDataWhile(GameData *code) : _code(code) {}
  GameType GetType() const override { return GameWhile; }
  RString GetString() const override { return _code ? _code->GetString() : RString(); }
  GameData *Clone() const override { return new GameDataWhile(_code); }
  RString GetText() const override { return _code ? _code->GetText() : RString(); }
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "while"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class GameDataForClass : public GameData {
public:
  RString _varName;
  float _from = 0, _to = 0, _step = 1;
  GameValue _init, _update, _condition;

  GameType GetType() const override { return GameFor; }
  GameData *Clone() const override { return new GameDataForClass(*this); }
  RString GetText() const override { return RString("ForType <invisible>"); }
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "ForType"; }
};

class GameDataSwitch : public GameData {
public:
  // 0 while no case has matched, 1 once a case matched, 2 once its code was taken.
  int _state = 0;
  GameValue _switchValue, _caseCode, _defaultCode;

  GameType GetType() const override { return GameSwitch; }
  GameData *Clone() const override { return new GameDataSwitch(*this); }
  RString GetText() const override { return _switchValue.GetText(); }
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "Switch <invisible>"; }
};

class GameDataException : public GameData {
public:
  GameVarSpace *_vars = nullptr; // the space `try` was evaluated in; not owned
  GameValue _tryCode;

  GameType GetType() const override { return GameException; }
  GameData *Clone() const override { return new GameDataException(*this); }
  RString GetText() const override { return RString("ExceptionType <invisible>"); }
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "GameExceptionHelpType"; }
};

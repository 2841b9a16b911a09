#pragma once
// The class database under the archive of object state: an abstract tree of
// nodes (ClassEntry) that hold values, arrays and subclasses. The program's
// database is a configuration file (ParamClassDb); the base classes do
// nothing, so an archive over them stores and finds nothing.
//
// Entries are heap objects: whoever obtains one from a ClassEntry operation
// deletes it.

#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class GameVarSpace;

// One value of an array.
class ClassArrayItem {
public:
  virtual ~ClassArrayItem() = default;
  virtual float GetFloat() const { return 0; }
  virtual int32_t GetInt() const { return 0; }
  virtual RStringB GetStringB() const { return RStringB(); }
  virtual RString GetString() const { return RString(); }
  virtual bool GetBool() const { return GetInt() != 0; }
  // Whether the value is a number (not a text or a nested array).
  virtual bool IsNumber() const { return true; }
};

// One node of the database.
class ClassEntry {
public:
  virtual ~ClassEntry() = default;
  virtual int GetEntryCount() const { return 0; }
  virtual ClassEntry *GetEntry(int index) const { return nullptr; }
  // The member of that name (through the bases), or null.
  virtual ClassEntry *FindEntry(const char *name) const { return nullptr; }
  // Whether the node is a class (no value to read).
  virtual bool IsClass() const { return false; }
  virtual float GetFloat() const { return 0; }
  virtual int32_t GetInt() const { return 0; }
  virtual RStringB GetStringB() const { return RStringB(); }
  virtual RString GetString() const { return RString(); }
  virtual bool GetBool() const { return false; }
  // Full context name of a member of this node.
  virtual RString GetContext(const char *member) const { return RString(); }
  virtual void ReserveValues(int n) {}
  virtual void AddValue(const RString &value) {}
  virtual void AddValue(int32_t value) {}
  virtual void AddValue(float value) {}
  virtual int GetSize() const { return 0; }
  virtual ClassArrayItem *GetArrayItem(int index) const { return nullptr; }
  virtual ClassEntry *AddArray(const char *name) { return nullptr; }
  // Adds (or, unless guaranteed unique, gets) a subclass.
  virtual ClassEntry *AddClass(const char *name, bool guaranteedUnique = false) { return nullptr; }
  virtual void Add(const char *name, int32_t value) {}
  virtual void Add(const char *name, float value) {}
  virtual void Add(const char *name, const RString &value) {}
  // Removes the member of that name (names compared without case); nothing
  // when there is none.
  virtual void Delete(const char *name) {}
  virtual void Compact() {}
};

// A whole database. Loads and saves answer true on success.
class ClassDb : public RefCount {
public:
  virtual ClassEntry *CreateRootEntry() { return new ClassEntry; }
  [[nodiscard]] virtual bool Load(QIStream &in, bool binary, bool unused, IParamClassSource *owner,
                                  GameVarSpace *parserParam) {
    return true;
  }
  [[nodiscard]] virtual bool Load(const char *name, bool binary, bool extra, IParamClassSource *owner,
                                  GameVarSpace *parserParam) {
    return true;
  }
  [[nodiscard]] virtual bool Save(QOStream &out, bool binary, bool unused) { return true; }
  [[nodiscard]] virtual bool Save(const char *name, bool binary, bool extra) { return true; }
  virtual void Clear() {}
};

// The database over a configuration file: text or binary form.
class ParamClassDb : public ClassDb {
public:
  ClassEntry *CreateRootEntry() override;
  [[nodiscard]] bool Load(QIStream &in, bool binary, bool unused, IParamClassSource *owner,
                          GameVarSpace *parserParam) override;
  [[nodiscard]] bool Load(const char *name, bool binary, bool extra, IParamClassSource *owner,
                          GameVarSpace *parserParam) override;
  [[nodiscard]] bool Save(QOStream &out, bool binary, bool unused) override;
  [[nodiscard]] bool Save(const char *name, bool binary, bool extra) override;
  void Clear() override { _file.Clear(); }

  ParamFile &GetFile() { return _file; }

private:
  ParamFile _file;
};

// A node over one configuration entry; its class stays locked while the
// node lives, so a streamed class stays loaded.
class ParamClassEntry : public ClassEntry {
public:
  explicit ParamClassEntry(const ParamEntryPtr &entry) : _entry(entry) {}
  int GetEntryCount() const override;
  ClassEntry *GetEntry(int index) const override;
  ClassEntry *FindEntry(const char *name) const override;
  bool IsClass() const override { return _entry->IsClass(); }
  float GetFloat() const override { return _entry->GetFloat(); }
  int32_t GetInt() const override { return _entry->GetInt(); }
  RStringB GetStringB() const override { return _entry->GetValueInterned(); }
  RString GetString() const override { return _entry->GetValue(); }
  bool GetBool() const override { return _entry->GetBool(); }
  RString GetContext(const char *member) const override { return _entry->GetContext(member); }
  void ReserveValues(int n) override { _entry->ReserveValues(n); }
  void AddValue(const RString &value) override { _entry->AddValue(value); }
  void AddValue(int32_t value) override { _entry->AddValue(value); }
  void AddValue(float value) override { _entry->AddValue(value); }
  int GetSize() const override { return _entry->GetSize(); }
  ClassArrayItem *GetArrayItem(int index) const override;
  ClassEntry *AddArray(const char *name) override;
  ClassEntry *AddClass(const char *name, bool guaranteedUnique = false) override;
  void Add(const char *name, int32_t value) override { _entry->Add(RStringB(name), value); }
  void Add(const char *name, float value) override { _entry->Add(RStringB(name), value); }
  void Add(const char *name, const RString &value) override { _entry->Add(RStringB(name), value); }
  void Delete(const char *name) override {
    if (_entry->IsClass()) _entry->Delete(name);
  }
  void Compact() override { _entry->Compact(); }

  const ParamEntryPtr &GetParamEntry() const { return _entry; }

private:
  ParamEntryPtr _entry;
};

// One array value of a configuration array (the array's class is kept
// locked through the reference).
class ParamClassArrayItem : public ClassArrayItem {
public:
  ParamClassArrayItem(const ParamEntryPtr &array, const IParamArrayValue &item) : _array(array), _item(item) {}
  float GetFloat() const override { return _item.GetFloat(); }
  int32_t GetInt() const override { return _item.GetInt(); }
  RStringB GetStringB() const override { return _item.GetValueInterned(); }
  RString GetString() const override { return _item.GetValueInterned(); }
  bool IsNumber() const override { return _item.IsFloatValue() || _item.IsIntValue(); }

private:
  ParamEntryPtr _array;
  const IParamArrayValue &_item;
};

// The hook that makes databases.
class ClassDbFunctions {
public:
  virtual ~ClassDbFunctions() = default;
  virtual ClassDb *CreateClassDb() { return new ClassDb; }
  // The code a transfer of a missing member returns.
  virtual LSError GetNoEntryError() const { return LSOK; }
  virtual LSError GetSecondError() const { return LSOK; }
};

class ParamClassDbFunctions : public ClassDbFunctions {
public:
  ClassDb *CreateClassDb() override { return new ParamClassDb; }
  LSError GetNoEntryError() const override { return LSNoEntry; }
  LSError GetSecondError() const override { return LSStructure; }
};

// Points at a ParamClassDbFunctions from the start; a program may install
// another before any archive is made.
extern ClassDbFunctions *GClassDbFunctions;

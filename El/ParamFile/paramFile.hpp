#pragma once
// The configuration tree: classes that hold named entries, values (text,
// float, integer, expression) and arrays of values. Every configuration the
// system reads is held in one such tree, whose root is a ParamFile.
//
// Names are interned strings compared without case (ASCII folding). Lookups
// search a class's own entries, then its base chain; inherited entries are
// never copied into a derived class. Accesses never fail hard: a wrong or
// failed access reports a message naming the entry by its context name and
// returns the shared error entry, an empty text, 0 or false.
//
// The text reader and writer live in paramFileText.cpp, merging in
// paramFileUpdate.cpp; the binary form works through the same interface.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Hooks/serviceHooks.hpp"
#include "El/ParamFile/paramEntryIndex.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"

class ParamEntry;
class ParamClass;
class ParamFile;
class ParamArray;
class IParamArrayValue;

// ---- access modes ------------------------------------------------------------

enum ParamAccessMode : int32_t {
  PADefault = -1,        // not set: taken from the base or enclosing classes
  PAReadWrite = 0,       // entries may be added and changed
  PAAddOnly = 1,         // new entries may be added, values not changed
  PAReadOnly = 2,        // nothing may be added or changed
  PAReadOnlyChecked = 3, // read-only, and the content enters the check value
};

// ---- behaviours of the text form and the tree --------------------------------------

// How floats are written in the text form.
enum class ParamFloatFormat : int32_t {
  Digits8, // eight significant digits, as "%.8g"
  Fixed6,  // six decimals, as "%f"
};

// The behaviours that differ between the programs using the library; a
// program sets its own once at start-up. The defaults are the engine's.
struct ParamFileBehaviour {
  // An unquoted value ends at '}' as well as at ';' or a line end (a '}'
  // right after a value then closes the class, with a warning). Without it
  // the '}' is part of the value.
  bool valueEndsAtBrace = true;
  // The end of the input ends every open class body as if its '}' had been
  // read (the missing '}' is still reported, as a warning), and a read error
  // ends it without a report. Without it both fail the parse.
  bool endOfInputClosesClasses = false;
  ParamFloatFormat floatFormat = ParamFloatFormat::Digits8;
  // A class refuses, with a message, a second entry of a name it holds.
  bool refuseDuplicateEntries = false;
};
void SetParamFileBehaviour(const ParamFileBehaviour &behaviour);
const ParamFileBehaviour &GetParamFileBehaviour();

// Classes and arrays nest at most this deep in text; deeper input fails as
// a syntax error instead of exhausting the stack.
constexpr int ParamMaxNestingDepth = 256;

// ---- hooks of the configuration library --------------------------------------

// Each points at a constant-initialised base object until the program
// installs its own.
extern EvaluatorFunctions *GParamEvaluatorFunctions;
extern LocalizeStringFunctions *GParamLocalizeFunctions;
extern PreprocessorFunctions *GParamPreprocessorFunctions;
extern SumCalculatorFunctions *GParamSumCalculatorFunctions;

// ---- class sources -----------------------------------------------------------

struct ParamFileContext;
class ParamClassPlaceholder;

// The owner of classes: where they came from (the file or addon that
// defined them, by an owner name), whether they may be unloaded, and, for a
// class backed by a binary file, how to read its body again. The base can
// neither load nor unload; its kinds are in paramClassSources.hpp.
class IParamClassSource : public RefCount {
public:
  // Asks for the bytes of a class body to be read ahead; true when they are
  // available now.
  virtual bool RequestData(int32_t offset, int32_t size) { return true; }
  // Reads the body of a class that has its source position set.
  virtual void LoadClass(ParamClass &cls, const RStringB &name);
  // The base-class name at the start of a placeholder's body (empty when
  // not known). True in every case.
  virtual bool ReadBaseName(const ParamClassPlaceholder &placeholder, RStringB &baseName);
  // The file whose unload list takes the classes of this source.
  virtual ParamFile *GetFile() const { return nullptr; }
  virtual RString GetOwnerName() const { return RString(); }
  // The owner name, ":" and the location text.
  virtual RString GetDescription() const;
  virtual RString GetLocationText() const { return RString(); }
  virtual void SetOwnerName(const RString &name) {}
  virtual bool CanUnload() const { return false; }
  // Fills a binary transfer context from remembered values; false when none.
  virtual bool GetBinaryContext(ParamFileContext &context) { return false; }
  virtual void SetBinaryContext(const ParamFileContext &context) {}
};

// ---- visibility tests -----------------------------------------------------------

class IParamVisibleTest {
public:
  virtual ~IParamVisibleTest() = default;
  virtual bool IsVisible(const ParamClass &parent, const ParamEntry &entry) const = 0;
  // For a root class.
  virtual bool IsVisible(const ParamEntry &entry) const = 0;
};

class ParamEntryAllVisible : public IParamVisibleTest {
public:
  constexpr ParamEntryAllVisible() = default;
  bool IsVisible(const ParamClass &, const ParamEntry &) const override { return true; }
  bool IsVisible(const ParamEntry &) const override { return true; }
};

// The test used by every lookup that is given none.
const IParamVisibleTest &DefaultParamVisibleTest();

// ---- references into the tree ------------------------------------------------------

// {owner class, entry}: the owner is locked while the reference lives.
class ParamEntryPtr {
public:
  ParamEntryPtr() = default;
  ParamEntryPtr(ParamClass *owner, ParamEntry *entry);
  ParamEntryPtr(const ParamEntryPtr &other);
  ParamEntryPtr(ParamEntryPtr &&other) noexcept;
  ParamEntryPtr &operator=(const ParamEntryPtr &other);
  ParamEntryPtr &operator=(ParamEntryPtr &&other) noexcept;
  ~ParamEntryPtr();

  ParamEntry *operator->() const { return _entry; }
  ParamEntry &operator*() const { return *_entry; }
  ParamEntry *GetPointer() const { return _entry; }
  ParamClass *GetClass() const { return _class; }
  bool IsNull() const { return _entry == nullptr; }
  explicit operator bool() const { return _entry != nullptr; }

  // Member access on the entry; on a null reference, on the error entry.
  ParamEntryPtr operator>>(const char *name) const;

private:
  ParamClass *_class = nullptr;
  ParamEntry *_entry = nullptr;
};

// {class}, locked while the reference lives.
class ParamClassPtr {
public:
  ParamClassPtr() = default;
  explicit ParamClassPtr(ParamClass *cls);
  ParamClassPtr(const ParamClassPtr &other);
  ParamClassPtr(ParamClassPtr &&other) noexcept;
  ParamClassPtr &operator=(const ParamClassPtr &other);
  ParamClassPtr &operator=(ParamClassPtr &&other) noexcept;
  ~ParamClassPtr();

  ParamClass *operator->() const { return _class; }
  ParamClass &operator*() const { return *_class; }
  ParamClass *GetPointer() const { return _class; }
  bool IsNull() const { return _class == nullptr; }
  explicit operator bool() const { return _class != nullptr; }

private:
  ParamClass *_class = nullptr;
};

// ---- class identities ------------------------------------------------------------

// The identity of a class for soft links: a link keeps it so that it can
// find the class again by its name in its parent.
struct ParamClassId {
  ParamClassPtr parent; // locked while the identity lives
  RStringB name;
  Ref<IParamClassSource> source;
};

// Soft-link services over class identities.
struct ParamClassIdPolicy {
  static bool IsNull(const ParamClassId &id) { return id.parent.IsNull() && id.name.IsEmpty(); }
  static RString GetDebugName(const ParamClassId &id);
  // The parent's own class entry of that name, locked; null when there is none.
  static ParamClass *GetObjectFromId(const ParamClassId &id);
  // Class identities are kept in no list.
  static TListBidir<SoftLinkIdEntry<ParamClassId>> *IdList() { return nullptr; }
};
using ParamClassIdTraits = SoftLinkIdTraits<ParamClassId, ParamClassIdPolicy>;

// The second interface of a class, beside its entry interface: its identity
// for soft links, and its locks (InterfaceRef holds classes through it).
class ISoftLinkParamClassTraits : public ILockInterface {
public:
  virtual ParamClassId GetId() const = 0;
  // Undoes LockRecursive.
  virtual void UnlockRecursive() const = 0;
};

// ---- entries -----------------------------------------------------------------------

class ParamEntry {
public:
  // Trees hold many entries, made and destroyed together; none needs more
  // than 8-byte alignment (checked after ParamFile below), so a tree being
  // read takes no more bytes than its objects' sizes rounded to 8.
  SMALL_OBJECT_POOL_COMPACT_OPERATORS

  explicit ParamEntry(const RStringB &name);
  // Copying is not supported: reports the check "Not supported" and gives an
  // unnamed entry.
  ParamEntry(const ParamEntry &other);
  ParamEntry &operator=(const ParamEntry &) = delete;
  virtual ~ParamEntry();

  const RStringB &GetName() const { return _name; }
  void SetName(const RStringB &name) { _name = name; }

  virtual void CopySource(const ParamEntry &other);
  virtual void SetSource(IParamClassSource *source, bool recursive);
  virtual bool IsClass() const { return false; }
  virtual bool IsDefined() const { return true; }
  virtual bool IsDelete() const { return false; }
  virtual const ParamClass *GetClassInterface() const { return nullptr; }
  virtual ParamClass *GetClassInterface() { return nullptr; }
  virtual void DisableStreaming(bool recursive);
  virtual bool IsArray() const { return false; }
  virtual bool IsTextValue() const { return false; }
  virtual bool IsFloatValue() const { return false; }
  virtual bool IsIntValue() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual bool IsError() const { return false; }
  // A class whose body is not loaded (see ParamClassPlaceholder).
  virtual bool IsPlaceholder() const { return false; }

  virtual size_t GetOwnSize() const = 0;
  virtual size_t GetExtraMemory() const { return 0; }

  virtual void SetAccessMode(int32_t mode) {}
  virtual void SetAccessModeRecursive(int32_t mode) {}
  virtual int32_t GetAccessMode() const { return PADefault; }
  virtual IParamClassSource *GetSource() const;
  virtual RString GetOwnerName() const;
  virtual RString GetOwnerDescription() const;
  virtual bool IsVisible(const IParamVisibleTest &test) const;

  // Values: a new entry of the same kind, name and value.
  virtual ParamEntry *Clone() const;
  virtual RStringB GetValueInterned() const;
  virtual RString GetValue() const;
  virtual float GetFloat() const;
  virtual int32_t GetInt() const;
  virtual bool GetBool() const;
  virtual int32_t GetIntValue() const;
  virtual RStringB GetValueRaw() const;
  virtual RString GetValueText() const;
  virtual void SetValue(int32_t index, int32_t value);
  virtual void SetValue(int32_t index, float value);
  virtual void SetValue(int32_t index, const RString &value);
  virtual void SetValue(int32_t value);
  virtual void SetValue(float value);
  virtual void SetValue(const RString &value);
  virtual void SetFile(ParamFile *file) {}

  // Classes.
  virtual void Add(const RStringB &name, int32_t value);
  virtual void Add(const RStringB &name, float value);
  virtual void Add(const RStringB &name, const RString &value);
  virtual ParamClassPtr AddClass(const RStringB &name, bool guaranteedUnique = false,
                                 bool declarationOnly = false);
  virtual ParamEntryPtr AddArray(const RStringB &name);
  virtual void Clear();
  virtual void Delete(const char *name);

  // Arrays.
  virtual void AddValue(const RString &value);
  virtual void AddValue(int32_t value);
  virtual void AddValue(float value);
  virtual IParamArrayValue *AddArrayValue();

  virtual int GetEntryCount() const;
  virtual ParamEntryPtr GetEntry(int index) const;
  virtual void OptimizeFind();
  virtual const IParamArrayValue &operator[](int index) const;
  virtual int GetSize() const;
  virtual void DeleteValue(int index);
  virtual ParamEntryPtr FindEntryNoInheritance(const char *name,
                                               const IParamVisibleTest &test = DefaultParamVisibleTest()) const;
  virtual ParamEntryPtr FindEntry(const char *name,
                                  const IParamVisibleTest &test = DefaultParamVisibleTest()) const;
  virtual bool IsEntryVisible(const char *name,
                              const IParamVisibleTest &test = DefaultParamVisibleTest()) const;
  virtual ParamEntryPtr FindClassPath(const char *path,
                                      const IParamVisibleTest &test = DefaultParamVisibleTest()) const;
  virtual ParamEntryPtr operator>>(const char *name) const;
  // The member as an integer, or def when the entry has no such member.
  int32_t ReadInt(const char *name, int32_t def) const;
  virtual bool CheckReady(const char *name, bool withBases) const;
  virtual ParamClassPtr GetParent() const;
  virtual ParamClassPtr GetBase() const;

  // Writes the entry in text form: one tab per indent level.
  virtual void SaveText(QOStream &out, int indent, const char *eol) const {}
  virtual void Compact() {}
  virtual void ReserveEntries(int n) {}
  virtual void ReserveValues(int n) {}
  virtual void CalculateCheckValue(SumCalculator &sum) const {}
  virtual bool HasCheckedContent() const { return false; }

  // The name used in messages: enclosing classes joined by "/", the member
  // after "." (at most 511 characters).
  RString GetContext(const char *member = nullptr) const;

protected:
  RStringB _name;
};

// ---- raw values --------------------------------------------------------------------
// The value kinds shared by value entries and array elements.

class ParamRawValue {
public:
  static constexpr bool IsText = true, IsFloat = false, IsInt = false, IsExpr = false;
  ParamRawValue() = default;
  explicit ParamRawValue(const RStringB &value) : _value(value) {}
  RStringB GetValueInterned() const;
  RStringB GetValueRaw() const { return _value; }
  float GetFloat() const;
  int32_t GetInt() const;
  void SetValue(int32_t value);
  void SetValue(float value);
  void SetValue(const RString &value) { _value = RStringB(value); }
  void SetFile(ParamFile *file) { _file = file; }
  ParamFile *GetFile() const { return _file; }
  void SaveValue(QOStream &out) const;
  void AddToCheck(SumCalculator &sum) const;

protected:
  RStringB _value;
  ParamFile *_file = nullptr;
};

class ParamRawValueFloat {
public:
  static constexpr bool IsText = false, IsFloat = true, IsInt = false, IsExpr = false;
  ParamRawValueFloat() = default;
  explicit ParamRawValueFloat(float value) : _value(value) {}
  RStringB GetValueInterned() const;
  RStringB GetValueRaw() const { return GetValueInterned(); }
  float GetFloat() const { return _value; }
  int32_t GetInt() const;
  void SetValue(int32_t value) { _value = static_cast<float>(value); }
  void SetValue(float value) { _value = value; }
  void SetValue(const RString &value);
  void SetFile(ParamFile *) {}
  void SaveValue(QOStream &out) const;
  void AddToCheck(SumCalculator &sum) const;

protected:
  float _value = 0;
};

class ParamRawValueInt {
public:
  static constexpr bool IsText = false, IsFloat = false, IsInt = true, IsExpr = false;
  ParamRawValueInt() = default;
  explicit ParamRawValueInt(int32_t value) : _value(value) {}
  RStringB GetValueInterned() const;
  RStringB GetValueRaw() const { return GetValueInterned(); }
  float GetFloat() const { return static_cast<float>(_value); }
  int32_t GetInt() const { return _value; }
  void SetValue(int32_t value) { _value = value; }
  void SetValue(float value);
  void SetValue(const RString &value);
  void SetFile(ParamFile *) {}
  void SaveValue(QOStream &out) const;
  void AddToCheck(SumCalculator &sum) const;

protected:
  int32_t _value = 0;
};

// Source text of an expression, evaluated by the file at every read.
class ParamRawValueExpression {
public:
  static constexpr bool IsText = true, IsFloat = false, IsInt = false, IsExpr = true;
  ParamRawValueExpression() = default;
  explicit ParamRawValueExpression(const RStringB &value) : _value(value) {}
  RStringB GetValueInterned() const;
  RStringB GetValueRaw() const { return _value; }
  float GetFloat() const;
  int32_t GetInt() const;
  void SetValue(int32_t value);
  void SetValue(float value);
  void SetValue(const RString &value) { _value = RStringB(value); }
  void SetFile(ParamFile *file) { _file = file; }
  ParamFile *GetFile() const { return _file; }
  void SaveValue(QOStream &out) const;
  void AddToCheck(SumCalculator &sum) const;

protected:
  RStringB _value;
  ParamFile *_file = nullptr;
};

// ---- array elements ------------------------------------------------------------------

class IParamArrayValue : public RefCount {
public:
  // As the entries (see ParamEntry).
  SMALL_OBJECT_POOL_COMPACT_OPERATORS

  virtual RStringB GetValueInterned() const = 0;
  virtual RStringB GetValueRaw() const = 0;
  virtual float GetFloat() const = 0;
  virtual int32_t GetInt() const = 0;
  virtual void SetValue(int32_t value) = 0;
  virtual void SetValue(float value) = 0;
  virtual void SetValue(const RString &value) = 0;
  virtual void SetFile(ParamFile *file) = 0;
  virtual bool IsTextValue() const { return false; }
  virtual bool IsFloatValue() const { return false; }
  virtual bool IsIntValue() const { return false; }
  virtual bool IsArrayValue() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual size_t GetOwnSize() const = 0;
  // The element in text form (strings quoted); nested arrays at indent.
  virtual void SaveValue(QOStream &out, int indent, const char *eol) const = 0;
  // Scalars: null; nested arrays: the item.
  virtual const IParamArrayValue *operator[](int index) const { return nullptr; }
  virtual IParamArrayValue *GetItem(int index) { return nullptr; }
  virtual int GetItemCount() const;
  virtual void CalculateCheckValue(SumCalculator &sum) const = 0;
  virtual void AddValue(const RString &value);
  virtual void AddValue(int32_t value);
  virtual void AddValue(float value);
  virtual IParamArrayValue *AddArrayValue();
  bool GetBool() const { return GetInt() != 0; }
};

template <class Raw>
class ParamArrayValueSpec : public IParamArrayValue, public Raw {
public:
  ParamArrayValueSpec() = default;
  template <class Value> explicit ParamArrayValueSpec(const Value &value) : Raw(value) {}
  RStringB GetValueInterned() const override { return Raw::GetValueInterned(); }
  RStringB GetValueRaw() const override { return Raw::GetValueRaw(); }
  float GetFloat() const override { return Raw::GetFloat(); }
  int32_t GetInt() const override { return Raw::GetInt(); }
  void SetValue(int32_t value) override { Raw::SetValue(value); }
  void SetValue(float value) override { Raw::SetValue(value); }
  void SetValue(const RString &value) override { Raw::SetValue(value); }
  void SetFile(ParamFile *file) override { Raw::SetFile(file); }
  bool IsTextValue() const override { return Raw::IsText; }
  bool IsFloatValue() const override { return Raw::IsFloat; }
  bool IsIntValue() const override { return Raw::IsInt; }
  bool IsExpression() const override { return Raw::IsExpr; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  void SaveValue(QOStream &out, int, const char *) const override { Raw::SaveValue(out); }
  void CalculateCheckValue(SumCalculator &sum) const override { Raw::AddToCheck(sum); }
};

using ParamArrayValueText = ParamArrayValueSpec<ParamRawValue>;
using ParamArrayValueFloat = ParamArrayValueSpec<ParamRawValueFloat>;
using ParamArrayValueInt = ParamArrayValueSpec<ParamRawValueInt>;
using ParamArrayValueExpression = ParamArrayValueSpec<ParamRawValueExpression>;

// The items of an array and the entries of a class. A tree is made and
// freed as a whole, with many small arrays, so their blocks come from the
// small-object pool, beside the entries read with them.
using ParamItemArray = AutoArray<Ref<IParamArrayValue>, MemAllocPool>;
using ParamEntryArray = AutoArray<ParamEntry *, MemAllocPool>;
static_assert(alignof(Ref<IParamArrayValue>) <= MemAllocPool::ArrayAlignment);
static_assert(alignof(ParamEntry *) <= MemAllocPool::ArrayAlignment);

// An ordered list of counted elements.
class ParamRawArray {
public:
  int Size() const { return _value.Size(); }
  IParamArrayValue *Item(int index) const { return _value[index].GetRef(); }
  ParamItemArray &Items() { return _value; }
  const ParamItemArray &Items() const { return _value; }

  void AppendText(const RString &value);
  void AppendInt(int32_t value);
  void AppendFloat(float value);
  IParamArrayValue *AppendArray();
  void Append(IParamArrayValue *item) { _value.Add(Ref<IParamArrayValue>(item)); }
  void SetFileAll(ParamFile *file);
  // Items written "{1,2,3}" or over several lines (see SaveText of arrays).
  void SaveItems(QOStream &out, int indent, const char *eol) const;
  void AddToCheck(SumCalculator &sum) const;

protected:
  ParamItemArray _value;
};

// A nested array element: no values, only items.
class ParamArrayValueArray : public IParamArrayValue, public ParamRawArray {
public:
  RStringB GetValueInterned() const override { return RStringB(); }
  RStringB GetValueRaw() const override { return RStringB(); }
  float GetFloat() const override { return 0; }
  int32_t GetInt() const override { return 0; }
  void SetValue(int32_t) override {}
  void SetValue(float) override {}
  void SetValue(const RString &) override {}
  void SetFile(ParamFile *file) override { SetFileAll(file); }
  bool IsArrayValue() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  void SaveValue(QOStream &out, int indent, const char *eol) const override;
  const IParamArrayValue *operator[](int index) const override;
  IParamArrayValue *GetItem(int index) override;
  int GetItemCount() const override { return Size(); }
  void CalculateCheckValue(SumCalculator &sum) const override { AddToCheck(sum); }
  void AddValue(const RString &value) override { AppendText(value); }
  void AddValue(int32_t value) override { AppendInt(value); }
  void AddValue(float value) override { AppendFloat(value); }
  IParamArrayValue *AddArrayValue() override { return AppendArray(); }
};

// ---- value entries ---------------------------------------------------------------------

template <class Raw>
class ParamValueSpec : public ParamEntry, public Raw {
public:
  template <class Value>
  ParamValueSpec(const RStringB &name, const Value &value) : ParamEntry(name), Raw(value) {}

  bool IsTextValue() const override { return Raw::IsText; }
  bool IsFloatValue() const override { return Raw::IsFloat; }
  bool IsIntValue() const override { return Raw::IsInt; }
  bool IsExpression() const override { return Raw::IsExpr; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  ParamEntry *Clone() const override { return new ParamValueSpec(*this, 0); }
  RStringB GetValueInterned() const override { return Raw::GetValueInterned(); }
  RString GetValue() const override { return Raw::GetValueInterned(); }
  float GetFloat() const override { return Raw::GetFloat(); }
  int32_t GetInt() const override { return Raw::GetInt(); }
  bool GetBool() const override { return Raw::GetInt() != 0; }
  int32_t GetIntValue() const override { return Raw::GetInt(); }
  RStringB GetValueRaw() const override { return Raw::GetValueRaw(); }
  RString GetValueText() const override { return Raw::GetValueInterned(); }
  void SetValue(int32_t value) override { Raw::SetValue(value); }
  void SetValue(float value) override { Raw::SetValue(value); }
  void SetValue(const RString &value) override { Raw::SetValue(value); }
  using ParamEntry::SetValue;
  void SetFile(ParamFile *file) override { Raw::SetFile(file); }
  void SaveText(QOStream &out, int indent, const char *eol) const override;
  void CalculateCheckValue(SumCalculator &sum) const override { Raw::AddToCheck(sum); }

private:
  // The clone: same name and value, no file.
  ParamValueSpec(const ParamValueSpec &other, int) : ParamEntry(other._name), Raw(other) {
    Raw::SetFile(nullptr);
  }
};

using ParamValueText = ParamValueSpec<ParamRawValue>;
using ParamValueFloat = ParamValueSpec<ParamRawValueFloat>;
using ParamValueInt = ParamValueSpec<ParamRawValueInt>;
using ParamValueExpression = ParamValueSpec<ParamRawValueExpression>;

extern template class ParamValueSpec<ParamRawValue>;
extern template class ParamValueSpec<ParamRawValueFloat>;
extern template class ParamValueSpec<ParamRawValueInt>;
extern template class ParamValueSpec<ParamRawValueExpression>;

// ---- arrays -------------------------------------------------------------------------------

class ParamArray : public ParamEntry, public ParamRawArray {
public:
  explicit ParamArray(const RStringB &name) : ParamEntry(name) {}

  bool IsArray() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  size_t GetExtraMemory() const override;
  void SetAccessMode(int32_t mode) override { _access = mode; }
  int32_t GetAccessMode() const override { return _access; }
  void SetValue(int32_t index, int32_t value) override;
  void SetValue(int32_t index, float value) override;
  void SetValue(int32_t index, const RString &value) override;
  using ParamEntry::SetValue;
  void SetFile(ParamFile *file) override { SetFileAll(file); }
  void Clear() override { _value.Clear(); }
  void AddValue(const RString &value) override;
  void AddValue(int32_t value) override;
  void AddValue(float value) override;
  IParamArrayValue *AddArrayValue() override;
  const IParamArrayValue &operator[](int index) const override;
  int GetSize() const override { return Size(); }
  void DeleteValue(int index) override;
  void SaveText(QOStream &out, int indent, const char *eol) const override;
  void Compact() override;
  void ReserveValues(int n) override;
  void CalculateCheckValue(SumCalculator &sum) const override { AddToCheck(sum); }

  // The items become those of other: the same objects, but for texts and
  // expressions (and nested arrays that hold one), which are evaluated by
  // the file that keeps them and so are copied with file as theirs. The
  // other array's file may be gone while this one is still read.
  void ShareItems(const ParamRawArray &other, ParamFile *file);

private:
  bool CheckAccess() const;
  int32_t _access = PADefault;
};

// ---- classes ---------------------------------------------------------------------------------

// The node of a file's unload list.
using ParamUnloadLink = TLinkBidir<1>;

class ParamClass : public ParamEntry,
                   public RemoveSoftLinks<ParamClassIdTraits>,
                   public ISoftLinkParamClassTraits,
                   public ParamUnloadLink {
public:
  explicit ParamClass(const RStringB &name = RStringB());
  ~ParamClass() override;

  bool IsClass() const override { return true; }
  const ParamClass *GetClassInterface() const override { return this; }
  ParamClass *GetClassInterface() override { return this; }
  void CopySource(const ParamEntry &other) override;
  void SetSource(IParamClassSource *source, bool recursive) override;
  void DisableStreaming(bool recursive) override;
  size_t GetOwnSize() const override { return sizeof(*this); }
  size_t GetExtraMemory() const override;
  void SetAccessMode(int32_t mode) override { _access = mode; }
  void SetAccessModeRecursive(int32_t mode) override;
  int32_t GetAccessMode() const override { return _access; }
  IParamClassSource *GetSource() const override { return _source.GetRef(); }
  RString GetOwnerName() const override;
  RString GetOwnerDescription() const override;
  bool IsVisible(const IParamVisibleTest &test) const override;
  void SetFile(ParamFile *file) override;

  void Add(const RStringB &name, int32_t value) override;
  void Add(const RStringB &name, float value) override;
  void Add(const RStringB &name, const RString &value) override;
  ParamClassPtr AddClass(const RStringB &name, bool guaranteedUnique = false,
                         bool declarationOnly = false) override;
  ParamEntryPtr AddArray(const RStringB &name) override;
  void Delete(const char *name) override;
  int GetEntryCount() const override;
  ParamEntryPtr GetEntry(int index) const override;
  // Builds the entry index (not for classes that can be unloaded).
  void OptimizeFind() override;
  ParamEntryPtr FindEntryNoInheritance(const char *name,
                                       const IParamVisibleTest &test = DefaultParamVisibleTest()) const override;
  ParamEntryPtr FindEntry(const char *name,
                          const IParamVisibleTest &test = DefaultParamVisibleTest()) const override;
  bool IsEntryVisible(const char *name,
                      const IParamVisibleTest &test = DefaultParamVisibleTest()) const override;
  ParamEntryPtr FindClassPath(const char *path,
                              const IParamVisibleTest &test = DefaultParamVisibleTest()) const override;
  ParamEntryPtr operator>>(const char *name) const override;
  // Prefetches a subclass (with withBases its base chain) and answers
  // whether touching it would wait for data.
  bool CheckReady(const char *name, bool withBases) const override;
  ParamClassPtr GetParent() const override { return ParamClassPtr(_parent); }
  ParamClassPtr GetBase() const override { return ParamClassPtr(_base); }
  void SaveText(QOStream &out, int indent, const char *eol) const override;
  void Compact() override { _entries.Realloc(_entries.Size()); }
  void ReserveEntries(int n) override;
  void CalculateCheckValue(SumCalculator &sum) const override;
  bool HasCheckedContent() const override;
  virtual ParamFile *GetFile() { return nullptr; }

  // The search behind every lookup: own entries, then (withBases) the base
  // chain, then (withParents) the enclosing classes.
  ParamEntryPtr Find(const char *name, bool withParents, bool withBases,
                     const IParamVisibleTest &test = DefaultParamVisibleTest()) const;
  // Find (name, no parents, with bases); "No section" error when not a class.
  ParamClassPtr GetClass(const char *name) const;
  // Appends an entry; the class takes ownership. With refuseDuplicateEntries a
  // name already present is refused (the entry is destroyed).
  void AddEntry(ParamEntry *entry, bool guaranteedUnique = false);
  // AddEntry when repeated names are not refused (refuseDuplicateEntries
  // off): the entry is appended. A class being filled, with room reserved
  // and neither index nor finder built, takes it without a call.
  void AppendEntry(ParamEntry *entry) {
    if (!_index && _entries.Size() < _entries.MaxSize() && !_finder.load(std::memory_order_relaxed)) {
      _entries.AddFast(entry);
      return;
    }
    AppendEntryIndexed(entry);
  }
  // Position of the first own entry of that name, or -1.
  int FindIndex(const char *name) const;
  // Own entry at a position (no loading, no lock), for walkers.
  ParamEntry *EntryAt(int index) const { return _entries[index]; }
  // Removes and destroys the entry at a position.
  void RemoveEntryAt(int index);
  // Takes the mode of the base or of the enclosing classes when unset.
  void ResolveAccess();

  // Base and parent links (each holds a lock on its target).
  ParamClass *GetBasePointer() const { return _base; }
  ParamClass *GetParentPointer() const { return _parent; }
  void SetBase(ParamClass *base);
  void SetParent(ParamClass *parent);
  // Links the base by name as after a binary read (see the merging code).
  void SetBaseByName(const char *name);

  // Locks: references and links count the users of a class.
  // A class of a source that can unload is in its file's unload list
  // exactly while it has a parent and no lock.
  void Lock() const override {
    if (_lockCount++ == 0 && ParamUnloadLink::IsLinked()) LeaveUnloadList();
  }
  void Unlock() const override {
    if (--_lockCount == 0 && _parent && _source) BecameUnused();
  }
  // This class, every class below it and their bases.
  void LockRecursive() const override;
  void UnlockRecursive() const override;
  int32_t GetLockCount() const { return _lockCount; }

  // Identity for soft links: {parent, name, source}.
  ParamClassId GetId() const override;
  ParamClassId GetObjectId() const override { return GetId(); }
  // The class's address in hexadecimal.
  RString GetDebugName() const override;

  int32_t GetSourceOffset() const { return _sourceOffset; }
  int32_t GetSourceSize() const { return _sourceSize; }
  void SetSourcePosition(int32_t offset, int32_t size) {
    _sourceOffset = offset;
    _sourceSize = size;
  }

  // Text reading: the statements of one body, up to its "}" (or the end of
  // the file for the file itself). Result LSOK, LSBadFile (read error) or
  // LSStructure (syntax).
  [[nodiscard]] LSError ParseBody(QIStream &in, ParamFile *file, int depth = 0);

  // Merges source into this class; true when every own entry came from the
  // source and the base is as the source says.
  bool Update(const ParamClass &source, bool checkAccess = true, bool quiet = false);
  bool UpdateInternal(const ParamClass &source, bool &changed, bool checkAccess, bool quiet);

  // Releases the base and parent links of this class and of every loaded
  // class below it (so that a tree can be torn down in any order).
  void ReleaseLinks();

  // ---- loading on demand ----
  // Replaces a placeholder at the position by the class its source reads;
  // any other entry stays.
  void LoadClassAt(int index) const;
  // Loads every placeholder among the own entries.
  void LoadAllPlaceholders() const;
  // Turns the class at the position back into a placeholder, unless
  // something outside its own subtree still locks it.
  void UnloadClassAt(int index);
  // The entry at the position becomes a placeholder of the source.
  void SetPlaceholderAt(int index, int32_t offset, int32_t size);
  // Has a parent and a source that can unload, and only its own subtree
  // locks it.
  bool CanBeUnloaded() const;
  // Unloads every unused subclass that can be, until none is left.
  void UnloadUnusedSubclasses();
  // The number of base and parent links of this class and its loaded
  // subclasses that point at target.
  int LocksHeldOn(const ParamClass *target) const;
  // Moves a class of the unload list to its end (it was touched).
  void MarkUsed() const;

protected:
  // Destroys the entries; the links of all classes below must be released.
  void DestroyEntries();
  bool AccessReport(const char *member) const;
  void InsertParsed(ParamEntry *entry, QIStream &in);
  // FindIndex; when the finder answered, hash is the name's hash there.
  int FindIndexHashed(const char *name, uint32_t &hash, bool &hashed) const;
  // AppendEntry's full way: the index and the finder take the entry too.
  void AppendEntryIndexed(ParamEntry *entry);

  ParamEntryArray _entries;
  ParamClass *_base = nullptr;
  ParamClass *_parent = nullptr;
  int32_t _access = PADefault;
  mutable int32_t _lockCount = 0;
  Ref<IParamClassSource> _source;
  int32_t _sourceOffset = -1;
  int32_t _sourceSize = 0;
  // Set by the owner about to destroy this class after releasing its tree.
  bool _linksReleased = false;
  // Built by OptimizeFind; kept in step with the entries.
  ParamEntryIndex *_index = nullptr;
  // Without that index: built by the first search of a class that holds
  // more entries than a linear search handles well (most classes of a
  // loaded file are never searched); then kept in step with the entries.
  // Searches of one class from several threads may race to build it: one
  // table is kept, the others are dropped.
  mutable std::atomic<ParamEntryFinder *> _finder{nullptr};
  static constexpr int LinearFindEntryCount = 8;
  // The finder, built now when the class has enough entries for one.
  ParamEntryFinder *Finder() const;
  // Finder's first build, out of the way of the searches that need none.
  [[gnu::noinline]] ParamEntryFinder *BuildFinder() const;
  // Drops the finder; the next search builds it again.
  void DropFinder();

  void LeaveUnloadList() const;
  // Joins the unload list when the source can unload.
  void BecameUnused() const;
  // Prepares a name among the own entries for CheckReady.
  bool PrepareEntry(const char *name) const;
  bool FullyReady() const;
  ParamFile *UnloadFile() const;

public:
  const ParamEntryIndex *GetEntryIndex() const { return _index; }
};

// A class declared without a body.
class ParamClassDecl : public ParamClass {
public:
  explicit ParamClassDecl(const RStringB &name) : ParamClass(name) {}
  bool IsDefined() const override { return false; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  int GetEntryCount() const override;
  ParamEntryPtr GetEntry(int index) const override;
  ParamEntryPtr operator>>(const char *name) const override;
  void SaveText(QOStream &out, int indent, const char *eol) const override;
};

// The order that a class of this name is to be deleted when merged.
class ParamClassDelete : public ParamClass {
public:
  explicit ParamClassDelete(const RStringB &name) : ParamClass(name) {}
  bool IsDefined() const override { return false; }
  bool IsDelete() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  int GetEntryCount() const override;
  ParamEntryPtr GetEntry(int index) const override;
  ParamEntryPtr operator>>(const char *name) const override;
  void SaveText(QOStream &out, int indent, const char *eol) const override;
};

// The empty class every failed access returns.
class ParamEntryError : public ParamClass {
public:
  ParamEntryError() = default;
  bool IsError() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
};
ParamEntryError &GParamEntryError();

// The empty class a failed access under a visibility test returns.
class ParamEntryCtxError : public ParamClass {
public:
  ParamEntryCtxError() = default;
  bool IsError() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
};
ParamEntryCtxError &GParamEntryCtxError();

// ---- files -------------------------------------------------------------------------------

// The root class of one configuration file; its name is the file name.
// A class whose body stays in its source until it is touched.
class ParamClassPlaceholder : public ParamEntry {
public:
  ParamClassPlaceholder(const RStringB &name, IParamClassSource *source, int32_t offset, int32_t size)
      : ParamEntry(name), _source(source), _sourceOffset(offset), _sourceSize(size) {}
  bool IsClass() const override { return true; }
  bool IsPlaceholder() const override { return true; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  void SetSource(IParamClassSource *source, bool) override { _source = source; }
  void DisableStreaming(bool) override {}
  IParamClassSource *GetSource() const override { return _source.GetRef(); }
  RString GetOwnerName() const override { return _source ? _source->GetOwnerName() : RString(); }
  int32_t GetSourceOffset() const { return _sourceOffset; }
  int32_t GetSourceSize() const { return _sourceSize; }

private:
  Ref<IParamClassSource> _source;
  int32_t _sourceOffset;
  int32_t _sourceSize;
};

class ParamFile : public ParamClass, public MemoryFreeOnDemandHelper {
public:
  ParamFile();
  ~ParamFile() override;

  ParamFile *GetFile() override { return this; }
  size_t GetOwnSize() const override { return sizeof(*this); }
  // The file name after its last backslash (or after a leading drive).
  RString GetDebugName() const override;
  // Releases everything: entries, name, evaluator, source.
  void Clear() override;

  Evaluator *GetEvaluator() const { return _evaluator; }
  // Replaces (and destroys) the evaluator held.
  void SetEvaluator(Evaluator *evaluator);
  // Makes the evaluator through the hook when the file has none.
  Evaluator *CreateEvaluatorIfNone(GameVarSpace *parentVars = nullptr,
                                   GameDataNamespace *globals = nullptr);

  float EvaluateFloatChecked(const char *expression) const;
  float EvaluateFloat(const char *expression) const;
  void Execute(const char *expression) const;
  void SetVariable(const char *name, float value, bool readOnly, bool forceLocal) const;

  // Text form. Parse: LSOK also when the file does not exist (tree
  // unchanged); LSAccessDenied when it exists and cannot be opened (a
  // folder, a FIFO, no permission); LSStructure when preprocessing fails;
  // else the result of ParseStream: LSOK, LSBadFile (read error) or
  // LSStructure (syntax).
  [[nodiscard]] LSError Parse(const char *name, IParamClassSource *source = nullptr,
                              GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr);
  [[nodiscard]] LSError ParseStream(QIStream &in, IParamClassSource *source = nullptr,
                                    GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr);
  // A text file looked up and preprocessed inside a bank; its classes are
  // owned by a ParamClassOwnerNoUnload named by the file name. Results as Parse.
  [[nodiscard]] LSError ParseFromBank(QFBank &bank, const char *name, GameVarSpace *parentVars = nullptr,
                                      GameDataNamespace *globals = nullptr);
  // The binary form when the bank entry starts with the magic, else the text
  // form through ParseFromBank.
  [[nodiscard]] bool ParseBinOrTxtFromBank(QFBank &bank, const char *name, GameVarSpace *parentVars = nullptr,
                                           GameDataNamespace *globals = nullptr);
  // Parses a text held in memory (not preprocessed) as a file of that name.
  [[nodiscard]] LSError ParseText(const char *text, size_t size, const char *name = "");
  // A plain list of words, each a string entry "Line%d" counted from 1.
  [[nodiscard]] LSError ParseWordList(const char *name, GameVarSpace *parentVars = nullptr,
                                      GameDataNamespace *globals = nullptr);
  // Writes the whole tree as text with "\r\n" line ends; LSOK when written,
  // else the stream's error.
  [[nodiscard]] LSError Save(const char *name) const;
  // Save under the name the file was parsed from (or was given); LSNoEntry
  // for a file without a name.
  [[nodiscard]] LSError SaveToOwnName() const;
  // Writes the whole tree as text into a stream.
  void SaveStream(QOStream &out, const char *eol = "\r\n") const;

  // The change count: raised whenever the tree is reloaded or replaced
  // (by Clear, which every parse and binary load starts with, by a word
  // list read, and by a merge into the file or one of its classes), so
  // that values derived from the configuration know when to read it
  // again. Edits of single entries through the class interface leave it.
  uint32_t GetChangeCount() const { return _changeCount; }
  void NoteChanged() { ++_changeCount; }

private:
  Evaluator *_evaluator = nullptr;
  uint32_t _changeCount = 0;

public:
  // ---- the unload list: loaded classes that nothing uses, oldest first ----
  void AddToUnloadList(ParamClass *cls);
  void RemoveFromUnloadList(ParamClass *cls);
  void MoveToUnloadListEnd(ParamClass *cls);
  int GetUnloadCount() const { return _unloadCount; }
  const TListBidir<ParamClass, 1> &GetUnloadList() const { return _unloadList; }
  // Unloads the class unused longest; the bytes freed (200 a class).
  uint32_t FreeOneClass();
  // Sets the source of every class; a source that can unload registers the
  // file for freeing on demand.
  void SetFileSource(IParamClassSource *source);

  // Freeing on demand.
  uint32_t FreeOneItem() override { return FreeOneClass(); }
  float Priority() const override { return 0.2f; }
  uint32_t MemoryControlled() const override { return 200u * static_cast<uint32_t>(_unloadCount); }

private:
  TListBidir<ParamClass, 1> _unloadList;
  int _unloadCount = 0;
  bool _freeOnDemandRegistered = false;
};

// The entries and array items take the pool's compact allocation (8-byte
// alignment); a kind added here that needs more must not.
static_assert(alignof(ParamValueText) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamValueFloat) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamValueInt) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamValueExpression) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamArray) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamClassDecl) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamClassDelete) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamEntryError) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamEntryCtxError) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamClassPlaceholder) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamFile) <= SmallObjectPool::CompactGranularity);
static_assert(alignof(ParamArrayValueText) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamArrayValueFloat) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamArrayValueInt) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamArrayValueExpression) <= SmallObjectPool::CompactGranularity &&
              alignof(ParamArrayValueArray) <= SmallObjectPool::CompactGranularity);

// ---- number recognition ----------------------------------------------------------------

// The whole text (optional leading blanks and sign) is a decimal integer (32
// bits, clamped), or "0x"/"0X" with hexadecimal digits up to the end.
int32_t ScanInt(const char *text, bool &valid);
// The whole text is a decimal number; or "db" and a number x, giving
// 10^(x*0.05) (trailing characters log "invalid db value %s" and count).
float ScanFloat(const char *text, bool &valid);

// Text reading helpers (exposed for the preprocessor-free readers and tests).
// A word up to one of the terminators; true when a quoted or non-empty word
// was read.
bool GetParamWord(QIStream &in, std::string &word, const char *terminators,
                  bool *quoted = nullptr);
// Items of one brace-enclosed list. Result as ParseBody.
[[nodiscard]] LSError ParseArrayBody(ParamRawArray &array, QIStream &in, ParamFile *file, int depth = 0);

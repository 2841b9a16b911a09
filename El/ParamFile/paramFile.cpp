// The configuration tree: lookups, conversions, adding and deleting entries,
// access modes, locks, context names and check values.

#include "El/ParamFile/paramFile.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "El/ParamFile/paramFileInternal.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

// ---- hooks and behaviours -------------------------------------------------------------

namespace {
constinit EvaluatorFunctions GParamBaseEvaluator;
constinit LocalizeStringFunctions GParamBaseLocalize;
constinit PreprocessorFunctions GParamBasePreprocessor;
constinit SumCalculatorFunctions GParamBaseSum;
constinit ParamFileBehaviour GBehaviour;
constinit ParamEntryAllVisible GAllVisible;
} // namespace

// These pointers and their defaults are constant-initialized, so constructors of static objects in
// other files can already use them. A hook put in their place must outlive its last use.
constinit EvaluatorFunctions *GParamEvaluatorFunctions = &GParamBaseEvaluator;
constinit LocalizeStringFunctions *GParamLocalizeFunctions = &GParamBaseLocalize;
constinit PreprocessorFunctions *GParamPreprocessorFunctions = &GParamBasePreprocessor;
constinit SumCalculatorFunctions *GParamSumCalculatorFunctions = &GParamBaseSum;

void SetParamFileBehaviour(const ParamFileBehaviour &behaviour) { GBehaviour = behaviour; }
const ParamFileBehaviour &GetParamFileBehaviour() { return GBehaviour; }

const IParamVisibleTest &DefaultParamVisibleTest() { return GAllVisible; }

ParamEntryCtxError &GParamEntryCtxError() {
  static ParamEntryCtxError error;
  return error;
}

ParamEntryError &GParamEntryError() {
  static ParamEntryError error;
  return error;
}

namespace paramfile {

void Check(int line, const char *message) { FailedCheck(ParamFileSourceName, line, message); }

int32_t RoundToInt(float value) {
  if (!(value == value)) return 0;
  double r = std::nearbyint(static_cast<double>(value));
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

const IParamArrayValue &EmptyTextElement() {
  static ParamArrayValueText element{RStringB()};
  return element;
}

} // namespace paramfile

using namespace paramfile;

// ---- number recognition ------------------------------------------------------------

int32_t ScanInt(const char *text, bool &valid) {
  // The decimal reading must use up the whole text, so "12a" is invalid and "012" is 12. The
  // hexadecimal form wraps modulo 2^32: "0xFFFFFFFF" gives -1. Only valid tells a bad text from a
  // real 0.
  valid = false;
  if (!text || !*text) return 0;
  char *end = nullptr;
  int saved = errno;
  int32_t value = CrtStrtol(text, &end, 10);
  errno = saved;
  if (end != text && *end == 0) {
    valid = true;
    return value;
  }
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != 0) {
    uint32_t acc = 0;
    for (const char *p = text + 2; *p; ++p) {
      char c = *p;
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return 0;
      acc = acc * 16 + static_cast<uint32_t>(digit);
    }
    valid = true;
    return static_cast<int32_t>(acc);
  }
  return 0;
}

float ScanFloat(const char *text, bool &valid) {
  // Besides plain numbers it accepts decibels: "db-20" gives -20 * 0.05 = -1 and so 10^-1 = 0.1,
  // and "db" alone reads as 0 and gives 1. Text left behind a db number is logged but still
  // accepted, unlike text behind a plain number.
  valid = false;
  if (!text || !*text) return 0;
  char *end = nullptr;
  int saved = errno;
  double value = CrtStrtod(text, &end);
  errno = saved;
  if (end != text && *end == 0) {
    valid = true;
    return static_cast<float>(value);
  }
  if (text[0] == 'd' && text[1] == 'b') {
    double x = CrtStrtod(text + 2, &end);
    errno = saved;
    if (*end != 0) LogDebugLine("invalid db value %s", text);
    valid = true;
    float exponent = static_cast<float>(x) * 0.05f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
  }
  return 0;
}

// ---- raw values --------------------------------------------------------------------

namespace {

RStringB IntText(int32_t value) {
  char buffer[256];
  CrtFormat(buffer, sizeof buffer, "%d", value);
  return RStringB(buffer);
}

// Prints with six decimals, so 1.5 becomes "1.500000" and 0.0000001 becomes "0.000000". The text
// is scanned back at once, and one that ScanFloat rejects is replaced by "0" instead of being
// stored.
RString FloatSetText(float value) {
  char buffer[512];
  CrtFormat(buffer, sizeof buffer, "%f", static_cast<double>(value));
  bool valid;
  ScanFloat(buffer, valid);
  if (!valid) {
    LogErrorLine("Setting invalid value %s", buffer);
    return RString("0");
  }
  return RString(buffer);
}

float EvaluateText(const RStringB &text, ParamFile *file) {
  if (!file) {
    LogReportLine("Cannot evaluate '%s' - no file", text.Data());
    return 0;
  }
  return file->EvaluateFloatChecked(text.Data());
}

} // namespace

// The stored text keeps its "$STR" key and the translation is looked up at each call: "$STR_OK" is
// passed on as "STR_OK". Saving and check values use the stored text, so they do not depend on the
// language.
RStringB ParamRawValue::GetValueInterned() const {
  const char *text = _value.Data();
  // An empty value (no block) cannot start with "$STR".
  if (_value.GetRef() && strncmp(text, "$STR", 4) == 0) return RStringB(GParamLocalizeFunctions->Localize(text + 1));
  return _value;
}

// Tries a float first, then an integer, which adds the 0x form, and hands what is left, such as
// "2+3", to the file's evaluator.
float ParamRawValue::GetFloat() const {
  bool valid;
  float f = ScanFloat(_value.Data(), valid);
  if (valid) return f;
  int32_t i = ScanInt(_value.Data(), valid);
  if (valid) return static_cast<float>(i);
  return EvaluateText(_value, _file);
}

// Tries the integer first, so that large whole numbers do not pass through a float and lose
// digits: 16777217 stays exact. "2.7" is no integer, so it is read as a float, logged and rounded
// to 3.
int32_t ParamRawValue::GetInt() const {
  bool valid;
  int32_t i = ScanInt(_value.Data(), valid);
  if (valid) return i;
  float f = ScanFloat(_value.Data(), valid);
  if (valid) {
    LogDebugLine("Warning: rounding float value %g", static_cast<double>(f));
    return RoundToInt(f);
  }
  return RoundToInt(EvaluateText(_value, _file));
}

void ParamRawValue::SetValue(int32_t value) { _value = IntText(value); }
void ParamRawValue::SetValue(float value) { _value = RStringB(FloatSetText(value)); }

void ParamRawValue::SaveValue(QOStream &out) const { WriteQuoted(out, _value.Data()); }

void ParamRawValue::AddToCheck(SumCalculator &sum) const { sum.Add(_value.Data(), _value.GetLength()); }

RStringB ParamRawValueFloat::GetValueInterned() const {
  char buffer[256];
  CrtFormat(buffer, sizeof buffer, "%g", static_cast<double>(_value));
  return RStringB(buffer);
}

int32_t ParamRawValueFloat::GetInt() const { return RoundToInt(_value); }

void ParamRawValueFloat::SetValue(const RString &value) {
  LogDebugLine("Float value set as string %s", value.Data());
  Check(CheckLineFloatSetAsString, "Float value set as string");
}

void ParamRawValueFloat::SaveValue(QOStream &out) const { WriteFloat(out, _value); }

// Feeds the four bytes of the number and not its text, so the check value does not depend on
// formatting.
void ParamRawValueFloat::AddToCheck(SumCalculator &sum) const { sum.Add(&_value, 4); }

RStringB ParamRawValueInt::GetValueInterned() const { return IntText(_value); }

void ParamRawValueInt::SetValue(float value) { _value = RoundToInt(value); }

void ParamRawValueInt::SetValue(const RString &value) {
  LogReportLine("Int value set as string %s", value.Data());
  Check(CheckLineIntSetAsString, "Int set as string");
}

// Sixteen characters hold the longest result, the eleven of "-2147483648". to_chars writes no
// terminating zero, so the length is taken from its end pointer.
void ParamRawValueInt::SaveValue(QOStream &out) const {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, _value); // as "%d"
  out.Write(buffer, static_cast<uint32_t>(result.ptr - buffer));
}

void ParamRawValueInt::AddToCheck(SumCalculator &sum) const { sum.Add(&_value, 4); }

// The evaluation runs inside its own BeginContext and EndContext pair, which must stay balanced.
// Without a file or evaluator the result is an empty text.
RStringB ParamRawValueExpression::GetValueInterned() const {
  Evaluator *evaluator = _file ? _file->GetEvaluator() : nullptr;
  if (!evaluator) return RStringB();
  evaluator->BeginContext();
  RString result = evaluator->EvaluateString(_value.Data());
  evaluator->EndContext();
  return RStringB(result);
}

float ParamRawValueExpression::GetFloat() const {
  if (!_file) return 0;
  return _file->EvaluateFloatChecked(_value.Data());
}

int32_t ParamRawValueExpression::GetInt() const { return RoundToInt(GetFloat()); }
void ParamRawValueExpression::SetValue(int32_t value) { _value = IntText(value); }
void ParamRawValueExpression::SetValue(float value) { _value = RStringB(FloatSetText(value)); }

void ParamRawValueExpression::SaveValue(QOStream &out) const {
  out.Put('@');
  WriteQuoted(out, _value.Data());
}

void ParamRawValueExpression::AddToCheck(SumCalculator &sum) const {
  sum.Add(_value.Data(), _value.GetLength());
}

// ---- array elements ----------------------------------------------------------------

int IParamArrayValue::GetItemCount() const {
  // Elements that are no arrays end up in these versions: the call is reported and changes
  // nothing, the count is 0 and AddArrayValue gives null, so its callers must check the result.
  ShowErrorMessageLevel(3, "Value not an array.");
  return 0;
}
void IParamArrayValue::AddValue(const RString &) { ShowErrorMessageLevel(3, "Value not an array."); }
void IParamArrayValue::AddValue(int32_t) { ShowErrorMessageLevel(3, "Value not an array."); }
void IParamArrayValue::AddValue(float) { ShowErrorMessageLevel(3, "Value not an array."); }
IParamArrayValue *IParamArrayValue::AddArrayValue() {
  ShowErrorMessageLevel(3, "Value not an array.");
  return nullptr;
}

// The Append methods do not look at the access mode; ParamArray's AddValue checks it before
// calling them.
void ParamRawArray::AppendText(const RString &value) {
  _value.Add(Ref<IParamArrayValue>(new ParamArrayValueText(RStringB(value))));
}
void ParamRawArray::AppendInt(int32_t value) {
  _value.Add(Ref<IParamArrayValue>(new ParamArrayValueInt(value)));
}
void ParamRawArray::AppendFloat(float value) {
  _value.Add(Ref<IParamArrayValue>(new ParamArrayValueFloat(value)));
}
IParamArrayValue *ParamRawArray::AppendArray() {
  auto *item = new ParamArrayValueArray;
  _value.Add(Ref<IParamArrayValue>(item));
  return item;
}
namespace {

// Texts and expressions are evaluated by their file (a text that is no
// number is read as an expression).
bool KeepsFile(const IParamArrayValue &item) {
  // An array counts as soon as one element inside it does, at whatever depth: {1, 2} keeps no
  // file, {1, {"a"}} does.
  if (item.IsTextValue() || item.IsExpression()) return true;
  if (!item.IsArrayValue()) return false;
  for (int i = 0; i < item.GetItemCount(); ++i)
    if (KeepsFile(*item[i])) return true;
  return false;
}

// The item itself, or a copy evaluated by file where it keeps a file.
Ref<IParamArrayValue> ItemForFile(IParamArrayValue &item, ParamFile *file) {
  // Numbers do not depend on a file, so the very same object is put in both arrays. Texts and
  // expressions get a copy bound to the given file, which leaves the original with its own.
  if (!KeepsFile(item)) return Ref<IParamArrayValue>(&item);
  if (!item.IsArrayValue()) {
    IParamArrayValue *copy = nullptr;
    if (item.IsExpression()) copy = new ParamArrayValueExpression(item.GetValueRaw());
    else copy = new ParamArrayValueText(item.GetValueRaw());
    copy->SetFile(file);
    return Ref<IParamArrayValue>(copy);
  }
  // A nested array is rebuilt one element at a time, so its numbers are still shared while its
  // texts are copied.
  auto *copy = new ParamArrayValueArray;
  for (int i = 0; i < item.GetItemCount(); ++i) copy->Append(ItemForFile(*item.GetItem(i), file).GetRef());
  return Ref<IParamArrayValue>(copy);
}

} // namespace

void ParamArray::ShareItems(const ParamRawArray &other, ParamFile *file) {
  _value.Clear();
  _value.Realloc(other.Size());
  for (int i = 0; i < other.Size(); ++i) _value.Add(ItemForFile(*other.Item(i), file));
}

void ParamRawArray::SetFileAll(ParamFile *file) {
  for (auto &item : _value) item->SetFile(file);
}
void ParamRawArray::AddToCheck(SumCalculator &sum) const {
  for (const auto &item : _value) item->CalculateCheckValue(sum);
}

// Out of range gives null here, where ParamArray's operator reports and gives the empty element,
// so callers have to check.
const IParamArrayValue *ParamArrayValueArray::operator[](int index) const {
  if (index < 0 || index >= Size()) return nullptr;
  return Item(index);
}
IParamArrayValue *ParamArrayValueArray::GetItem(int index) {
  if (index < 0 || index >= Size()) return nullptr;
  return Item(index);
}

// ---- ParamEntry base behaviour -----------------------------------------------------

ParamEntry::ParamEntry(const RStringB &name) : _name(name) {}

ParamEntry::ParamEntry(const ParamEntry &) { Check(CheckLineNotSupported, "Not supported"); }

ParamEntry::~ParamEntry() = default;

namespace {
void NotAValue(const ParamEntry &e) {
  ShowErrorMessageLevel(3, "'%s' is not a value", e.GetContext().Data());
}
void NotAnArray(const ParamEntry &e) {
  ShowErrorMessageLevel(3, "'%s' is not an array.", e.GetContext().Data());
}
void NotAClass(const ParamEntry &e, const char *name) {
  ShowErrorMessageLevel(3, "'%s' is not a class ('%s' accessed)", e.GetContext().Data(),
                        name ? name : "");
}
void NotAClassPlain(const ParamEntry &e) {
  ShowErrorMessageLevel(3, "'%s' is not a class.", e.GetContext().Data());
}
// The error object stands for both the class to lock and the entry. Since it is a real entry, a
// chain such as a >> "b" >> "c" can go on after a failed step.
ParamEntryPtr ErrorPtr() {
  ParamEntryError &error = GParamEntryError();
  return ParamEntryPtr(&error, &error);
}
} // namespace

// The base versions answer for entries without the ability in question: they report, leave the
// entry alone and return a neutral value.
void ParamEntry::CopySource(const ParamEntry &) { Check(CheckLineEntryOwner, "Cannot set entry owner"); }
void ParamEntry::SetSource(IParamClassSource *, bool) {
  Check(CheckLineEntryOwner, "Cannot set entry owner");
}
void ParamEntry::DisableStreaming(bool) { Check(CheckLineStreaming, "Cannot set entry streaming"); }
IParamClassSource *ParamEntry::GetSource() const {
  Check(CheckLineNotSupported, "Not supported");
  return nullptr;
}
RString ParamEntry::GetOwnerName() const {
  Check(CheckLineNotSupported, "Not supported");
  return RString();
}
RString ParamEntry::GetOwnerDescription() const {
  Check(CheckLineNotSupported, "Not supported");
  return RString();
}
bool ParamEntry::IsVisible(const IParamVisibleTest &) const {
  Check(CheckLineVisible, "ParamEntry does not know if it is visible");
  return true;
}
ParamEntry *ParamEntry::Clone() const {
  NotAValue(*this);
  return nullptr;
}
RStringB ParamEntry::GetValueInterned() const {
  NotAValue(*this);
  return RStringB();
}
RString ParamEntry::GetValue() const { return GetValueInterned(); }
float ParamEntry::GetFloat() const {
  NotAValue(*this);
  return 0;
}
int32_t ParamEntry::GetInt() const {
  NotAValue(*this);
  return 0;
}
bool ParamEntry::GetBool() const {
  NotAValue(*this);
  return false;
}
int32_t ParamEntry::GetIntValue() const {
  NotAValue(*this);
  return 0;
}
RStringB ParamEntry::GetValueRaw() const {
  NotAValue(*this);
  return RStringB();
}
RString ParamEntry::GetValueText() const {
  NotAValue(*this);
  return RString();
}
void ParamEntry::SetValue(int32_t, int32_t) {
  ShowErrorMessageLevel(3, "SetValue: '%s' not an array", GetContext().Data());
}
void ParamEntry::SetValue(int32_t, float) {
  ShowErrorMessageLevel(3, "SetValue: '%s' not an array", GetContext().Data());
}
void ParamEntry::SetValue(int32_t, const RString &) {
  ShowErrorMessageLevel(3, "SetValue: '%s' not an array", GetContext().Data());
}
void ParamEntry::SetValue(int32_t) { NotAValue(*this); }
void ParamEntry::SetValue(float) { NotAValue(*this); }
void ParamEntry::SetValue(const RString &) { NotAValue(*this); }
void ParamEntry::Add(const RStringB &name, int32_t) { NotAClass(*this, name.Data()); }
void ParamEntry::Add(const RStringB &name, float) { NotAClass(*this, name.Data()); }
void ParamEntry::Add(const RStringB &name, const RString &) { NotAClass(*this, name.Data()); }
ParamClassPtr ParamEntry::AddClass(const RStringB &name, bool, bool) {
  NotAClass(*this, name.Data());
  return ParamClassPtr();
}
ParamEntryPtr ParamEntry::AddArray(const RStringB &name) {
  NotAClass(*this, name.Data());
  return ParamEntryPtr();
}
void ParamEntry::Clear() { NotAnArray(*this); }
void ParamEntry::Delete(const char *name) { NotAClass(*this, name); }
void ParamEntry::AddValue(const RString &) { NotAnArray(*this); }
void ParamEntry::AddValue(int32_t) { NotAnArray(*this); }
void ParamEntry::AddValue(float) { NotAnArray(*this); }
IParamArrayValue *ParamEntry::AddArrayValue() {
  NotAnArray(*this);
  return nullptr;
}
int ParamEntry::GetEntryCount() const {
  NotAClassPlain(*this);
  return 0;
}
ParamEntryPtr ParamEntry::GetEntry(int) const {
  NotAClassPlain(*this);
  return ErrorPtr();
}
void ParamEntry::OptimizeFind() { NotAClassPlain(*this); }
const IParamArrayValue &ParamEntry::operator[](int) const {
  ShowErrorMessageLevel(3, "[]: '%s' not an array", GetContext().Data());
  return EmptyTextElement();
}
int ParamEntry::GetSize() const {
  ShowErrorMessageLevel(3, "Size: '%s' not an array", GetContext().Data());
  return 0;
}
void ParamEntry::DeleteValue(int) {
  ShowErrorMessageLevel(3, "DeleteValue: '%s' not an array", GetContext().Data());
}
ParamEntryPtr ParamEntry::FindEntryNoInheritance(const char *name, const IParamVisibleTest &) const {
  NotAClass(*this, name);
  return ParamEntryPtr();
}
ParamEntryPtr ParamEntry::FindEntry(const char *name, const IParamVisibleTest &test) const {
  return ParamEntry::FindEntryNoInheritance(name, test);
}
bool ParamEntry::IsEntryVisible(const char *name, const IParamVisibleTest &) const {
  NotAClass(*this, name);
  return false;
}
ParamEntryPtr ParamEntry::FindClassPath(const char *, const IParamVisibleTest &) const {
  NotAClass(*this, "");
  return ParamEntryPtr();
}
// The default stands in only for a missing entry. One that is there but holds no value reports and
// gives the 0 of ParamEntry::GetInt. The local reference keeps the class locked while the number
// is read.
int32_t ParamEntry::ReadInt(const char *name, int32_t def) const {
  const ParamEntryPtr entry = FindEntry(name);
  return entry ? entry->GetInt() : def;
}
ParamEntryPtr ParamEntry::operator>>(const char *name) const {
  NotAClass(*this, name);
  return ErrorPtr();
}
// True means there is nothing to wait for, so a caller that polls does not wait on an entry with
// nothing to load.
bool ParamEntry::CheckReady(const char *name, bool) const {
  NotAClass(*this, name);
  return true;
}
ParamClassPtr ParamEntry::GetParent() const {
  NotAClass(*this, "");
  return ParamClassPtr();
}
ParamClassPtr ParamEntry::GetBase() const {
  NotAClass(*this, "");
  return ParamClassPtr();
}

// Builds the path from the inside outwards. For member "x" of class "c" in the file "f" it makes
// "c.x" and then "f/c.x"; without a member the text ends in a slash, "f/c/". The walk outwards
// needs a class, so a plain value "v" gives just "v/".
RString ParamEntry::GetContext(const char *member) const {
  std::string text = member ? member : "";
  bool first = member != nullptr;
  const ParamEntry *e = this;
  // The chain of enclosing classes is finite; the bound only guards against
  // a corrupted parent link.
  for (int guard = 0; e && guard < 100000; ++guard) {
    std::string name = e->_name.Data();
    if (name.size() > 511) name.resize(511);
    text = name + (first ? "." : "/") + text;
    first = false;
    // The cut falls on the end, so an overlong context loses its innermost names and keeps the
    // outermost.
    if (text.size() > 511) text.resize(511);
    const ParamClass *cls = e->GetClassInterface();
    e = cls ? cls->GetParentPointer() : nullptr;
  }
  return RString(text.c_str());
}

// ---- references ------------------------------------------------------------------------

ParamEntryPtr::ParamEntryPtr(ParamClass *owner, ParamEntry *entry) : _class(owner), _entry(entry) {
  // The lock is on the class and not on the entry, so the entry must be that class itself, belong
  // to it, or be kept alive by it. A locked class is not unloaded, which keeps the entry pointer
  // good.
  if (_class) _class->Lock();
}
ParamEntryPtr::ParamEntryPtr(const ParamEntryPtr &other) : _class(other._class), _entry(other._entry) {
  if (_class) _class->Lock();
}
ParamEntryPtr::ParamEntryPtr(ParamEntryPtr &&other) noexcept
    : _class(other._class), _entry(other._entry) {
  // The lock moves along with the pointers; clearing the source keeps its destructor from
  // unlocking a second time.
  other._class = nullptr;
  other._entry = nullptr;
}
ParamEntryPtr &ParamEntryPtr::operator=(const ParamEntryPtr &other) {
  // The new class is locked before the old one is released. If both are the same class, the other
  // order could bring its count to 0 for a moment and offer it for unloading.
  if (other._class) other._class->Lock();
  if (_class) _class->Unlock();
  _class = other._class;
  _entry = other._entry;
  return *this;
}
ParamEntryPtr &ParamEntryPtr::operator=(ParamEntryPtr &&other) noexcept {
  if (this != &other) {
    if (_class) _class->Unlock();
    _class = other._class;
    _entry = other._entry;
    other._class = nullptr;
    other._entry = nullptr;
  }
  return *this;
}
ParamEntryPtr::~ParamEntryPtr() {
  if (_class) _class->Unlock();
}
ParamEntryPtr ParamEntryPtr::operator>>(const char *name) const {
  // An empty reference passes the lookup to the error entry, so a chain goes on instead of reading
  // through null.
  if (!_entry) return GParamEntryError() >> name;
  return *_entry >> name;
}

ParamClassPtr::ParamClassPtr(ParamClass *cls) : _class(cls) {
  // Null is allowed and locks nothing. Copies and moves of this reference follow the same lock
  // rules as those of ParamEntryPtr.
  if (_class) _class->Lock();
}
ParamClassPtr::ParamClassPtr(const ParamClassPtr &other) : _class(other._class) {
  if (_class) _class->Lock();
}
ParamClassPtr::ParamClassPtr(ParamClassPtr &&other) noexcept : _class(other._class) {
  other._class = nullptr;
}
ParamClassPtr &ParamClassPtr::operator=(const ParamClassPtr &other) {
  if (other._class) other._class->Lock();
  if (_class) _class->Unlock();
  _class = other._class;
  return *this;
}
ParamClassPtr &ParamClassPtr::operator=(ParamClassPtr &&other) noexcept {
  if (this != &other) {
    if (_class) _class->Unlock();
    _class = other._class;
    other._class = nullptr;
  }
  return *this;
}
ParamClassPtr::~ParamClassPtr() {
  if (_class) _class->Unlock();
}

// ---- arrays ---------------------------------------------------------------------------

size_t ParamArray::GetExtraMemory() const {
  size_t size = static_cast<size_t>(_value.MaxSize()) * sizeof(void *);
  for (const auto &item : _value) size += item->GetOwnSize();
  return size;
}

// Refuses read-only and every higher mode. Add-only is refused as well, because a new element
// would change an array that already exists.
bool ParamArray::CheckAccess() const {
  if (_access >= PAReadOnly) {
    LogReportLine("Attempt to modify read-only item %s", _name.Data());
    return false;
  }
  if (_access == PAAddOnly) {
    LogReportLine("Attempt to modify add-only item %s", _name.Data());
    return false;
  }
  return true;
}

void ParamArray::AddValue(const RString &value) {
  if (CheckAccess()) AppendText(value);
}
void ParamArray::AddValue(int32_t value) {
  if (CheckAccess()) AppendInt(value);
}
void ParamArray::AddValue(float value) {
  if (CheckAccess()) AppendFloat(value);
}
// Null when the access mode refuses the change, so the result must be tested before use.
IParamArrayValue *ParamArray::AddArrayValue() { return CheckAccess() ? AppendArray() : nullptr; }

namespace {
// Writing past the end fills the gap with empty texts: with one item and index 3, items 1 and 2
// are added empty and the value becomes item 3. Value picks the setter an existing item is called
// with, Element the type of a new one. A negative index is ignored.
template <class Value, class Element>
void SetArrayValue(ParamItemArray &items, int32_t index, const Value &value) {
  if (index < 0) return;
  while (items.Size() < index) items.Add(Ref<IParamArrayValue>(new ParamArrayValueText(RStringB())));
  if (index < items.Size()) {
    items[index]->SetValue(value);
    return;
  }
  items.Add(Ref<IParamArrayValue>(new Element(value)));
}
} // namespace

void ParamArray::SetValue(int32_t index, int32_t value) {
  SetArrayValue<float, ParamArrayValueFloat>(_value, index, static_cast<float>(value));
  // An existing element converts the integer through its own setter.
}
void ParamArray::SetValue(int32_t index, float value) {
  SetArrayValue<float, ParamArrayValueFloat>(_value, index, value);
}
void ParamArray::SetValue(int32_t index, const RString &value) {
  if (index < 0) return;
  if (index < _value.Size()) {
    _value[index]->SetValue(value);
    return;
  }
  SetArrayValue<RStringB, ParamArrayValueText>(_value, index, RStringB(value));
}

const IParamArrayValue &ParamArray::operator[](int index) const {
  // The message gives index + 1, the size the array would need: index 5 asks for 6 entries. The
  // caller can read on, since the shared empty text is returned.
  if (index < 0 || index >= _value.Size()) {
    ShowErrorMessageLevel(3, "Config: '%s' array does not have %d entries.", _name.Data(), index + 1);
    return EmptyTextElement();
  }
  return *_value[index];
}

void ParamArray::DeleteValue(int index) {
  if (index >= 0 && index < _value.Size()) _value.Delete(index);
}

void ParamArray::Compact() { _value.Realloc(_value.Size()); }

void ParamArray::ReserveValues(int n) {
  if (_value.MaxSize() < n) _value.Realloc(n);
}

// ---- classes ----------------------------------------------------------------------------

ParamClass::ParamClass(const RStringB &name) : ParamEntry(name) {}

// The order matters. Links are released before the lock count is looked at, because the parent and
// base links of subclasses are locks on this class. The unload list is left before _source is
// freed, because the file that owns the list is found through the source.
ParamClass::~ParamClass() {
  // Subclasses let go of this class first, so only outside users remain.
  // A class destroyed by its owner was released with the owner's whole tree.
  if (!_linksReleased) {
    for (ParamEntry *e : _entries) {
      if (ParamClass *c = e->GetClassInterface()) c->ReleaseLinks();
    }
  }
  // A count left here means that a reference outside still points at this class. It is only
  // reported; the destruction goes on.
  if (_lockCount != 0) {
    LogDebugLine("Class %s destroyed with lock count %d", _name.Data(), _lockCount);
    Check(CheckLineStillLocked, "Class destroyed, but still locked");
  }
  if (ParamUnloadLink::IsLinked()) {
    if (ParamFile *file = UnloadFile()) file->RemoveFromUnloadList(this);
    else ParamUnloadLink::Unlink();
  }
  _source.Free();
  SetParent(nullptr);
  SetBase(nullptr);
  DestroyEntries();
}

void ParamClass::DestroyEntries() {
  // Callers have released the links of every class below this one; nothing
  // runs in between that could link them again, so their destructors need
  // not walk their subtrees a second time.
  for (ParamEntry *e : _entries) {
    if (ParamClass *c = e->GetClassInterface()) c->_linksReleased = true;
    delete e;
  }
  _entries.Clear();
  delete _index;
  _index = nullptr;
  DropFinder();
}

// Gives up the base and parent locks in the whole subtree while its classes still exist.
// Destroying entries first could delete a class that a sibling still uses as its base.
void ParamClass::ReleaseLinks() {
  SetBase(nullptr);
  SetParent(nullptr);
  for (ParamEntry *e : _entries) {
    if (ParamClass *c = e->GetClassInterface()) c->ReleaseLinks();
  }
}

void ParamClass::SetBase(ParamClass *base) {
  // Locking the new base first keeps it from reaching a count of 0 when it is the old base again.
  // Each link is exactly one lock, which LocksHeldOn relies on.
  if (base) base->Lock();
  if (_base) _base->Unlock();
  _base = base;
}

void ParamClass::SetParent(ParamClass *parent) {
  if (parent) parent->Lock();
  if (_parent) _parent->Unlock();
  _parent = parent;
}

void ParamClass::CopySource(const ParamEntry &other) {
  if (!other.IsClass()) {
    Check(CheckLineSourceNonClass, "Cannot get a source from non-class");
    return;
  }
  const ParamClass *cls = other.GetClassInterface();
  if (!cls) {
    Check(CheckLineNotAClass, "Not a class?");
    return;
  }
  // The source goes together with offset and size, since the three together say where the body can
  // be read again.
  _source = cls->_source;
  _sourceOffset = cls->_sourceOffset;
  _sourceSize = cls->_sourceSize;
}

void ParamClass::SetSource(IParamClassSource *source, bool recursive) {
  _source = source;
  // A class that nobody has locked gets no later unlock to put it on the unload list, so it must
  // join here. A class without a parent stays out, because unloading replaces a class inside its
  // parent.
  if (_lockCount == 0 && _parent && _source && _source->CanUnload() && !ParamUnloadLink::IsLinked()) {
    if (ParamFile *file = UnloadFile()) file->AddToUnloadList(this);
  }
  if (!recursive) return;
  for (ParamEntry *e : _entries) {
    if (e->IsClass()) e->SetSource(source, true);
  }
}

void ParamClass::DisableStreaming(bool recursive) {
  // Leaving the list needs the source, through which the file is found, so it comes before the
  // source is freed.
  if (_lockCount == 0 && _source && _source->CanUnload() && ParamUnloadLink::IsLinked()) {
    if (ParamFile *file = UnloadFile()) file->RemoveFromUnloadList(this);
  }
  _source.Free();
  if (!recursive) return;
  // Placeholders hold their own source, so they can still load now. The loaded classes then lose
  // that source in the loop below; one left as a placeholder would still be streamed.
  LoadAllPlaceholders();
  for (ParamEntry *e : _entries) {
    if (e->IsClass()) e->DisableStreaming(true);
  }
}

size_t ParamClass::GetExtraMemory() const {
  size_t size = static_cast<size_t>(_entries.MaxSize()) * sizeof(ParamEntry *);
  for (const ParamEntry *e : _entries) size += e->GetExtraMemory() + e->GetOwnSize();
  return size;
}

void ParamClass::SetAccessModeRecursive(int32_t mode) {
  _access = mode;
  for (ParamEntry *e : _entries) e->SetAccessModeRecursive(mode);
}

RString ParamClass::GetOwnerName() const {
  if (!_source) {
    Check(CheckLineNoOwner, "No owner");
    return RString();
  }
  return _source->GetOwnerName();
}

RString ParamClass::GetOwnerDescription() const {
  if (!_source) {
    Check(CheckLineNoOwner, "No owner");
    return RString();
  }
  return _source->GetDescription();
}

// A class is visible only if it and each class around it passes the test. The outermost has no
// parent to compare with, so it is tested alone.
bool ParamClass::IsVisible(const IParamVisibleTest &test) const {
  if (!_parent) return test.IsVisible(*this);
  return test.IsVisible(*_parent, *this) && _parent->IsVisible(test);
}

void ParamClass::SetFile(ParamFile *file) {
  for (ParamEntry *e : _entries) e->SetFile(file);
}

void ParamClass::LockRecursive() const {
  // The class is locked before anything is loaded, so it cannot be unloaded while its entries are
  // walked. Loading comes next, so that the loop reaches real classes instead of placeholders.
  Lock();
  LoadAllPlaceholders();
  for (const ParamEntry *e : _entries) {
    if (const ParamClass *c = e->GetClassInterface()) c->LockRecursive();
  }
  if (_base) _base->LockRecursive();
}

void ParamClass::UnlockRecursive() const {
  // Undoes LockRecursive in reverse, with its own lock last so the entries stay in place during
  // the walk. The entries and base links must be the same as when it locked, or the counts no
  // longer match.
  if (_base) _base->UnlockRecursive();
  for (const ParamEntry *e : _entries) {
    if (const ParamClass *c = e->GetClassInterface()) c->UnlockRecursive();
  }
  Unlock();
}

// The id holds a reference to the parent, so the parent stays locked as long as the id exists.
ParamClassId ParamClass::GetId() const { return ParamClassId{ParamClassPtr(_parent), GetName(), _source}; }

RString ParamClass::GetDebugName() const { return SoftLinkAddressName(this); }

RString ParamFile::GetDebugName() const {
  // Takes what follows the last backslash, or else drops a drive prefix: "data\a.bin" and
  // "c:a.bin" both give "a.bin".
  const char *name = GetName().Data();
  if (const char *slash = strrchr(name, '\\')) return RString(slash + 1);
  if (name[0] && name[1] == ':') return RString(name + 2);
  return RString(name);
}

RString ParamClassIdPolicy::GetDebugName(const ParamClassId &id) {
  if (id.parent.IsNull()) return RString(id.name.Data());
  return id.parent->GetContext(id.name.Data());
}

// Finds the class again by its name in the parent, loading it if it is a placeholder. The class
// comes back with one lock taken, which the caller must release. Null means no parent, no such
// entry or an entry that is no class.
ParamClass *ParamClassIdPolicy::GetObjectFromId(const ParamClassId &id) {
  if (id.parent.IsNull()) return nullptr;
  int index = id.parent->FindIndex(id.name.Data());
  if (index < 0) return nullptr;
  id.parent->LoadClassAt(index);
  ParamClass *found = id.parent->EntryAt(index)->GetClassInterface();
  if (found) found->Lock();
  return found;
}

void ParamClass::OptimizeFind() {
  // Unloading deletes a class together with its index, so a class that can be unloaded gets none.
  if (_parent && _source && _source->CanUnload()) {
    LogReportLine("%s: Cannot optimize entry find for restorable classes", GetContext().Data());
    return;
  }
  auto *index = new ParamEntryIndex;
  index->Reserve(_entries.Size());
  for (int i = 0; i < _entries.Size(); ++i) index->Add(_entries[i]->GetName(), i);
  index->Compact();
  delete _index;
  _index = index;
}

inline ParamEntryFinder *ParamClass::Finder() const {
  // Acquire pairs with the release in BuildFinder, so a finder seen here is fully built. A class
  // without one and with at most LinearFindEntryCount entries gives null and is searched one by
  // one.
  ParamEntryFinder *finder = _finder.load(std::memory_order_acquire);
  if (finder || _entries.Size() <= LinearFindEntryCount) return finder;
  return BuildFinder();
}

ParamEntryFinder *ParamClass::BuildFinder() const {
  ParamEntryFinder *finder = nullptr;
  auto *built = new ParamEntryFinder;
  built->Reserve(static_cast<uint32_t>(_entries.Size()));
  auto nameAt = [this](int i) { return _entries[i]->GetName().Data(); };
  for (int i = 0; i < _entries.Size(); ++i) built->Add(i, nameAt);
  // Several searches of a class may build at the same time. The exchange lets one win; the loser
  // receives the winner's pointer in finder and returns that.
  if (_finder.compare_exchange_strong(finder, built, std::memory_order_acq_rel, std::memory_order_acquire))
    return built;
  delete built; // another search of this class built it first
  return finder;
}

// Deletes a finder that a search may have been handed, so no search of this class may run at the
// same time.
void ParamClass::DropFinder() { delete _finder.exchange(nullptr, std::memory_order_acq_rel); }

int ParamClass::FindIndex(const char *name) const {
  uint32_t hash;
  bool hashed;
  return FindIndexHashed(name, hash, hashed);
}

int ParamClass::FindIndexHashed(const char *name, uint32_t &hash, bool &hashed) const {
  // Prefers the index, then the finder, then a linear walk. The hash is set only when hashed
  // becomes true, so a caller must test that first. Just this class's own entries are searched,
  // and placeholders are not loaded.
  hashed = false;
  if (_index) return _index->Find(name);
  if (ParamEntryFinder *finder = Finder()) {
    hash = ParamEntryIndex::Hash(name);
    hashed = true;
    return finder->FindWithHash(name, hash, [this](int i) { return _entries[i]->GetName().Data(); });
  }
  return paramfile::FindEntryLinear(_entries, name);
}

// Takes ownership of the entry: when a repeated name is refused, the entry is deleted, so the
// caller must not use it before knowing that it went in. With refuseDuplicateEntries off, the name
// is not searched and the entry is simply appended.
void ParamClass::AddEntry(ParamEntry *entry, bool guaranteedUnique) {
  if (GBehaviour.refuseDuplicateEntries && FindIndex(entry->GetName().Data()) >= 0) {
    if (guaranteedUnique) Check(CheckLineGuaranteedUnique, "Guaranteed unique Entry already exists");
    Check(CheckLineEntryExists, "Entry already exists");
    ShowErrorMessage("Config: '%s' already defined in '%s'.", entry->GetName().Data(), _name.Data());
    delete entry;
    return;
  }
  AppendEntry(entry);
}

void ParamClass::AppendEntryIndexed(ParamEntry *entry) {
  // Readers reserve the entries of a class first: mostly there is room.
  if (_entries.Size() < _entries.MaxSize()) _entries.AddFast(entry);
  else _entries.Add(entry);
  // The lookups hold positions, so they must learn of the new last entry, or a search would miss
  // it.
  if (_index) _index->Add(entry->GetName(), _entries.Size() - 1);
  if (ParamEntryFinder *finder = _finder.load(std::memory_order_relaxed))
    finder->Add(_entries.Size() - 1, [this](int i) { return _entries[i]->GetName().Data(); });
}

void ParamClass::RemoveEntryAt(int index) {
  ParamEntry *e = _entries[index];
  // Classes in the removed subtree hold locks on it and perhaps on its neighbours, so those links
  // are released while everything still exists.
  if (ParamClass *c = e->GetClassInterface()) c->ReleaseLinks();
  _entries.Delete(index);
  if (_index) {
    _index->Remove(e->GetName().Data());
    // The entries behind it moved one position down.
    for (int i = index; i < _entries.Size(); ++i) _index->Add(_entries[i]->GetName(), i);
  }
  // Positions have shifted and a probed table cannot just empty one slot, so the finder is thrown
  // away; a later search builds a new one if the class is still large enough.
  DropFinder();
  delete e;
}

// True means that the change is refused and has been logged, the opposite sense of
// ParamArray::CheckAccess.
bool ParamClass::AccessReport(const char *member) const {
  if (_access >= PAReadOnly) {
    LogDebugLine("Trying to modify read-only entry %s", GetContext(member).Data());
    return true;
  }
  if (_access == PAAddOnly) {
    LogDebugLine("Trying to modify add-only entry %s", GetContext(member).Data());
    return true;
  }
  return false;
}

void ParamClass::Add(const RStringB &name, int32_t value) {
  int index = FindIndex(name.Data());
  // An existing entry keeps its kind and place and converts the number through its own setter, so
  // a text entry holds "5" after adding 5.
  if (index >= 0) {
    _entries[index]->SetValue(value);
    return;
  }
  AddEntry(new ParamValueInt(name, value), true);
}

void ParamClass::Add(const RStringB &name, float value) {
  // Unlike the integer version, this removes an old entry first, so the new one is of the float
  // kind and stands at the end of the class.
  Delete(name.Data());
  AddEntry(new ParamValueFloat(name, value), true);
}

void ParamClass::Add(const RStringB &name, const RString &value) {
  if (_access >= PAReadOnly) {
    AccessReport(name.Data());
    return;
  }
  int index = FindIndex(name.Data());
  if (index >= 0) {
    // Add-only mode allows new names but no change to an existing one.
    if (_access == PAAddOnly) AccessReport(name.Data());
    else _entries[index]->SetValue(value);
    return;
  }
  AddEntry(new ParamValueText(name, RStringB(value)), true);
}

ParamClassPtr ParamClass::AddClass(const RStringB &name, bool guaranteedUnique, bool declarationOnly) {
  if (_access >= PAReadOnly) {
    AccessReport(name.Data());
    return ParamClassPtr();
  }
  // With guaranteedUnique the search is skipped and the caller answers for the name. Otherwise a
  // class already there is returned as it is, whatever declarationOnly says.
  if (!guaranteedUnique) {
    int index = FindIndex(name.Data());
    if (index >= 0) {
      ParamEntry *entry = _entries[index];
      if (!entry->IsClass()) {
        FailedAssertion(ParamFileSourceName, AssertLineIsClass, "entry->IsClass()");
        return ParamClassPtr();
      }
      return ParamClassPtr(entry->GetClassInterface());
    }
  }
  ParamClass *cls = declarationOnly ? new ParamClassDecl(name) : new ParamClass(name);
  cls->SetParent(this);
  // A class that refuses a repeated name destroys the new entry: no
  // reference to it may be taken before it is in place.
  const int before = _entries.Size();
  AddEntry(cls, guaranteedUnique);
  if (_entries.Size() == before) return ParamClassPtr();
  return ParamClassPtr(cls);
}

ParamEntryPtr ParamClass::AddArray(const RStringB &name) {
  if (_access >= PAReadOnly) {
    AccessReport(name.Data());
    return ParamEntryPtr();
  }
  int index = FindIndex(name.Data());
  if (index >= 0) {
    ParamEntry *entry = _entries[index];
    if (!entry->IsArray()) {
      FailedAssertion(ParamFileSourceName, AssertLineIsArray, "entry->IsArray()");
      return ParamEntryPtr();
    }
    // An array already there is emptied and reused, so it keeps its place in the class.
    entry->Clear();
    return ParamEntryPtr(this, entry);
  }
  auto *array = new ParamArray(name);
  // FindIndex has just failed, so the name cannot be refused and the pointer is still valid below.
  AddEntry(array, true);
  return ParamEntryPtr(this, array);
}

void ParamClass::Delete(const char *name) {
  int index = FindIndex(name);
  if (index < 0) return;
  RemoveEntryAt(index);
}

int ParamClass::GetEntryCount() const { return _entries.Size(); }

ParamEntryPtr ParamClass::GetEntry(int index) const {
  if (index < 0 || index >= _entries.Size()) {
    FailedAssertion(ParamFileSourceName, AssertLineEntryIndex, "index<GetEntryCount()");
    return ErrorPtr();
  }
  LoadClassAt(index);
  // Read only after LoadClassAt, which may have replaced the placeholder at this index and deleted
  // it.
  ParamEntry *e = _entries[index];
  // A class is locked itself, and its parent link keeps the parent locked in turn. A value has no
  // count of its own, so the class holding it is locked.
  if (ParamClass *c = e->GetClassInterface()) return ParamEntryPtr(c, c);
  return ParamEntryPtr(const_cast<ParamClass *>(this), e);
}

// Looks in the class itself, then in its bases if withBases, then does the same one class further
// out if withParents. A hidden entry does not end the search: a visible one of the same name in a
// base is still found.
ParamEntryPtr ParamClass::Find(const char *name, bool withParents, bool withBases,
                               const IParamVisibleTest &test) const {
  const ParamClass *cls = this;
  // Iterative over the base chain; a bounded walk guards against a cycle
  // of base links made by merging.
  for (int guard = 0; cls && guard < 100000; ++guard) {
    int index = cls->FindIndex(name);
    if (index >= 0) {
      cls->LoadClassAt(index);
      ParamEntry *entry = cls->_entries[index];
      if (test.IsVisible(*cls, *entry)) {
        if (ParamClass *c = entry->GetClassInterface()) return ParamEntryPtr(c, c);
        return ParamEntryPtr(const_cast<ParamClass *>(cls), entry);
      }
      LogDebugLine("Entry %s in %s is not visible", entry->GetName().Data(), cls->_name.Data());
    }
    if (withBases && cls->_base) {
      ParamEntryPtr found = cls->_base->Find(name, false, withBases, test);
      if (found) return found;
    }
    if (!withParents) break;
    cls = cls->_parent;
  }
  return ParamEntryPtr();
}

ParamEntryPtr ParamClass::FindEntryNoInheritance(const char *name, const IParamVisibleTest &test) const {
  return Find(name, false, false, test);
}

ParamEntryPtr ParamClass::FindEntry(const char *name, const IParamVisibleTest &test) const {
  return Find(name, false, true, test);
}

// Tests without loading, so a placeholder is judged as it stands. With nothing visible here the
// search goes on in the base, or in the parent only if there is no base.
bool ParamClass::IsEntryVisible(const char *name, const IParamVisibleTest &test) const {
  int index = FindIndex(name);
  if (index >= 0) {
    if (test.IsVisible(*this, *_entries[index])) return true;
    LogDebugLine("Entry %s in %s is not visible", _entries[index]->GetName().Data(), _name.Data());
  }
  if (_base) return _base->IsEntryVisible(name, test);
  if (_parent) return _parent->IsEntryVisible(name, test);
  return false;
}

ParamEntryPtr ParamClass::FindClassPath(const char *path, const IParamVisibleTest &) const {
  // Returns the deepest class it can reach: for "a/b/c" with no b the result is a, and an empty
  // path gives this class. A step that is missing, empty or no class ends the walk without a
  // report, so a caller who needs the full path must check the result. Steps are also found in
  // bases.
  ParamClass *self = const_cast<ParamClass *>(this);
  ParamEntryPtr result(self, self);
  std::string rest = path ? path : "";
  for (;;) {
    size_t slash = rest.find('/');
    std::string part = slash == std::string::npos ? rest : rest.substr(0, slash);
    if (part.empty()) break;
    ParamClass *current = result.GetClass();
    ParamEntryPtr found = current->FindEntry(part.c_str());
    if (!found || !found->IsClass()) break;
    result = found;
    if (slash == std::string::npos) break;
    rest = rest.substr(slash + 1);
  }
  return result;
}

ParamEntryPtr ParamClass::operator>>(const char *name) const {
  ParamEntryPtr found = FindEntry(name);
  if (found) {
    if (ParamClass *c = found->GetClassInterface()) return ParamEntryPtr(c, c);
    // A value found in a base is held by a lock on this class, which is enough because the base
    // link keeps the base locked.
    return ParamEntryPtr(const_cast<ParamClass *>(this), found.GetPointer());
  }
  ShowErrorMessageLevel(3, "No entry '%s'.", GetContext(name).Data());
  return ErrorPtr();
}

ParamClassPtr ParamClass::GetClass(const char *name) const {
  ParamEntryPtr found = Find(name, false, true);
  if (!found || !found->IsClass()) {
    ShowErrorMessageLevel(3, "No section '%s' in '%s'", name, _name.Data());
    return ParamClassPtr(&GParamEntryError());
  }
  return ParamClassPtr(found->GetClassInterface());
}

void ParamClass::ReserveEntries(int n) {
  if (_entries.MaxSize() < n) _entries.Realloc(n);
}

void ParamClass::ResolveAccess() {
  // A mode set on the class itself wins. Then comes the direct base, then each class further out,
  // where its own mode goes before that of its base. If none is set, the mode stays default.
  if (_access != PADefault) return;
  if (_base && _base->_access != PADefault) {
    _access = _base->_access;
    return;
  }
  for (const ParamClass *p = _parent; p; p = p->_parent) {
    if (p->_access != PADefault) {
      _access = p->_access;
      return;
    }
    if (p->_base && p->_base->_access != PADefault) {
      _access = p->_base->_access;
      return;
    }
  }
}

void ParamClass::CalculateCheckValue(SumCalculator &sum) const {
  LoadAllPlaceholders();
  // Modes above read-only count in full: entries, then the class name, then the base name. With
  // other modes the values are passed over, but subclasses are still visited since they may have a
  // stricter mode of their own.
  if (_access > PAReadOnly) {
    for (const ParamEntry *e : _entries) e->CalculateCheckValue(sum);
    sum.Add(_name.Data(), _name.GetLength());
    if (_base) sum.Add(_base->_name.Data(), _base->_name.GetLength());
    return;
  }
  for (const ParamEntry *e : _entries) {
    if (e->IsClass()) e->CalculateCheckValue(sum);
  }
}

bool ParamClass::HasCheckedContent() const {
  LoadAllPlaceholders();
  // Such a class counts even when empty, because CalculateCheckValue adds its name.
  if (_access > PAReadOnly) return true;
  for (const ParamEntry *e : _entries) {
    if (e->IsClass() && e->HasCheckedContent()) return true;
  }
  return false;
}

// ---- declarations, delete orders ----------------------------------------------------

int ParamClassDecl::GetEntryCount() const {
  // A declared class has no body to look into, so its use is reported and gives 0 or the error
  // entry, and reading can go on.
  ShowErrorMessageLevel(3, "class '%s' is not defined", GetContext().Data());
  return 0;
}
ParamEntryPtr ParamClassDecl::GetEntry(int) const {
  ShowErrorMessageLevel(3, "class '%s' is not defined", GetContext().Data());
  return ErrorPtr();
}
ParamEntryPtr ParamClassDecl::operator>>(const char *name) const {
  ShowErrorMessageLevel(3, "class '%s' is not defined ('%s' accessed)", GetContext().Data(), name);
  return ErrorPtr();
}
int ParamClassDelete::GetEntryCount() const {
  ShowErrorMessageLevel(3, "class '%s' is not defined", GetContext().Data());
  return 0;
}
ParamEntryPtr ParamClassDelete::GetEntry(int) const {
  ShowErrorMessageLevel(3, "class '%s' is not defined", GetContext().Data());
  return ErrorPtr();
}
ParamEntryPtr ParamClassDelete::operator>>(const char *name) const {
  ShowErrorMessageLevel(3, "class '%s' is not defined ('%s' accessed)", GetContext().Data(), name);
  return ErrorPtr();
}

// ---- files -----------------------------------------------------------------------------------

ParamFile::ParamFile() = default;

ParamFile::~ParamFile() {
  // Must run in this destructor: the unload list is a member and would be gone by the time the
  // ParamClass part is destroyed.
  Clear();
  // Classes destroyed while clearing may have joined the list again.
  _unloadList.Clear();
}

void ParamFile::Clear() {
  NoteChanged();
  // The tree's objects go back to their blocks a block at a time, the
  // texts that leave the bank below included.
  SmallObjectPool::ReleaseBatch objects;
  // The names and texts of the tree leave the bank together.
  RStringBReleaseBatch batch;
  _unloadList.Clear();
  _unloadCount = 0;
  // Links are released in every top class before one is deleted, since a class may have its base
  // in another branch of the tree.
  for (ParamEntry *e : _entries) {
    if (ParamClass *c = e->GetClassInterface()) c->ReleaseLinks();
  }
  DestroyEntries();
  _name = RStringB();
  SetEvaluator(nullptr);
  _source.Free();
}

void ParamFile::SetEvaluator(Evaluator *evaluator) {
  // The file owns its evaluator. Setting the current one again must not delete it.
  if (_evaluator == evaluator) return;
  delete _evaluator;
  _evaluator = evaluator;
}

Evaluator *ParamFile::CreateEvaluatorIfNone(GameVarSpace *parentVars, GameDataNamespace *globals) {
  if (!_evaluator) _evaluator = GParamEvaluatorFunctions->CreateEvaluator(parentVars, globals, true);
  return _evaluator;
}

float ParamFile::EvaluateFloatChecked(const char *expression) const {
  return _evaluator ? _evaluator->EvaluateFloatChecked(expression) : 0;
}
float ParamFile::EvaluateFloat(const char *expression) const {
  return _evaluator ? _evaluator->EvaluateFloat(expression) : 0;
}
void ParamFile::Execute(const char *expression) const {
  if (_evaluator) _evaluator->Execute(expression);
}
void ParamFile::SetVariable(const char *name, float value, bool readOnly, bool forceLocal) const {
  if (_evaluator) _evaluator->SetVariable(name, value, readOnly, forceLocal);
}

// ---- loading on demand and unloading -----------------------------------------------------

namespace {
constexpr int CheckLineNeedFile = 1537;
constexpr int CheckLineNoFileNoCache = 1556;
constexpr int CheckLineNonClass = 1637;
constexpr int CheckLineClassNotFound = 1703;
constexpr int CheckLineBaseNotFound = 1761;
constexpr int CheckLineClassInterface = 1669;
constexpr int AssertLineSourceOffset = 1592;
constexpr uint32_t BytesPerClass = 200;
} // namespace

ParamFile *ParamClass::UnloadFile() const { return _source ? _source->GetFile() : nullptr; }

void ParamClass::LeaveUnloadList() const {
  ParamFile *file = UnloadFile();
  // Without a file the class unlinks itself, since there is no list owner whose count could be
  // adjusted.
  if (!file) {
    Check(CheckLineNeedFile, "We need a file for unloading");
    const_cast<ParamClass *>(this)->ParamUnloadLink::Unlink();
    return;
  }
  file->RemoveFromUnloadList(const_cast<ParamClass *>(this));
}

void ParamClass::BecameUnused() const {
  if (!_source->CanUnload() || ParamUnloadLink::IsLinked()) return;
  ParamFile *file = UnloadFile();
  if (!file) {
    Check(CheckLineNeedFile, "We need a file for unloading");
    return;
  }
  file->AddToUnloadList(const_cast<ParamClass *>(this));
}

void ParamClass::MarkUsed() const {
  if (!ParamUnloadLink::IsLinked()) return;
  ParamFile *file = UnloadFile();
  if (!file) {
    Check(CheckLineNoFileNoCache, "No file - no cache");
    return;
  }
  file->MoveToUnloadListEnd(const_cast<ParamClass *>(this));
}

void ParamClass::LoadClassAt(int index) const {
  if (index < 0 || index >= _entries.Size()) return;
  ParamEntry *entry = _entries[index];
  if (!entry->IsPlaceholder()) return;
  auto *placeholder = static_cast<ParamClassPlaceholder *>(entry);
  auto *cls = new ParamClass(placeholder->GetName());
  cls->_source = placeholder->GetSource();
  cls->_sourceOffset = placeholder->GetSourceOffset();
  cls->_sourceSize = placeholder->GetSourceSize();
  cls->SetParent(const_cast<ParamClass *>(this));
  if (cls->_sourceOffset < 0) FailedAssertion(ParamFileSourceName, AssertLineSourceOffset, "cls->_sourceOffset>=0");
  // The new class takes the place of the placeholder before its body is read, so a lookup made
  // during the reading finds this class and does not start loading it again. Name and position
  // stay the same, so index and finder remain valid, but pointers to the placeholder do not.
  const_cast<ParamClass *>(this)->_entries[index] = cls;
  delete placeholder;
  // Keeps the source alive while it reads, whatever the body does to it.
  Ref<IParamClassSource> source(cls->_source);
  if (source) source->LoadClass(*cls, cls->GetName());
}

void ParamClass::LoadAllPlaceholders() const {
  // Only a placeholder changes; loading it changes no other entry.
  for (int i = 0; i < _entries.Size(); ++i) {
    if (_entries[i]->IsPlaceholder()) LoadClassAt(i);
  }
}

void ParamClass::SetPlaceholderAt(int index, int32_t offset, int32_t size) {
  if (index < 0 || index >= _entries.Size()) return;
  ParamEntry *old = _entries[index];
  _entries[index] = new ParamClassPlaceholder(old->GetName(), _source.GetRef(), offset, size);
  if (ParamClass *c = old->GetClassInterface()) c->ReleaseLinks();
  delete old;
}

// Counts the locks that links in this subtree hold on the target, one per base or parent link. It
// recurses, as a class several levels down can have the target as its base.
int ParamClass::LocksHeldOn(const ParamClass *target) const {
  int held = 0;
  if (_base == target) ++held;
  if (_parent == target) ++held;
  for (const ParamEntry *e : _entries) {
    if (const ParamClass *c = e->GetClassInterface()) held += c->LocksHeldOn(target);
  }
  return held;
}

bool ParamClass::CanBeUnloaded() const {
  if (!_parent || !_source || !_source->CanUnload()) return false;
  if (_sourceOffset < 0) FailedAssertion(ParamFileSourceName, AssertLineSourceOffset, "_sourceOffset>=0");
  // Compares the locks from inside with all locks. A class with two plain subclasses gets 2 from
  // their parent links; with a count of 2 nobody outside uses it and it can go, while one outside
  // reference makes it 3.
  int held = 0;
  for (const ParamEntry *e : _entries) {
    if (const ParamClass *c = e->GetClassInterface()) held += c->LocksHeldOn(this);
  }
  if (_base == this) ++held;
  return held == _lockCount;
}

void ParamClass::UnloadClassAt(int index) {
  if (index < 0 || index >= _entries.Size()) return;
  ParamClass *cls = _entries[index]->GetClassInterface();
  if (!cls) {
    Check(CheckLineNonClass, "Cannot unload non-class");
    return;
  }
  int held = 0;
  for (const ParamEntry *e : cls->_entries) {
    if (const ParamClass *c = e->GetClassInterface()) held += c->LocksHeldOn(cls);
  }
  // More locks than its own subclasses hold means that someone else still uses the class, and the
  // unloading is called off.
  if (held < cls->_lockCount) {
    LogDebugLine("Error: Cannot unload %s", cls->GetContext().Data());
    return;
  }
  if (cls->_sourceOffset < 0) FailedAssertion(ParamFileSourceName, AssertLineSourceOffset, "cls->_sourceOffset>=0");
  // Keep this class alive through the parent link the class releases.
  ParamClassPtr self(this);
  cls->ReleaseLinks();
  // Tested only after ReleaseLinks, because giving up the links can bring the lock count to 0 and
  // so put the class on the list.
  if (cls->ParamUnloadLink::IsLinked()) {
    if (ParamFile *file = cls->UnloadFile()) file->RemoveFromUnloadList(cls);
    else cls->ParamUnloadLink::Unlink();
  }
  // The placeholder keeps name, source, offset and size, which is what LoadClassAt needs to read
  // the class again. It stands at the same index, so the parent's lookups stay valid.
  _entries[index] = new ParamClassPlaceholder(cls->GetName(), cls->_source.GetRef(), cls->_sourceOffset,
                                              cls->_sourceSize);
  cls->_linksReleased = true;
  delete cls;
}

void ParamClass::UnloadUnusedSubclasses() {
  // Repeats because unloading one class can free another. If B derives from an earlier A, the
  // first pass leaves A, which B has locked, and unloads B; the second pass unloads A. It ends
  // when a pass frees nothing or leaves nothing.
  for (;;) {
    int unloaded = 0, left = 0;
    for (int i = 0; i < _entries.Size(); ++i) {
      ParamClass *c = _entries[i]->GetClassInterface();
      if (!c || !c->_parent || !c->_source || !c->_source->CanUnload()) continue;
      if (c->CanBeUnloaded()) {
        UnloadClassAt(i);
        ++unloaded;
      } else {
        ++left;
      }
    }
    if (unloaded == 0 || left == 0) break;
  }
}

bool ParamClass::FullyReady() const {
  // Only asks for data and loads nothing. The first range that is not there ends the check, so
  // ranges behind it are requested in later calls.
  for (const ParamEntry *e : _entries) {
    if (e->IsPlaceholder()) {
      auto *p = static_cast<const ParamClassPlaceholder *>(e);
      if (p->GetSource() && !p->GetSource()->RequestData(p->GetSourceOffset(), p->GetSourceSize())) return false;
    } else if (const ParamClass *c = e->GetClassInterface()) {
      if (!c->FullyReady()) return false;
    }
  }
  return true;
}

bool ParamClass::PrepareEntry(const char *name) const {
  const int index = FindIndex(name);
  // Nothing can be waited for under an unknown name, so the answer is true after the report.
  if (index < 0) {
    Check(CheckLineBaseNotFound, "Base class requested not found");
    return true;
  }
  ParamEntry *entry = _entries[index];
  if (entry->IsPlaceholder()) {
    auto *p = static_cast<ParamClassPlaceholder *>(entry);
    IParamClassSource *source = p->GetSource();
    if (source) {
      // The class's own data must be there before its base name can be read from it. The base is
      // then prepared first: for placeholders C derived from B derived from A, the loading order
      // is A, B, C, and if the data of A is missing none of them is loaded.
      if (!source->RequestData(p->GetSourceOffset(), p->GetSourceSize())) return false;
      RStringB baseName;
      source->ReadBaseName(*p, baseName);
      // A base named like the class itself lies further out.
      if (!baseName.IsEmpty() && stricmp(baseName.Data(), name) != 0 && !PrepareEntry(baseName.Data()))
        return false;
    }
  }
  LoadClassAt(index);
  return true;
}

bool ParamClass::CheckReady(const char *name, bool withBases) const {
  // Meant to be called again until it is true, as each call requests data that is still missing.
  // Without a source there is nothing to stream, so the class counts as ready.
  if (!_source) return true;
  if (!PrepareEntry(name)) return false;
  ParamEntryPtr found = FindEntry(name);
  const ParamClass *cls = found ? found->GetClassInterface() : nullptr;
  // Bounded against a cycle of base links.
  for (int guard = 0; cls && guard < 100000; ++guard) {
    if (!cls->FullyReady()) return false;
    if (!withBases) break;
    cls = cls->_base;
  }
  return true;
}

void ParamFile::AddToUnloadList(ParamClass *cls) {
  // Keeps _unloadCount equal to the length of the list even if a class is added twice.
  if (cls->ParamUnloadLink::IsLinked()) return;
  _unloadList.Insert(cls);
  ++_unloadCount;
}

void ParamFile::RemoveFromUnloadList(ParamClass *cls) {
  if (!cls->ParamUnloadLink::IsLinked()) return;
  _unloadList.Delete(cls);
  --_unloadCount;
}

void ParamFile::MoveToUnloadListEnd(ParamClass *cls) {
  if (!cls->ParamUnloadLink::IsLinked()) return;
  // Deleted and inserted again to renew its place; the count stays, as the length does.
  _unloadList.Delete(cls);
  _unloadList.Insert(cls);
}

// Returns how much was freed, where 0 means that the list is empty, so a caller asking in a loop
// can stop. The figure is an estimate: if the list shrinks from 10 to 7, it is 200 * 3 = 600.
uint32_t ParamFile::FreeOneClass() {
  ParamClass *first = _unloadList.First();
  if (!first) return 0;
  ParamClass *parent = first->GetParentPointer();
  int index = -1;
  if (parent) {
    for (int i = 0; i < parent->ParamClass::GetEntryCount(); ++i) {
      if (parent->EntryAt(i) == first) {
        index = i;
        break;
      }
    }
  }
  if (index < 0) {
    Check(CheckLineClassNotFound, "Class not found");
    first->UnloadUnusedSubclasses();
    return 1;
  }
  // Listed subclasses leave along with their class, so one unloading can shorten the list by more
  // than one. If it does not get shorter, 1 is returned, as 0 would mean that nothing is left.
  const int before = _unloadCount;
  parent->UnloadClassAt(index);
  if (_unloadCount < before) return BytesPerClass * static_cast<uint32_t>(before - _unloadCount);
  return 1;
}

void ParamFile::SetFileSource(IParamClassSource *source) {
  // The flag ends up true only for a source that can unload. The source is then handed to the
  // whole tree, where unused classes join the unload list.
  _freeOnDemandRegistered = false;
  if (source && source->CanUnload()) {
    EmptyInit(this);
    _freeOnDemandRegistered = true;
  }
  SetSource(source, true);
}

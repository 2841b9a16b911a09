/*
 * Defines the table of core script types and the set algebra that type matching rests on. A
 * GameType holds either one record pointer or an owned CompoundGameType, never both; the operators
 * keep that split, and Normalize folds a set that has become too small. The simple constants point
 * into GCoreTypeRecords by index, and the three set constants are then built from them with
 * operator|. Each record also carries the create function that makes an empty datum of its type.
 * The union operators deal with ANY before they build a set, so it stays a simple type.
 */
#include "El/Evaluator/gameType.hpp"

#include <functional>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// Plain < on pointers to unrelated objects has no guaranteed order in C++, while std::less does.
// Records outside the core array need a consistent place in every set too.
bool RecordLess(const GameTypeType *a, const GameTypeType *b) { return std::less<>()(a, b); }

// Source position of the line logged by the create function of ANY.
constexpr const char *AnyCreateFile = "El/Evaluator/express";
constexpr int AnyCreateLine = 236;

// These creators ignore the archive and return a default-constructed datum, here a scalar of 0.
GameData *CreateScalar(ParamArchive *) { return new GameDataScalar; }
GameData *CreateBool(ParamArchive *) { return new GameDataBool; }
GameData *CreateArray(ParamArchive *) { return new GameDataArray; }
GameData *CreateString(ParamArchive *) { return new GameDataString; }
GameData *CreateNothing(ParamArchive *) { return new GameDataNothing; }
GameData *CreateAny(ParamArchive *) {
  FailedCheck(AnyCreateFile, AnyCreateLine, "Instance of any should never be created");
  return nullptr;
}
// Saved namespace references are resolved by the archive reader, which knows
// the evaluator the archive belongs to; without an archive there is no name.
constexpr int NamespaceStateLine = 224;
// A saved namespace value names a live namespace of the evaluator.
GameData *CreateNamespace(ParamArchive *archive) {
  // The archive's params pointer must be the GameState, since the cast is unchecked.
  GameState *state = archive ? static_cast<GameState *>(archive->GetParams()) : nullptr;
  if (!state) {
    FailedAssertion(AnyCreateFile, NamespaceStateLine, "state");
    return nullptr;
  }
  RString name;
  // A failed read and an empty name end the same way: the archive's error is cancelled and null is
  // returned, so the lookup below never runs without a name.
  if (archive->Serialize("name", name, 1) != LSOK || name.IsEmpty()) {
    archive->CancelError();
    return nullptr;
  }
  return state->FindNamespace(name.Data());
}
GameData *CreateIf(ParamArchive *) { return new GameDataIf; }
GameData *CreateWhile(ParamArchive *) { return new GameDataWhile; }
GameData *CreateFor(ParamArchive *) { return new GameDataForClass; }
GameData *CreateSwitch(ParamArchive *) { return new GameDataSwitch; }
GameData *CreateException(ParamArchive *) { return new GameDataException; }
GameData *CreateWith(ParamArchive *) { return new GameDataWith; }
GameData *CreateCode(ParamArchive *) { return new GameDataCode; }

constexpr const char *ConstructWhileDescription =
    "A helper type used in <f>while</f>..<f>do</f> constructs.";
constexpr const char *ForDescription =
    "for \"_var\" from <t>number</t> to <t>number</t> [step <t>number</t>] do <t>code</t>, or "
    "for [{init}, {condition}, {update}] do <t>code</t>: the helper type of both forms of the "
    "<f>for</f> loop.";

} // namespace

// The core records sit in one array, in registration order, so that their
// addresses (the order of every type set) follow that order.
GameTypeType GCoreTypeRecords[CoreTypeCount] = {
    {"SCALAR", CreateScalar, "@STR_EVAL_TYPESCALAR", "Number", "A real number.", "Default"},
    {"BOOL", CreateBool, "@STR_EVAL_TYPEBOOL", "Boolean",
     "Boolean (<f>true</f> or <f>false</f>).", "Default"},
    {"ARRAY", CreateArray, "@STR_EVAL_TYPEARRAY", "Array",
     "An array of items, each may be of any type.", "Default"},
    {"STRING", CreateString, "@STR_EVAL_TYPESTRING", "String", "An ASCII string.", "Default"},
    {"NOTHING", CreateNothing, "@STR_EVAL_TYPENOTHING", "Nothing", "Nothing - no value.",
     "Default"},
    {"ANY", CreateAny, "@STR_EVAL_TYPEANY", "Any", "Anyhing - any value.", "Default"},
    {"NAMESPACE", CreateNamespace, "@STR_EVAL_TYPENAMESPACE", "Namespace",
     "Namespace - set of variables.", "Default"},
    {"IF", CreateIf, "if", "If Type", "A helper type used in <f>if</f>..<f>then</f> constructs.",
     "Default"},
    {"WHILE", CreateWhile, "while", "While Type", ConstructWhileDescription, "Default"},
    {"FOR", CreateFor, "for", "for type", ForDescription, "Default"},
    {"SWITCH", CreateSwitch, "switch", "Switch Type",
     "A helper type used in <f>switch</f> constructs.", "Default"},
    {"EXCEPTION", CreateException, "exception", "Exception Type",
     "A helper type used in <f>try</f>-<f>catch</f> constructs.", "Default"},
    {"WITH", CreateWith, "with", "With Type", ConstructWhileDescription, "Default"},
    {"CODE", CreateCode, "code", "Code", "Part of code (compiled).", "Default"},
};

// Each index must match the record's position in GCoreTypeRecords; a record inserted in the middle
// would shift every constant after it. Only the address is taken, so a constant is valid even
// before the strings of its record are constructed.
constinit const GameType GameScalar{&GCoreTypeRecords[0]};
constinit const GameType GameBool{&GCoreTypeRecords[1]};
constinit const GameType GameArray{&GCoreTypeRecords[2]};
constinit const GameType GameString{&GCoreTypeRecords[3]};
constinit const GameType GameNothing{&GCoreTypeRecords[4]};
constinit const GameType GameAny{&GCoreTypeRecords[5]};
constinit const GameType GameNamespace{&GCoreTypeRecords[6]};
constinit const GameType GameIf{&GCoreTypeRecords[7]};
constinit const GameType GameWhile{&GCoreTypeRecords[8]};
constinit const GameType GameFor{&GCoreTypeRecords[9]};
constinit const GameType GameSwitch{&GCoreTypeRecords[10]};
constinit const GameType GameException{&GCoreTypeRecords[11]};
constinit const GameType GameWith{&GCoreTypeRecords[12]};
constinit const GameType GameCode{&GCoreTypeRecords[13]};

const GameType &GameStringOrArray = *new GameType(GameString | GameArray);
// Operand order does not matter: STRING (index 3) comes before CODE (index 13) in the resulting
// set.
const GameType &GameCodeOrString = *new GameType(GameCode | GameString);
const GameType &GameConstructTypes =
    *new GameType(GameIf | GameWhile | GameFor | GameSwitch | GameException | GameWith);

// ---- CompoundGameType --------------------------------------------------------

bool CompoundGameType::Contains(const GameTypeType *record) const {
  // A linear scan by record address; the names of the records play no part.
  for (const GameTypeType *t : _types) {
    if (t == record) return true;
  }
  return false;
}

// Finds the first position whose record is not below the new one. With STRING held, inserting
// ARRAY stops at position 0 and gives ARRAY, STRING; a duplicate stops on itself and changes
// nothing. Equality and intersection both depend on this order.
void CompoundGameType::Insert(const GameTypeType *record) {
  int i = 0;
  while (i < _types.Size() && RecordLess(_types[i], record)) ++i;
  if (i < _types.Size() && _types[i] == record) return;
  _types.Insert(i, record);
}

// ---- GameType ----------------------------------------------------------------

GameType::GameType(const GameType &other)
    : _single(other._single), _compound(other._compound ? new CompoundGameType(*other._compound)
                                                        : nullptr) {}

GameType &GameType::operator=(const GameType &other) {
  if (this == &other) return *this;
  // The copy is made before the old set is deleted, so an exception while copying leaves this type
  // unchanged.
  CompoundGameType *copy = other._compound ? new CompoundGameType(*other._compound) : nullptr;
  delete _compound;
  _compound = copy;
  _single = other._single;
  return *this;
}

GameType &GameType::operator=(GameType &&other) noexcept {
  if (this == &other) return *this;
  delete _compound;
  _single = other._single;
  _compound = other._compound;
  // The source must let go of the set, or both destructors would delete it. It is left as the
  // empty type.
  other._single = nullptr;
  other._compound = nullptr;
  return *this;
}

GameType::~GameType() { delete _compound; }

bool GameType::operator==(const GameType &other) const {
  if (_compound || other._compound) {
    if (!_compound || !other._compound) return false;
    if (_compound->Size() != other._compound->Size()) return false;
    // Comparing position by position is enough because both sets are sorted and free of
    // duplicates.
    for (int i = 0; i < _compound->Size(); ++i) {
      if ((*_compound)[i] != (*other._compound)[i]) return false;
    }
    return true;
  }
  return _single == other._single;
}

bool GameType::HasRecord(const GameTypeType *record) const {
  if (_single) return _single == record;
  return _compound && _compound->Contains(record);
}

void GameType::Normalize() {
  if (!_compound) return;
  // A one-record set has to be folded, because operator== never treats a set as equal to a simple
  // type. An empty set has to go as well, since IsEmpty tests the pointer and not the size.
  if (_compound->Size() == 1) {
    _single = (*_compound)[0];
    delete _compound;
    _compound = nullptr;
  } else if (_compound->Size() == 0) {
    delete _compound;
    _compound = nullptr;
    _single = nullptr;
  }
}

GameType &GameType::operator|=(const GameType &other) {
  if (*this == GameAny) return *this;
  if (other == GameAny) return *this = GameAny;
  if (IsEmpty()) return *this = other;
  if (other.IsEmpty()) return *this;
  if (_single && other._single) {
    if (_single == other._single) return *this;
    auto *set = new CompoundGameType;
    // Insert sorts the pair, so STRING | ARRAY and ARRAY | STRING compare equal.
    set->Insert(_single);
    set->Insert(other._single);
    _single = nullptr;
    _compound = set;
    return *this;
  }
  // At least one side is a set here. Record and RecordCount hide which one, and the old set is
  // deleted only after both sides have been read, so a type may be united with itself.
  auto *set = new CompoundGameType;
  for (int i = 0; i < RecordCount(); ++i) set->Insert(Record(i));
  for (int i = 0; i < other.RecordCount(); ++i) set->Insert(other.Record(i));
  delete _compound;
  _compound = set;
  _single = nullptr;
  Normalize();
  return *this;
}

GameType &GameType::operator&=(const GameType &other) {
  if (*this == GameAny) return *this;
  if (other == GameAny) return *this = GameAny;
  if (IsEmpty()) return *this;
  if (other.IsEmpty()) return *this = GameType();
  if (_single) {
    // A simple type either survives whole or becomes empty: SCALAR & (ARRAY | STRING) leaves
    // nothing.
    if (!other.HasRecord(_single)) _single = nullptr;
    return *this;
  }
  if (other._single) {
    // The lookup has to come before the delete, as it reads the set being released.
    const GameTypeType *record = _compound->Contains(other._single) ? other._single : nullptr;
    delete _compound;
    _compound = nullptr;
    _single = record;
    return *this;
  }
  auto *set = new CompoundGameType;
  for (int i = 0; i < _compound->Size(); ++i) {
    // Walking the left set in its own order yields the records already ascending, so the sorted
    // Insert is not needed. For example, (ARRAY | STRING) & (STRING | CODE) collects just STRING,
    // which Normalize then turns into the simple type.
    if (other._compound->Contains((*_compound)[i])) set->_types.Add((*_compound)[i]);
  }
  delete _compound;
  _compound = set;
  Normalize();
  return *this;
}

GameType GameType::operator|(const GameType &other) const {
  if (*this == GameAny || other == GameAny) return GameAny;
  GameType result(*this);
  result |= other;
  return result;
}

GameType GameType::operator&(const GameType &other) const {
  // ANY yields to the other operand here, before operator&= is reached, because that operator
  // would make the result ANY. Accepts relies on this: ANY & SCALAR is SCALAR, which is not empty.
  if (*this == GameAny) return other;
  if (other == GameAny) return *this;
  GameType result(*this);
  result &= other;
  return result;
}

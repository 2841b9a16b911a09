#pragma once
// Script types. Every registered type has one static record (GameTypeType);
// a GameType is one record, an ordered set of two or more records, or empty.
// GameAny is the universal type: it absorbs everything in a union and is
// neutral in an intersection. GameNothing is an ordinary record.

#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class GameData;
class ParamArchive;

// Makes a new, empty datum of a type (null when it cannot). The archive is
// null when no saved data is involved.
using CreateGameDataFunction = GameData *(*)(ParamArchive *archive);

// The static record of one registered script type. Records live for the
// whole run; sets order them by address (see CompoundGameType).
struct GameTypeType {
  RStringB _name;                    // upper-case key ("SCALAR")
  CreateGameDataFunction _createFunction = nullptr;
  RString _localizedName;            // "@STR_..." string-table reference or a plain word
  RString _readableName;             // documentation name ("Number")
  RString _description;
  RString _category;
};

// The records of a type set: no duplicates, ascending in the one fixed order
// of records (their addresses; the core records sit in one array in
// registration order, so the core types keep that order in every set).
class CompoundGameType {
public:
  AutoArray<const GameTypeType *> _types;

  int Size() const { return _types.Size(); }
  const GameTypeType *operator[](int i) const { return _types[i]; }
  bool Contains(const GameTypeType *record) const;
  // Inserts keeping the order; a record already held is not added again.
  void Insert(const GameTypeType *record);
};

class GameType {
public:
  // The empty type.
  constexpr GameType() = default;
  // A simple type of one record (null gives the empty type).
  constexpr GameType(const GameTypeType *single) : _single(single) {}
  GameType(const GameType &other);
  GameType(GameType &&other) noexcept : _single(other._single), _compound(other._compound) {
    other._single = nullptr;
    other._compound = nullptr;
  }
  GameType &operator=(const GameType &other);
  GameType &operator=(GameType &&other) noexcept;
  ~GameType();

  // Simple and empty types compare their record pointers (two empty types
  // are equal); sets compare their records; a simple type never equals a set.
  bool operator==(const GameType &other) const;
  bool operator!=(const GameType &other) const { return !(*this == other); }

  GameType &operator|=(const GameType &other);
  GameType &operator&=(const GameType &other);
  GameType operator|(const GameType &other) const;
  GameType operator&(const GameType &other) const;

  // A set of one record becomes that simple type, a set of none the empty type.
  void Normalize();

  bool IsEmpty() const { return !_single && !_compound; }
  bool IsSimple() const { return _single != nullptr; }
  bool IsCompound() const { return _compound != nullptr; }
  const GameTypeType *GetSingle() const { return _single; }
  const CompoundGameType *GetCompound() const { return _compound; }
  // The records of the type in set order (one for a simple type, none for
  // the empty type).
  int RecordCount() const { return _single ? 1 : (_compound ? _compound->Size() : 0); }
  const GameTypeType *Record(int i) const { return _single ? _single : (*_compound)[i]; }
  // True when the type holds the record (GameAny is not treated specially).
  bool HasRecord(const GameTypeType *record) const;

  // A declared type accepts an operand type when their intersection is not
  // empty (so GameAny accepts and is accepted by every non-empty type).
  bool Accepts(const GameType &operand) const { return !(*this & operand).IsEmpty(); }

private:
  const GameTypeType *_single = nullptr;
  CompoundGameType *_compound = nullptr; // owned
};

// The fourteen core records in registration order: SCALAR, BOOL, ARRAY,
// STRING, NOTHING, ANY, NAMESPACE, IF, WHILE, FOR, SWITCH, EXCEPTION, WITH,
// CODE.
constexpr int CoreTypeCount = 14;
extern GameTypeType GCoreTypeRecords[CoreTypeCount];

// The simple type constants (constant-initialised, usable at any time).
extern const GameType GameScalar;
extern const GameType GameBool;
extern const GameType GameArray;
extern const GameType GameString;
extern const GameType GameNothing;
extern const GameType GameAny;
extern const GameType GameNamespace;
extern const GameType GameIf;
extern const GameType GameWhile;
extern const GameType GameFor;
extern const GameType GameSwitch;
extern const GameType GameException;
extern const GameType GameWith;
extern const GameType GameCode;

// The set constants, built by the static initialisation of the type module
// (not to be used by code that runs before main) and never destroyed, so
// that tables torn down at exit may still compare with them.
extern const GameType &GameStringOrArray;   // STRING | ARRAY
extern const GameType &GameCodeOrString;    // CODE | STRING
extern const GameType &GameConstructTypes;  // IF | WHILE | FOR | SWITCH | EXCEPTION | WITH

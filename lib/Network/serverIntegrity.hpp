#pragma once
// The server's integrity questions: the record of one open question, the
// narrowing-down of a differing configuration class (an investigation that
// walks the class's subtree depth first and keeps the deepest class whose
// check value differs), and the check value of a file region.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class NetworkServer;
struct NetworkPlayerInfo;

// The kinds of integrity questions.
enum IntegrityQuestionType : int32_t {
  IQTConfig = 0,  // a class of the global configuration
  IQTProgram = 1, // the check of the player's program
  IQTFile = 2,    // a byte range of a data file
};

// One question asked of a player and not yet answered, in the order asked.
struct IntegrityQuestionRecord {
  int32_t id = 0;
  int32_t type = IQTConfig;
  RString path;
  int32_t offset = 0;
  int32_t size = 0;
  // Application time (ms) after which the question counts as failed.
  int32_t deadline = 0;
};

// Whether the application time `time` lies before `now`, both taken as
// 32-bit times that wrap: a deadline just past the wrap is still ahead.
inline bool AppTimeBefore(int32_t time, int32_t now) { return int32_t(uint32_t(time) - uint32_t(now)) < 0; }
// `now` plus a delay, wrapping in 32 bits.
inline int32_t AppTimeAfter(int32_t now, int32_t delay) { return int32_t(uint32_t(now) + uint32_t(delay)); }

// An ongoing narrowing-down of modified data for one player; the server
// runs one step per frame.
class IntegrityInvestigation : public RefCount {
public:
  // The finding so far; empty when nothing was found.
  virtual RString GetResult() const = 0;
  // One step; false when the investigation has ended.
  virtual bool Proceed(NetworkServer &server, NetworkPlayerInfo &info) = 0;
  // Whether the open question is about the path (case-sensitive).
  virtual bool IsAbout(const RString &path) const = 0;
  // The outcome of the open question: true when answered right.
  virtual void Advance(bool ok) = 0;
};

// The walk of a configuration class: each class of the subtree is asked
// about in entry order; a matching class is skipped with its subtree, a
// differing one is entered, and the result is the deepest differing class.
class IntegrityInvestigationConfig : public IntegrityInvestigation {
public:
  // The class the path names ("cfg/A/B"; the whole configuration when the
  // path names none); an entry that is not a class ends the walk at once.
  explicit IntegrityInvestigationConfig(const RString &path);

  RString GetResult() const override { return _result; }
  bool Proceed(NetworkServer &server, NetworkPlayerInfo &info) override;
  bool IsAbout(const RString &path) const override;
  void Advance(bool ok) override;

  // The class examined (null when finished) and the walk's root.
  const ParamClass *GetCurrent() const { return _current.GetPointer(); }
  const ParamClass *GetRoot() const { return _root.GetPointer(); }
  // The open question's path and its deadline (-1 when none is open).
  const RString &GetQuestionPath() const { return _questionPath; }
  int32_t GetDeadline() const { return _open ? _deadline : -1; }

  // The path of a class: its full name, components joined by "/", the
  // global configuration's name as "cfg".
  static RString ClassPath(const ParamClass &cls);

private:
  ParamClassPtr _root;
  ParamClassPtr _current;
  RString _result;
  RString _questionPath;
  int32_t _questionOffset = 0;
  int32_t _questionSize = 2147483647;
  int32_t _deadline = -1;
  // A question is open (its deadline may take any value, -1 too).
  bool _open = false;
};

// The CRC-32 of the file's bytes from `offset`, `size` bytes long or to
// the file's end, read in blocks; a region beyond the end (or a file that
// cannot be read) gives the CRC of no bytes.
int32_t IntegrityFileChecksum(const RString &path, int32_t offset, int32_t size);

#pragma once
// The binary form of a configuration file: the same tree as the text form,
// without preprocessing or parsing. Every class body stands at an offset
// written in its parent's record, so that a reader can pass over bodies and
// load single classes later.
//
// Layout (little-endian), version 8 as written:
//   "\0raP" magic, int32 0, int32 version, int32 offset of the variables
//   section, the root body, the bodies of all subclasses, the variables.
// Versions 2, 3, 4 and 7 are still read; 5 and 6 are refused.
//
// Every load answers the shared configuration load code: 0 loaded; 1 not a
// binary configuration (the caller may read it as text); 3 refused version;
// 4 format error; 5 no such file; 6 not opened in the given bank.
//
// The reader treats the file as outside data: offsets, counts and strings are
// checked against the range of the enclosing body and the bytes present, and
// nesting is bounded by ParamMaxNestingDepth. Any violation ends the load
// with code 4 instead of seeking outside the data or reserving memory the
// file cannot fill.

#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class QIStream;
class QOStream;
class QFBank;
class SerializeBinStream;
class GameVarSpace;
class GameDataNamespace;

// The magic, read and compared as one int32.
constexpr int32_t ParamBinMagic = 0x50617200;
// The version written.
constexpr int32_t ParamBinVersion = 8;

// State of one load or save.
struct ParamFileContext {
  // Texts of versions below 8 are indices into this table.
  std::vector<RStringB> strings;
  int32_t version = ParamBinVersion;
  // Owner of the classes read (may be null).
  Ref<IParamClassSource> source;
  // Switches streaming off for this load: every body is read at once.
  bool noStreaming = true;
  // Offset of the variables section, -1 when the version has none.
  int32_t variablesOffset = -1;
  // Where a load found the data damaged: the offset into the data and what
  // the reader expected there (empty while nothing failed).
  uint32_t failedAt = 0;
  std::string expected;
  void Failed(uint32_t at, const char *what) {
    if (!expected.empty()) return;
    failedAt = at;
    expected = what;
  }
};

// ---- low-level transfers ------------------------------------------------------------------

// Results of the binary loaders beyond the stream's own codes. Their values
// are fixed for the loaders' callers and coincide with these stream codes.
// The data does not start with the magic (so it may be text):
inline constexpr LSError ParamBinNotBinary = LSNoFile;
// The file does not exist:
inline constexpr LSError ParamBinFileMissing = LSVersionTooNew;
// The bank entry does not open, or is empty:
inline constexpr LSError ParamBinBankEntryMissing = LSVersionTooOld;

// The magic through SerializeBinStream::Version; a mismatch on load sets the
// stream's error to ParamBinNotBinary.
bool CheckConfigMagic(SerializeBinStream &f);
// Reads the version and the offsets after it (and, for version 7, the string
// table at its offset). False with the stream error LSStructure for a
// refused version, LSUnsupportedFormat for a header that does not fit the data.
bool ReadConfigVersion(SerializeBinStream &f, ParamFileContext &context);

// Compressed count: 7 bits a byte, lowest group first, high bit on every byte
// but the last.
void ParamBinWriteCompressed(QOStream &out, uint32_t value);
// False (nothing more read) when the data ends inside the count or it does
// not fit 31 bits.
bool ParamBinReadCompressed(QIStream &in, uint32_t &value);

// ---- whole files --------------------------------------------------------------------------

// The whole-file transfer in either direction: header, root body, variables
// offset. The variables section itself follows (see the load and save entry
// points). On load the result is in the stream's error code.
void ParamFileSerializeBin(ParamFile &file, SerializeBinStream &f, IParamClassSource *source,
                           ParamFileContext &context);

// Writes the file in version 8. True when written without error; a file
// written by name replaces the target only on success.
[[nodiscard]] bool ParamFileSaveBin(const ParamFile &file, const char *name);
[[nodiscard]] bool ParamFileSaveBin(const ParamFile &file, QOStream &out);

// Loads a binary file (archive banks first, then disk). The tree is cleared
// first and named by the file. context may be null.
[[nodiscard]] LSError ParamFileLoadBin(ParamFile &file, const char *name, IParamClassSource *source = nullptr,
                                       GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr,
                                       ParamFileContext *context = nullptr);
[[nodiscard]] bool ParamFileParseBin(ParamFile &file, const char *name, IParamClassSource *source = nullptr,
                       GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr);

// Loads from a stream the caller opened (read from its position 0).
[[nodiscard]] LSError ParamFileLoadBinFromStream(ParamFile &file, QIStream &in,
                                                 IParamClassSource *source = nullptr,
                                                 GameVarSpace *parentVars = nullptr,
                                                 GameDataNamespace *globals = nullptr,
                                                 ParamFileContext *context = nullptr);
[[nodiscard]] bool ParamFileParseBinStream(ParamFile &file, QIStream &in, IParamClassSource *source = nullptr,
                             GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr);

// Loads an entry of one bank; ParamBinBankEntryMissing when it does not
// open or is empty. The classes' source is a non-unloading owner named by
// the file.
[[nodiscard]] LSError ParamFileLoadBinFromBank(ParamFile &file, QFBank &bank, const char *name,
                                               GameVarSpace *parentVars = nullptr,
                                               GameDataNamespace *globals = nullptr);
[[nodiscard]] bool ParamFileParseBinFromBank(ParamFile &file, QFBank &bank, const char *name,
                               GameVarSpace *parentVars = nullptr,
                               GameDataNamespace *globals = nullptr);

// Binary when the magic matches, else the same name parsed as text.
[[nodiscard]] bool ParamFileParseBinOrTxt(ParamFile &file, const char *name, IParamClassSource *source = nullptr,
                            GameVarSpace *parentVars = nullptr, GameDataNamespace *globals = nullptr);

// ---- single class bodies (loading on demand) ----------------------------------------------

// Reads the body of cls at offset with a context holding the file's version
// (and, for version 7, its string table). The body must end by end (the
// next sibling's body offset or the parent's end offset; 0: the end of the
// data). cls is expected empty, with its parent set. Result: the stream's
// error code.
[[nodiscard]] LSError ParamBinLoadClassBody(ParamClass &cls, SerializeBinStream &f, ParamFileContext &context,
                                            uint32_t offset, uint32_t end = 0);
// The base name at the start of a body of version 8 (false when unreadable).
bool ParamBinReadBaseName(SerializeBinStream &f, uint32_t offset, RStringB &baseName);

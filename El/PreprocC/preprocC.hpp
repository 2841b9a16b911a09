#pragma once
// The macro preprocessor through which configuration text, CSV string tables
// and script files are read: #define (object-like and function-like), #undef,
// #include, #ifdef/#ifndef/#else/#endif, __FILE__ and __LINE__, the "#"
// (make a string) and "##" (join) operators, comments and line joining by a
// backslash. There is no #if, #elif or #line in the input; the file form
// writes "#line" lines into its output so that the configuration parser can
// name the source file and line of an error.
//
// Libraries reach it through the preprocessor hook (PreprocessorFunctions,
// El/Hooks/serviceHooks.hpp); a program installs CPreprocessorFunctions
// by pointing its hook pointers at CPreprocessorHook().

#include <cstdint>
#include <memory>
#include <string>

#include "El/Hooks/serviceHooks.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/hashMap.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class QIStream;
class QIStreamBuffer;
class QIStrStream;
class QIFStreamB;
class QOStream;
class QFBank;

// Error codes of a run (3 and 5 are not used).
enum PreprocError : int32_t {
  PPOK = 0,
  PPCannotOpen = 1,          // a file cannot be opened; the run fails
  PPIncludeSyntax = 2,       // #include not followed by '"' or '<'
  PPDefineParams = 4,        // a parameter list not closed by ')'
  PPUnexpectedElseEndif = 6, // #else/#endif outside a conditional
  PPUnknownDirective = 7,
  PPArgsEndOfInput = 8,      // end of input inside an argument list (recorded)
  PPTooManyArgs = 9,         // recorded; the call is not expanded
  PPBadCall = 10,            // missing '(' or too few arguments (recorded)
  PPIdentifierExpected = 11, // #ifdef/#ifndef/#undef without a name
  PPSecondElse = 12,
};

class Preproc {
public:
  // Token kinds.
  enum TokenKind : int32_t {
    TInclude = 0,
    TDefine = 1,
    TIfdef = 2,
    TIfndef = 3,
    TElse = 4,
    TEndif = 5,
    TOpen = 6,       // (
    TClose = 7,      // )
    TComma = 8,      // ,
    THash = 9,       // #
    TFileStart = 10, // before the first token of a file
    TLineFeed = 11,
    TJoin = 12,         // backslash + line feed
    TLineComment = 13,  // //
    TBlockComment = 14, // /*
    TIdentifier = 15,
    TChar = 16,
    TEnd = 17,
    TQuote = 18,
    TLess = 20,
    TGreater = 21,
    TConcat = 22, // ##
    TUndef = 23,
  };

  // Files (the top-level one and its includes) nest at most this deep; a
  // deeper #include (a file that includes itself, directly or in a cycle)
  // fails the run with error 1.
  static constexpr int MaxIncludeDepth = 64;
  // Conditionals and macro calls nested inside each other (in the text or in
  // macro arguments) at most this deep; deeper input fails the run.
  static constexpr int MaxNestingDepth = 400;

  struct Symbol {
    RString name;
    const char *GetKey() const { return name.Data(); }
  };
  // {name, value}; the value may be absent.
  struct MacroParam : Symbol {
    RString value;
    bool hasValue = false;
  };
  struct MacTableList;
  // A macro: body text, parameters in order, expansion depth (while above 0
  // the macro is not expanded again), whether a parameter list was given.
  struct DefineSymb : RefCount {
    RString name;
    RString body; // set through SetBody
    AutoArray<RString> params;
    int32_t depth = 0;
    bool hasParams = false;
    // The argument table of a finished call, kept for the next call of this
    // macro: its entries keep the parameter names, a call sets their values.
    std::unique_ptr<MacTableList> spareArgs;
    // The body as a stream block, made at the first call and dropped when
    // the body is set.
    Ref<QIStreamBuffer> bodyBlock;
    uint32_t bodyLength = 0;
    // The token that starts at each offset of the body, learnt as calls
    // read it (made with the body block, dropped when the body is set).
    struct BodyToken {
      uint8_t length = 0; // 0: not kept
      uint8_t kind = 0;
      bool tried = false; // read once: kept when it can be
    };
    std::unique_ptr<BodyToken[]> bodyTokens;
    // What a call outside any other call writes, worked out from the body
    // for the set of defined-name keys it was made with (dropped when the
    // body is set).
    struct PlainExpansion;
    std::unique_ptr<PlainExpansion> plain;
    void SetBody(const char *text);
    ~DefineSymb();
  };
  // A macro of the table, keyed by its name.
  struct DefineRef {
    Ref<DefineSymb> symb;
    const char *GetKey() const { return symb ? symb->name.Data() : "00NULL00"; }
  };
  using MacroParamTable = MapStringToClass<MacroParam>;
  // The arguments of one macro call being expanded; the list runs from the
  // innermost call outwards.
  struct MacTableList {
    MacroParamTable table;
    MacTableList *next = nullptr;
    ~MacTableList() { delete next; }
    // The entry of each parameter, in the order of the parameters (made when
    // the table is kept for another call).
    AutoArray<MacroParam *> slots;
  };

  Preproc();
  virtual ~Preproc();
  Preproc(const Preproc &) = delete;
  Preproc &operator=(const Preproc &) = delete;

  // Preprocesses one file and everything it includes, appending 8-bit text
  // to out. May be called again for another file; macros persist.
  bool Process(QOStream *out, const char *name);

  // Defines an object-like macro (a null value gives an empty body).
  void Define(const char *name, const char *value);
  bool IsDefined(const char *name) const;

  PreprocError GetError() const { return _error; }
  // Where the run failed: the innermost file being read (as the variant
  // names it) and its line there; an empty name when no file was open.
  const RString &FailedSource() const { return _failSource; }
  int32_t FailedLine() const { return _failLine; }

protected:
  // Called at the start of every file and after every line-feed token.
  virtual void OnNewLine() {}
  // An input stream for a name as written, or null.
  virtual QIStream *OpenInclude(const char *name) = 0;
  virtual void CloseInclude(QIStream *stream) = 0;

  // True while a failing run is unwinding (CloseInclude records where).
  bool IsFailing() const { return _failing; }
  void RecordFailure(const RString &source, int32_t line);
  // Line breaks consumed so far in the file being read.
  int32_t CurrentLineCounter() const { return _line; }
  QOStream *Output() const { return _out; }
  // Appends to the output (after what the run has written so far); nothing
  // without an output stream.
  void WriteOutput(const char *text);

private:
  class Reader;
  class Sink;
  class StreamSink;
  class StringSink;

  void GetToken(Reader &r);
  // GetToken for a token that lies whole in the stream's block, with what
  // follows it there; false (nothing read) for any other.
  bool GetTokenInBlock(Reader &r);
  // The kind of the identifier of n bytes in _token (a directive word or a
  // plain name); sets the token's length.
  void SetIdentifierKind(int n);
  void SkipBlanks(Reader &r);
  void SkipLineComment(Reader &r);
  int SkipBlockComment(Reader &r);
  void AddLines(int n);

  // Reports and stops the run when one more level would pass MaxNestingDepth.
  bool NestingTooDeep();
  // Reports and stops the run once its sinks took more text than a run may
  // write (macros that call themselves grow the text exponentially).
  bool TooMuchText();
  bool MainLoop(Reader &r, StreamSink *out);
  bool DoInclude(Reader &r);
  bool DoDefine(Reader &r, Sink &out);
  bool DoUndef(Reader &r);
  bool DoConditional(Reader &r, StreamSink *out, bool ifdef);
  bool Expand(Reader &r, Sink &out);
  bool CollectArguments(Reader &r, DefineSymb &macro, MacTableList *&args);
  // For the current identifier, not reserved, and args, the table of a call
  // of macro with its entries known: the index of the parameter of macro it
  // names (its entry is args.slots[index]), or -1 when it names none; -2
  // when the identifier is reserved or the entries are not known.
  int OwnParameterIndex(const DefineSymb &macro, const MacTableList &args) const;
  // GetToken in a macro's body: a token the body has at that offset, read
  // before without effects, is taken from the macro's kept tokens.
  void GetBodyToken(Reader &br, DefineSymb &macro);
  // Ends the life of a call's argument table: a complete one is kept as the
  // macro's spare when it has none, any other is deleted.
  static void ReleaseArguments(DefineSymb &macro, MacTableList *args, bool complete);
  // In the main loop, for the current identifier: a call of a macro whose
  // expansion is plain (MakePlainExpansion), with arguments of plain code
  // and names that cannot expand, lying whole in the stream's block and
  // fitting in what the run may still write, is expanded from the block as
  // Expand would expand it. False (nothing read) for any other.
  bool ExpandPlainCall(Reader &r, StreamSink &out);
  // Works out macro.plain for the current defined-name keys: the body's
  // text and arguments as Expand writes them at a call outside any other
  // call, when the body reads without effects and every name in it is a
  // parameter or cannot expand; otherwise marks it as not plain.
  void MakePlainExpansion(DefineSymb &macro);

  // Text goes to the output stream in large pieces: collected here and
  // passed on when enough has gathered and when the run ends.
  void WriteOutput(const char *text, size_t n);
  void FlushOutput();

  QOStream *_out = nullptr;
  std::unique_ptr<char[]> _pending; // OutputPieceSize bytes, made on first use
  size_t _pendingUsed = 0;
  MapStringToClass<DefineRef> _defines;
  MacTableList *_macList = nullptr;
  int32_t _tokenKind = TFileStart;
  char _token[128] = {};
  int32_t _tokenLength = 0; // bytes of _token

  // Most identifiers name no macro: a set of bits keyed by the first and
  // last character and the length of every name ever defined answers that
  // without a lookup (a removed macro keeps its bit).
  static unsigned MacroKey(const char *name, size_t n);
  void NoteDefined(const char *name);
  bool MayBeDefined() const;
  bool MayBeDefined(const char *name, size_t n) const;
  // The current identifier token writes as it stands in the main loop: not
  // __FILE__ or __LINE__, no macro arguments in scope, no macro of its key.
  bool WritesAsItStands() const;
  // In the main loop after a token that was written as it stands: copies
  // the plain code that follows (the bytes written one token each, names
  // that cannot expand, strings that CopyStrings would copy whole, and line
  // feeds followed by such code) in runs, stopping before anything else.
  void CopyPlainCode(Reader &r, StreamSink &out);
  // In the main loop after the quote that opens a string (written): copies
  // the rest of the string in one piece, up to its closing quote, and the
  // strings that open right after a closing quote (their plain text and
  // quotes, as the loop writes them token by token), when that is all plain
  // text in the block (a backslash included, when no line feed or carriage
  // return follows it) and fits in what the run may still write; false
  // (nothing copied) otherwise.
  bool CopyStrings(Reader &r, StreamSink &out);
  uint64_t _definedKeys[4] = {};
  uint32_t _definedKeysVersion = 0; // changes when a key is added
  int32_t _line = 0;
  RString _fileName;
  PreprocError _error = PPOK;

  int _fileDepth = 0;
  int _nesting = 0;
  bool _fatal = false;   // a nesting or size limit was hit: the run fails
  size_t _written = 0;   // bytes the run's sinks took
  size_t _read = 0;      // bytes of the files the run opened
  size_t _writtenLimit = 0; // what the run may write (grows with _read)
  bool _failing = false;
  bool _failRecorded = false;
  RString _failSource;
  int32_t _failLine = 0;
};

// Reads files through the global file functions, resolving names of
// #include against the folder of the including file.
class FilePreprocessor : public Preproc {
public:
  explicit FilePreprocessor(bool lineDirectives = false) : _lineDirectives(lineDirectives) {}
  // Built with its options: the line-directive flag, and every predefined
  // symbol defined in array order as a #define of that name and value text
  // would define it (a null value defines an empty text; no array defines
  // nothing).
  explicit FilePreprocessor(const PreprocessorDefines &options);
  ~FilePreprocessor() override;

  // The path an #include of name resolves to from the file being read.
  RString ResolveName(const char *name) const;
  // An included path (from ResolveName) that leads outside both the working
  // folder and the folder of the file the caller named; such an include is
  // refused. The caller's own file is never refused.
  bool LeadsOutside(const char *path) const;

protected:
  void OnNewLine() override;
  QIStream *OpenInclude(const char *name) override;
  void CloseInclude(QIStream *stream) override;

  // Hooks of the bank form.
  virtual bool SourceExists(const char *path);
  virtual QIFStreamB *OpenSource(const char *path);
  // Whether the name of an #include (as written) may be opened at all; a
  // refused one is reported as not found. Base: every name.
  virtual bool AcceptsIncludeName(const char *name) const { return true; }

private:
  struct IncludeEntry {
    RString path;
    int32_t line = 0;
    QIFStreamB *file = nullptr;
    QIStream *text = nullptr; // file, or the UTF-8 form of a UTF-16 file
  };
  bool _lineDirectives;
  AutoArray<IncludeEntry> _include;
};

// Files are looked up and opened in one archive bank only.
class BankPreprocessor : public FilePreprocessor {
public:
  BankPreprocessor(QFBank *bank, bool lineDirectives = false)
      : FilePreprocessor(lineDirectives), _bank(bank) {}
  BankPreprocessor(QFBank *bank, const PreprocessorDefines &options) : FilePreprocessor(options), _bank(bank) {}

protected:
  bool SourceExists(const char *path) override;
  QIFStreamB *OpenSource(const char *path) override;

private:
  QFBank *_bank;
};

// Preprocesses a text held in memory: the "file name" given to Process is
// the text itself; #include is not supported.
class StringPreprocessor : public Preproc {
public:
  StringPreprocessor() = default;
  ~StringPreprocessor() override;

protected:
  QIStream *OpenInclude(const char *name) override;
  void CloseInclude(QIStream *stream) override;

private:
  QIStrStream *_stream = nullptr;
  std::string _text;
};

// The preprocessor hook programs install.
class CPreprocessorFunctions : public PreprocessorFunctions {
public:
  constexpr CPreprocessorFunctions() = default;
  bool Preprocess(QOStream &out, QFBank &bank, const char *name,
                  const PreprocessorDefines *defines) override;
  bool Preprocess(QOStream &out, const char *name, const PreprocessorDefines *defines) override;
};

// The process's CPreprocessorFunctions object (constant-initialised, never
// destroyed), for programs to point their hook pointers at.
CPreprocessorFunctions *CPreprocessorHook();

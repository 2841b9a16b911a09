#pragma once
// The documentation of the evaluator's commands and types as HTML help pages
// (with "type:", "nular:", "function:" and "operator:" link targets), the
// command reference XML file and the command section of an editor's word file.
// Descriptions carry a small markup (<f>, <t>, <ar>, <cl>, <br>, <nibr>,
// <tab>, <i>, <b>) that becomes HTML.

#include "El/Evaluator/gameState.hpp"

// The text with " & ' < > written as XML entities.
RString EscapeXml(const char *text);
// The description's markup as HTML; a description the XML reader rejects
// gives what was built up to the fault.
RString DescriptionToHtml(const GameState &state, const char *description);
// The link target of a command name, or empty when no command has it.
RString GetCommandLink(const GameState &state, const char *name);
// Links to the type records the type meets; with firstOnly the readable name
// of the first one, its first letter lower-cased.
RString GetTypeLinks(const GameState &state, const GameType &type, bool firstOnly);

// One HTML page per row.
RString GetHtmlHelp(const GameState &state, const NularCommandRow &row);
RString GetHtmlHelp(const GameState &state, const UnaryCommandRow &row);
RString GetHtmlHelp(const GameState &state, const BinaryCommandRow &row);
RString GetTypeHtmlHelp(const GameState &state, const ScriptTypeEntry &entry);
// The readable name of the type's documentation row, or empty.
RString GetTypeDocName(const GameState &state, const GameType &type);

// Writes the command reference; false when the file cannot be written.
[[nodiscard]] bool WriteComRef(const GameState &state, const char *fileName);
// Replaces the language's section of the word file (or appends one) with
// the command names. The new file is written beside it (".tmp") and renamed
// over it: when that fails the old file stays and the result is false.
[[nodiscard]] bool UpdateWordFile(const GameState &state, const char *path, const char *language,
                                  const char *extensions, bool withDirectives);

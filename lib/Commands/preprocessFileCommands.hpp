#pragma once
// The script commands that read a script file through the configuration
// preprocessor (macros, #include, conditional sections, comments removed):
// "preprocessFile" gives the text, "preprocessFileLineNumbers" the text
// with "#line" marks that name the file and line each piece comes from, so
// that the script compiler reports errors where they are. Each call reads
// the files anew. Each is the callback of its row in the game's command
// tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"
#include "El/PreprocC/preprocC.hpp"

// The preprocessor of script files. Script files may come from missions
// made elsewhere, so the names in their #include obey FindScript's rule:
// an optional leading '\' (from the game folder), then a relative name
// without ".." or ':'. A name that breaks it is reported as an include not
// found ("Include file %s not found.", the path it would resolve to) and
// fails the run; it is never opened.
class ScriptFilePreprocessor : public FilePreprocessor {
public:
  explicit ScriptFilePreprocessor(bool lineMarks) : FilePreprocessor(lineMarks) {}

protected:
  bool AcceptsIncludeName(const char *name) const override;
};

// The preprocessed text of the file FindScript finds for the operand (which
// reports a name it does not find or refuses): exactly the bytes the
// preprocessor writes; the empty string when no file was found or the run
// failed.
GameValue StringPreprocess(GameState *state, const GameValue &name);
// The same with line marks.
GameValue StringPreprocessLineNumbers(GameState *state, const GameValue &name);

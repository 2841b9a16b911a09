#pragma once
// The configuration converter: converts configuration files between their
// text, binary and XML forms, any number of files per run.
//   ostmirel [-bin | -txt | -xml] {[-dst <destination>] <source>}

class ParamFile;

// The converter's start-up: the configuration library's ostmirel profile, the
// macro preprocessor for text sources and the script set-up that evaluates
// their "__EVAL" and "__EXEC" texts. Safe to call more than once.
void InitConfigConverter();

// Tries the binary form, then the XML form, then the text form (through the
// preprocessor). A source that does not exist or cannot be opened for
// reading fails in every form.
[[nodiscard]] bool LoadConfigAnyForm(const char *path, ParamFile &config);

// Walks the arguments (argv[0] is the program) and returns the exit code:
// 0, or 1 after the usage text, an unknown option or any failed source.
int RunConfigConverter(int argc, const char *const *argv);

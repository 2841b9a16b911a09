#pragma once
#include <string>
// The configuration converter: converts configuration files between their
// text, binary and XML forms, any number of files per run.
//   ostmirel [-bin | -txt | -xml] {[-dst <destination>] <source>}

#include <string>

class ParamFile;

// The converter's start-up: the configuration library's ostmirel profile, the
// macro preprocessor for text sources and the script set-up that evaluates
// their "__EVAL" and "__EXEC" texts. Safe to call more than once.
void InitConfigConverter();

// Errors, warnings and report lines the libraries printed since start-up.
int ReportedErrorCount();

// Tries the binary form, then the XML form, then the text form (through the
// preprocessor). A source that does not exist or cannot be opened for
// reading fails in every form. A source that begins as the binary form is
// read as that form only; when it is damaged, fault says where and what the
// reader expected there ("damaged at offset 20: expected ..."). An XML
// document that is damaged fails with fault saying why (it is not tried as
// text).
[[nodiscard]] bool LoadConfigAnyForm(const char *path, ParamFile &config, std::string *fault = nullptr);

// Walks the arguments (argv[0] is the program) and returns the exit code:
// 0 (also after -h or --help, which print the usage and convert nothing), or
// 1 after a faulty command line, any source that failed to read or write,
// or any error the libraries reported while reading or writing.
int RunConfigConverter(int argc, const char *const *argv);

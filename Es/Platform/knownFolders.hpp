#pragma once
// The shell's known folders an installer asks for, and the expansion of
// "%NAME%" references in folder texts. Each folder has a setting that
// overrides it (tests point them into a temporary folder):
// - Program Files: CT_PROGRAM_FILES, else ~/.local/opt (a per-user folder);
// - the temporary folder: TMPDIR, else /tmp;
// - the user's profile: HOME.
// All are host paths without a trailing '/'.
#include <string>
#include <string_view>

namespace Platform {

// False when no folder can be named; with create, also when it cannot be
// made.
bool GetProgramFilesFolder(std::string &path, bool create);
bool GetTemporaryFolder(std::string &path);
bool GetUserProfileFolder(std::string &path);
// A folder named by an environment variable, without trailing '/': false when
// the variable is unset or empty.
bool FolderFromEnvironment(const char *name, std::string &path);

// Replaces "%ProgramFiles%", "%temp%"/"%tmp%" and "%userprofile%" (any case)
// by the folders above and any other "%NAME%" by the environment value of
// NAME; a reference that names nothing known stays as written.
std::string ExpandEnvironmentText(std::string_view text);

} // namespace Platform

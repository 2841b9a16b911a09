#pragma once
// A user folder for tests: the documents folder is a folder the test gives
// (XDG_DOCUMENTS_DIR) and a named player is current, so GetUserDirectory
// is that player's folder below it. The folder is created; the player name
// and the environment are restored at the end.
#include <fstream>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace uitest {

class UserFolderScope {
public:
  explicit UserFolderScope(const std::string &documents, const char *player = "Someone")
      : _documents(documents), _previousPlayer(GPlayerName) {
    _env.Set("XDG_DOCUMENTS_DIR", documents);
    SetPlayerName(RString(player));
    _folder = GetUserDir(RString(player)).Data();
    (void)Platform::CreateFolders(_folder + "/");
  }
  UserFolderScope(const UserFolderScope &) = delete;
  UserFolderScope &operator=(const UserFolderScope &) = delete;
  ~UserFolderScope() { SetPlayerName(_previousPlayer); }

  // The player's folder as a host path, without a trailing separator.
  const std::string &Folder() const { return _folder; }
  // A path below the player's folder.
  std::string operator/(const std::string &name) const { return _folder + "/" + name; }
  // Writes a file below the player's folder (folders made as needed);
  // answers its path.
  std::string Write(const std::string &name, const std::string &content) const {
    const std::string path = *this / name;
    (void)Platform::CreateFolders(path.substr(0, path.rfind('/') + 1));
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

private:
  scenetest::EnvironmentScope _env;
  std::string _documents, _folder;
  RString _previousPlayer;
};

} // namespace uitest

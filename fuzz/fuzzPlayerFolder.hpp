#pragma once
// While it lives, the named player is current with his user folder below a
// temporary documents folder of the fuzz program's own (made once, removed
// at exit); the previous player and documents folder come back at the end.
// Targets that use it link ct_test_support.
#include <cstdlib>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/support/tempDir.hpp"

class FuzzPlayerFolder {
public:
  explicit FuzzPlayerFolder(const char *player) : _player(player), _previousPlayer(GPlayerName) {
    const char *documents = std::getenv("XDG_DOCUMENTS_DIR");
    _hadDocuments = documents != nullptr;
    if (documents) _documents = documents;
    ::setenv("XDG_DOCUMENTS_DIR", Documents().c_str(), 1);
    SetPlayerName(RString(player));
  }
  ~FuzzPlayerFolder() {
    SetPlayerName(_previousPlayer);
    if (_hadDocuments) ::setenv("XDG_DOCUMENTS_DIR", _documents.c_str(), 1);
    else ::unsetenv("XDG_DOCUMENTS_DIR");
  }
  FuzzPlayerFolder(const FuzzPlayerFolder &) = delete;
  FuzzPlayerFolder &operator=(const FuzzPlayerFolder &) = delete;
  // The player's folder, a host path ending in '/'.
  std::string Folder() const { return std::string(GetUserDir(RString(_player)).Data()) + "/"; }

private:
  static const std::string &Documents() {
    static testsupport::TempDir folder;
    static const std::string path = folder.Path().string();
    return path;
  }
  const char *_player;
  RString _previousPlayer;
  std::string _documents;
  bool _hadDocuments = false;
};

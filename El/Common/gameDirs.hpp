#pragma once
// User and profile folders. Player profiles live in folders under the user's
// documents folder: the default profile (named after the user) in the folder
// GetProfileFolderName, every other profile in a folder of its encoded name
// under GetOtherProfilesFolderName. The local settings folder lies under
// the user's local application data.
//
// Folders are host paths joined with '/'; the documents folder is returned
// with a trailing '/', the profile folders without one. Nothing here creates
// a profile folder; callers that write into one create what they need.
#include <cstddef>

#include "Es/Strings/rString.hpp"

// The documents folder with a trailing '/', or empty on failure (error line
// "Cannot access My Documents").
RString GetMyDocumentsDir();
// The default profile's name: the user's name, or "Player" without one.
RString GetDefaultUserName();
// The default profile folder when name equals the default profile's name
// ignoring ASCII case, otherwise the other profile's folder; empty without a
// documents folder.
RString GetUserDir(const RString &name);
RString GetCurrentUserDir();

// Calls function with every profile name (the default profile when its
// folder can be read and written, then the other profiles' folders in
// listing order, skipping names that begin with a dot). True as soon as the
// function returns true.
using ForEachUserFunction = bool (*)(const RString &name, void *context);
bool ForEachUser(ForEachUserFunction function, void *context);

// Writes the local settings folder (local application data + "/Yorv 2")
// into buffer (at least 260 bytes); false on failure or when it does not
// fit. The folder itself is not created.
bool GetLocalSettingsDir(char *buffer, size_t size);

// A profile name as a safe folder name of at most 259 characters: letters,
// digits and @ ! # $ & ' ( ) + , - = [ ] ^ _ { } ~ are kept, '%' becomes
// "%%", every other byte "%" and two lower-case hex digits. Encoding stops
// before an item that would not fit.
RString EncodeFileName(const RString &name);
// The reverse; a '%' not followed by '%' or two lower-case hex digits is
// copied as it stands. At most 259 characters.
RString DecodeFileName(const RString &name);

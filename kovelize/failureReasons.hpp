#pragma once
// Why a file could not be read or written, in words a user acts on. While a
// run converts, every failing write of the file layer (open, write, flush,
// rename) is watched, so the conversion that failed can say why after the
// writer has cleaned up behind itself.
#include <cstdint>
#include <string>
#include <string_view>

// Watches the file layer's write operations from now until the object goes;
// the operations in place before keep doing the work.
class WriteFailureWatch {
public:
  WriteFailureWatch();
  ~WriteFailureWatch();
  WriteFailureWatch(const WriteFailureWatch &) = delete;
  WriteFailureWatch &operator=(const WriteFailureWatch &) = delete;
};

// Forgets the last failed write; called before each output's folders are
// made and it is written.
void ClearWriteFailure();
// Records why the folders of an output could not be made (the platform
// layer's error code): the open that follows fails only as "not found".
void NoteFolderFailure(uint32_t code);
// Why writing the file target failed: the last watched write that failed
// since the last clear ("disk full", "read-only file system", ...), or why
// its folders could not be made ("permission denied", ...), else a
// folder that has the target's name; empty when neither explains it.
std::string WriteFailureReason(std::string_view target);
// Why a source cannot be read: "not found", "permission denied", "not a
// regular file" (a folder, a FIFO, a device), ... as the host says; "bad
// format" when it opens (its reader has said where).
std::string ReadFailureReason(std::string_view name);
inline constexpr const char *NotRegularFileReason = "not a regular file";
// The text of an errno value as these reasons put it.
std::string ErrnoReason(int error);
// The same for an error code of the platform layer.
std::string ErrorCodeReason(uint32_t code);
// One of the program's own lines on standard error (a failure, its file and
// why), with the line end added. The engine's lines go to the debugger
// output instead, so these stand out whatever CT_DEBUG_OUTPUT says.
void PrintFailureLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

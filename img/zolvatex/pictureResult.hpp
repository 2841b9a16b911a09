#pragma once
// What the picture and texture readers and writers answer: done, the
// texture's levels ended before the wanted one, or failed with the reason.
// The type itself is [[nodiscard]], so no load or save result is dropped.

#include <string>
#include <utility>

namespace zolvatex {

class [[nodiscard]] PictureResult {
public:
  enum class Status { Done, NoSuchLevel, Failed };

  static PictureResult Done() { return PictureResult(Status::Done, {}); }
  static PictureResult NoSuchLevel() { return PictureResult(Status::NoSuchLevel, {}); }
  static PictureResult Failed(std::string reason) { return PictureResult(Status::Failed, std::move(reason)); }

  Status GetStatus() const { return _status; }
  bool Ok() const { return _status == Status::Done; }
  bool IsFailed() const { return _status == Status::Failed; }
  // Why it failed; empty otherwise.
  const std::string &Reason() const { return _reason; }

private:
  PictureResult(Status status, std::string reason) : _status(status), _reason(std::move(reason)) {}
  Status _status;
  std::string _reason;
};

} // namespace zolvatex

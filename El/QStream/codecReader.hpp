#pragma once
// Reads the bytes of a codec source through local copies of its pointers, so
// that decoding loops keep them in registers; the position is written back to
// the source when the reader goes out of scope.
#include <cstdint>
#include <cstring>

#include "El/QStream/ssCompress.hpp"

class CodecReader {
public:
  explicit CodecReader(CodecByteSource &in) : _in(in), _ip(in.next), _ie(in.end) {}
  ~CodecReader() { _in.next = _ip; }
  CodecReader(const CodecReader &) = delete;
  CodecReader &operator=(const CodecReader &) = delete;

  bool Get(uint8_t &c) {
    if (_ip == _ie && !Refill()) return false;
    c = *_ip++;
    return true;
  }

  // Copies n bytes to out, a block at a time.
  bool Copy(uint8_t *out, size_t n) {
    while (n > 0) {
      if (_ip == _ie && !Refill()) return false;
      size_t have = size_t(_ie - _ip);
      size_t take = n < have ? n : have;
      std::memcpy(out, _ip, take);
      _ip += take;
      out += take;
      n -= take;
    }
    return true;
  }

private:
  bool Refill() {
    _in.next = _ip;
    bool ok = _in.Refill();
    _ip = _in.next;
    _ie = _in.end;
    return ok && _ip != _ie;
  }

  CodecByteSource &_in;
  const uint8_t *_ip;
  const uint8_t *_ie;
};

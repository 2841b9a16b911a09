#include "Es/Containers/memAlloc.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {
// Source position of the assertion, as the system reports it.
constexpr const char *MemAllocSourceName = "Es/Memory/memAlloc";
constexpr int MemAllocInUseLine = 339;
constexpr const char *MemAllocInUseExpression = "_size>=0";
} // namespace

MemAllocSA::~MemAllocSA() {
  if (_size < 0) FailedAssertion(MemAllocSourceName, MemAllocInUseLine, MemAllocInUseExpression);
  _storage = nullptr;
  _size = 0;
}

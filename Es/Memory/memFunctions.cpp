#include "Es/Memory/memFunctions.hpp"
#include "Es/Memory/neverDestroyed.hpp"

#include <cstdlib>

void *MemFunctions::New(size_t size, const char *, int) { return New(size); }
void *MemFunctions::New(size_t size) { return std::malloc(size); }
void MemFunctions::Delete(void *mem, const char *, int) { Delete(mem); }
void MemFunctions::Delete(void *mem) { std::free(mem); }
void *MemFunctions::Realloc(void *mem, size_t size, const char *, int) { return Realloc(mem, size); }
void *MemFunctions::Realloc(void *mem, size_t size) { return std::realloc(mem, size); }
bool MemFunctions::TryResize(void *, size_t) { return false; }
// The alignment is not honoured beyond what the standard heap gives.
void *MemFunctions::NewPage(size_t size, size_t) { return std::malloc(size); }
void MemFunctions::DeletePage(void *page, size_t) { std::free(page); }
int32_t MemFunctions::PageSize() { return 4096; }
int32_t MemFunctions::HeapUsed() { return 0; }
int32_t MemFunctions::HeapCommitted() { return 0; }
int32_t MemFunctions::HeapCommittedWithReserve() { return HeapCommitted(); }
int32_t MemFunctions::FreeOnDemandReleasable() { return 0; }
int32_t MemFunctions::HeapIntegrityLevel() { return 1; }
int32_t MemFunctions::HeapBlockAlignment() { return 1; }
void MemFunctions::MemoryReport() {}
bool MemFunctions::CheckIntegrity() { return true; }
bool MemFunctions::IsOutOfMemory() { return false; }
void MemFunctions::CleanUp() {}
void MemFunctions::Lock() {}
void MemFunctions::Unlock() {}

namespace {
// Constant-initialised, so valid before any static initialiser runs, and
// never destroyed: static arrays of other files free their blocks through
// it while the program exits, in an order no file controls.
constinit NeverDestroyed<MemFunctions> GDefaultMemFunctions;
} // namespace

constinit MemFunctions *GMemFunctions = &GDefaultMemFunctions.object;
constinit MemFunctions *GSafeMemFunctions = &GDefaultMemFunctions.object;

MemFunctions *DefaultMemFunctions() { return &GDefaultMemFunctions.object; }

MemFunctions *InstallMemFunctions(MemFunctions *functions) {
  MemFunctions *previous = GMemFunctions;
  GMemFunctions = functions;
  GSafeMemFunctions = functions;
  return previous;
}

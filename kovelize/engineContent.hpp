#pragma once
// The converter's content on the engine without rendering: textures are
// loaded through the engine's texture bank, which lists them for the
// dependency files and drops them when the caches are trimmed.
#include <vector>

#include "kovelize/converter.hpp"
#include "lib/txtBank.hpp"

// Creates the engine without rendering as GEngine when there is none, loads
// its fonts and hands it to the frame.
void CreateEngine();
// Deletes it again at shut-down, so that the texture and font names it holds
// are released before the string banks go.
void DestroyEngine();

class EngineConverterContent : public ConverterContent {
public:
  // Loads through GlobLoadTexture and holds the texture until the next trim;
  // the answer stays the time stamp of the name.
  int32_t LoadTexture(const char *name) override;
  // Every texture the bank lists, with its source's time stamp.
  void ListUsedFiles(std::vector<UsedFile> &files) override;
  // Releases the held textures and flushes the bank's unused ones.
  void TrimCaches() override;

private:
  RefArray<Texture> _held;
};

#pragma once
// The scene as the landscape and the world objects see it: the operations
// they call on the one scene of the world. The world's scene implements it;
// where no scene is ever made (the converter) GScene stays null and every
// caller skips the call.

class AbstractScene {
public:
  AbstractScene() = default;
  AbstractScene(const AbstractScene &) = delete;
  AbstractScene &operator=(const AbstractScene &) = delete;
  virtual ~AbstractScene() = default;

  // ---- shadows ----
  // Clears the cache of terrain-fitted levels, then empties the landscape
  // shadow map.
  virtual void FlushShadows() = 0;
};

// The scene of the world; null while there is none.
extern AbstractScene *GScene;

#pragma once
// Storage for an object that is constant-initialised (valid before any
// static initialiser runs) and never destroyed, so that code running while
// the program exits (static destructors of other files, crash reports) still
// finds it, in whatever order the files are torn down.
template <class T> union NeverDestroyed {
  T object;
  constexpr NeverDestroyed() : object() {}
  ~NeverDestroyed() {}
};

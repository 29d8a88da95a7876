#pragma once
// Libraries loaded on first use with dlopen instead of at program start, their functions looked
// up into tables of pointers.
#include <dlfcn.h>

namespace platform {

// Opens the library `name` (the runtime package's own name for it) and lets `lookup(handle)` fill
// a table from it with librarySymbol; a library lacking a symbol is closed again. Returns whether
// the table is complete. A library that is used stays loaded until the program ends.
template <typename Lookup>
bool openLibrary(const char* name, Lookup lookup) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  if (lookup(handle)) return true;
  dlclose(handle);
  return false;
}

// Looks `symbol` up into `pointer`; false when the library lacks it.
template <typename Pointer>
bool librarySymbol(void* handle, const char* symbol, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(dlsym(handle, symbol));
  return pointer != nullptr;
}

}  // namespace platform

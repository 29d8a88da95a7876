#pragma once
// The root of every class of the window environment. Its only virtual operation is the
// destructor, so an owning list can delete any item through a CObject pointer and still run the
// most derived destructor.

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject() = default;
};

// Ordering callback of a list: negative, zero or positive as a is ordered before, equal to or
// after b.
using CompareFunc = int (*)(const CObject* a, const CObject* b);

// Cursors: the system's arrow, wait and hand shapes and the program's own cursor images by resource id (130, the
// link cursor) or name ("MtxHorzSizeCur"), each with its hot spot. TWaitCursor shows the wait cursor over every
// window for as long as it lives.
#pragma once

#include <string>

#include "platform/ui/ui_types.h"

class TCursor {
 public:
  enum class TShape { kArrow, kWait, kHand, kResource };

  static TCursor Arrow() { return TCursor(TShape::kArrow, 0); }
  static TCursor Wait() { return TCursor(TShape::kWait, 0); }
  static TCursor Hand() { return TCursor(TShape::kHand, 0); }
  // Raises QmException ("Cursor resource "X" was not found.", or "Cursor resource 999 was not found." for a number)
  // when the program has no such cursor image.
  static TCursor FromResource(const TResId& id);

  TShape GetShape() const { return shape_; }
  const TResId& GetResource() const { return resource_; }
  // The number of a cursor resource named by number; 0 otherwise.
  int GetResourceId() const { return resource_.IsNumber() ? resource_.GetNumber() : 0; }
  // "arrow", "wait", "hand", or the resource's name or number.
  std::string GetName() const;

 private:
  TCursor(TShape shape, TResId resource) : shape_(shape), resource_(std::move(resource)) {}

  TShape shape_;
  TResId resource_;
};

// Nested scopes stack; each end restores the cursor that was shown before it began.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

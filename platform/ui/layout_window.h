// TLayoutWindow: a window that places its children by constraints, in pixels of its client area, each time its
// size changes and whenever Layout is asked for. A child's TLayoutConstraints hold four constraints: X (its left
// edge, or its right edge or centre), Y (its top, bottom or centre), Width (its width, or an edge) and Height. Each
// ties one of the child's edges to an edge of the parent (lmParent) or of a sibling, or gives a number:
//
//   TLayoutConstraints title;                   // across the top, 9 pixels high
//   title.X.SameAs(lmParent, lmLeft);
//   title.Width.SameAs(lmParent, lmWidth);
//   title.Y.SameAs(lmParent, lmTop);
//   title.Height.Absolute(9);
//   TLayoutConstraints grid;                    // between the title and the footnote, 1 pixel from each
//   grid.Y.Below(&titleStatic, 1);
//   grid.Height.Above(&footnoteStatic, 1);
//
// Children without constraints keep their place; a constraint left lmAsIs keeps that edge where it is.
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/window.h"

enum TEdge { lmLeft, lmTop, lmRight, lmBottom, lmCenter, lmWidth, lmHeight };
enum TRelationship { lmAsIs, lmAbsolute, lmSameAs, lmAbove, lmBelow, lmLeftOf, lmRightOf };

// The parent, as the window a constraint refers to.
inline TWindow* const lmParent = nullptr;

struct TLayoutConstraint {
  explicit TLayoutConstraint(TEdge myEdge) : MyEdge(myEdge) {}

  // My edge at the same edge of other, plus value.
  void SameAs(TWindow* other, TEdge edge, int value = 0) { Set(edge, lmSameAs, other, edge, value); }
  // My edge (or size, for the Width and Height constraints) is value.
  void Absolute(int value) { Set(MyEdge, lmAbsolute, lmParent, MyEdge, value); }
  // My top margin pixels below sibling's bottom; my bottom margin pixels above its top.
  void Below(TWindow* sibling, int margin = 0) { Set(lmTop, lmBelow, sibling, lmBottom, margin); }
  void Above(TWindow* sibling, int margin = 0) { Set(lmBottom, lmAbove, sibling, lmTop, margin); }
  // My left margin pixels right of sibling's right edge; my right edge margin pixels left of its left edge.
  void RightOf(TWindow* sibling, int margin = 0) { Set(lmLeft, lmRightOf, sibling, lmRight, margin); }
  void LeftOf(TWindow* sibling, int margin = 0) { Set(lmRight, lmLeftOf, sibling, lmLeft, margin); }
  void Set(TEdge myEdge, TRelationship relationship, TWindow* other, TEdge otherEdge, int value) {
    MyEdge = myEdge;
    Relationship = relationship;
    RelWin = other;
    OtherEdge = otherEdge;
    Value = value;
  }

  TEdge MyEdge;
  TRelationship Relationship = lmAsIs;
  TWindow* RelWin = lmParent;
  TEdge OtherEdge = lmLeft;
  int Value = 0;
};

struct TLayoutConstraints {
  TLayoutConstraint X{lmLeft};
  TLayoutConstraint Y{lmTop};
  TLayoutConstraint Width{lmWidth};
  TLayoutConstraint Height{lmHeight};
};

class TLayoutWindow : public TWindow {
 public:
  explicit TLayoutWindow(TWindow* parent, const std::string& title = {});

  // Replaces the child's constraints; they apply at the next Layout.
  void SetChildLayoutMetrics(TWindow& child, const TLayoutConstraints& constraints);
  bool GetChildLayoutMetrics(const TWindow& child, TLayoutConstraints& constraints) const;
  // Places every constrained child in the client area as it is now. Raises QmException when the constraints
  // refer to each other in a cycle, or to a window that is neither the parent nor a child.
  void Layout();

 protected:
  void SetupWindow() override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  std::vector<std::pair<TWindow*, TLayoutConstraints>> metrics_;
};

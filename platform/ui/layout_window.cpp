#include "platform/ui/layout_window.h"

#include <algorithm>
#include <map>
#include <optional>

#include "library/core/qm_exception.h"

namespace {

// One axis of a child's place being worked out: its near edge, far edge and size.
struct TSpan {
  std::optional<int> near;
  std::optional<int> far;
  std::optional<int> size;

  void Complete() {
    if (near && size && !far) {
      far = *near + *size;
    } else if (far && size && !near) {
      near = *far - *size;
    } else if (near && far && !size) {
      size = *far - *near;
    }
  }
  bool Known() const { return near.has_value() && far.has_value(); }
};

struct TPlace {
  TSpan x;
  TSpan y;
  bool Known() const { return x.Known() && y.Known(); }
  TRect Rect() const { return {*x.near, *y.near, *x.far, *y.far}; }
};

// An edge of a known rectangle.
int EdgeOf(const TRect& rect, TEdge edge) {
  switch (edge) {
    case lmLeft:
      return rect.left;
    case lmTop:
      return rect.top;
    case lmRight:
      return rect.right;
    case lmBottom:
      return rect.bottom;
    case lmWidth:
      return rect.Width();
    case lmHeight:
      return rect.Height();
    case lmCenter:
      break;
  }
  return (rect.left + rect.right) / 2;
}

bool Vertical(const TLayoutConstraint& constraint) {
  return constraint.MyEdge == lmTop || constraint.MyEdge == lmBottom || constraint.MyEdge == lmHeight;
}

}  // namespace

TLayoutWindow::TLayoutWindow(TWindow* parent, const std::string& title) : TWindow(parent, title) {}

void TLayoutWindow::SetChildLayoutMetrics(TWindow& child, const TLayoutConstraints& constraints) {
  for (auto& [window, known] : metrics_) {
    if (window == &child) {
      known = constraints;
      return;
    }
  }
  metrics_.emplace_back(&child, constraints);
}

bool TLayoutWindow::GetChildLayoutMetrics(const TWindow& child, TLayoutConstraints& constraints) const {
  for (const auto& [window, known] : metrics_) {
    if (window == &child) {
      constraints = known;
      return true;
    }
  }
  return false;
}

void TLayoutWindow::Layout() {
  std::vector<TWindow*> children;
  ForEach([&children](TWindow& child) { children.push_back(&child); });
  // Children that have left since their constraints were set are forgotten.
  std::erase_if(metrics_, [&children](const auto& entry) {
    return std::find(children.begin(), children.end(), entry.first) == children.end();
  });
  const TRect client = GetClientRect();
  auto currentPlace = [](TWindow& window) {
    if (!window.IsWindow()) {
      return TRect{window.Attr.X, window.Attr.Y, window.Attr.X + window.Attr.W, window.Attr.Y + window.Attr.H};
    }
    TRect rect = window.GetWindowRect();
    TPoint topLeft = rect.TopLeft();
    window.GetParent()->ScreenToClient(topLeft);
    return TRect{topLeft.x, topLeft.y, topLeft.x + rect.Width(), topLeft.y + rect.Height()};
  };
  std::map<const TWindow*, TRect> placed;
  for (TWindow* child : children) {
    if (!std::any_of(metrics_.begin(), metrics_.end(), [child](const auto& entry) { return entry.first == child; })) {
      placed[child] = currentPlace(*child);
    }
  }
  // A constraint's value once the window it refers to has its place; none before.
  auto valueOf = [&](const TLayoutConstraint& constraint, TWindow& child) -> std::optional<int> {
    switch (constraint.Relationship) {
      case lmAbsolute:
        return constraint.Value;
      case lmAsIs:
        return EdgeOf(currentPlace(child), constraint.MyEdge);
      default:
        break;
    }
    TRect other = client;
    if (constraint.RelWin != lmParent) {
      const auto found = placed.find(constraint.RelWin);
      if (found == placed.end()) {
        if (std::find(children.begin(), children.end(), constraint.RelWin) == children.end()) {
          QmException::Throw("A layout constraint refers to a window that is not a child of the layout window.",
                             "TLayoutWindow");
        }
        return std::nullopt;
      }
      other = found->second;
    }
    const int edge = EdgeOf(other, constraint.OtherEdge);
    switch (constraint.Relationship) {
      case lmAbove:
      case lmLeftOf:
        return edge - constraint.Value;
      default:
        return edge + constraint.Value;
    }
  };
  std::vector<std::pair<TWindow*, TLayoutConstraints>> pending = metrics_;
  while (!pending.empty()) {
    const size_t before = pending.size();
    std::erase_if(pending, [&](const auto& entry) {
      TWindow& child = *entry.first;
      TPlace place;
      std::optional<int> centreX;
      std::optional<int> centreY;
      for (const TLayoutConstraint* constraint :
           {&entry.second.X, &entry.second.Y, &entry.second.Width, &entry.second.Height}) {
        const std::optional<int> value = valueOf(*constraint, child);
        if (!value.has_value()) {
          return false;
        }
        TSpan& span = Vertical(*constraint) ? place.y : place.x;
        switch (constraint->MyEdge) {
          case lmLeft:
          case lmTop:
            span.near = value;
            break;
          case lmRight:
          case lmBottom:
            span.far = value;
            break;
          case lmWidth:
          case lmHeight:
            span.size = value;
            break;
          case lmCenter:
            (constraint == &entry.second.Y ? centreY : centreX) = value;
            break;
        }
      }
      for (auto [span, centre] : {std::pair{&place.x, centreX}, std::pair{&place.y, centreY}}) {
        if (centre && span->size && !span->near) {
          span->near = *centre - *span->size / 2;
        }
        span->Complete();
      }
      if (!place.Known()) {
        const TRect current = currentPlace(child);
        place.x.near = place.x.near.value_or(current.left);
        place.y.near = place.y.near.value_or(current.top);
        place.x.size = place.x.size.value_or(current.Width());
        place.y.size = place.y.size.value_or(current.Height());
        place.x.Complete();
        place.y.Complete();
      }
      placed[&child] = place.Rect();
      return true;
    });
    if (pending.size() == before) {
      QmException::Throw("The layout constraints of the window's children refer to each other in a cycle.",
                         "TLayoutWindow");
    }
  }
  for (const auto& [child, constraints] : metrics_) {
    const TRect& rect = placed[child];
    if (child->IsWindow()) {
      child->MoveWindow(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    } else {
      child->Attr.X = rect.left;
      child->Attr.Y = rect.top;
      child->Attr.W = std::max(0, rect.Width());
      child->Attr.H = std::max(0, rect.Height());
    }
  }
}

void TLayoutWindow::SetupWindow() {
  TWindow::SetupWindow();
  Layout();
}

void TLayoutWindow::EvSize(uint32_t sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  if (sizeType != SIZE_MINIMIZED) {
    Layout();
  }
}

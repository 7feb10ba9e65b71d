#include "platform/ui/qt/paint_context.h"

#include <vector>

namespace {

std::vector<TPaintContext>& Paints() {
  static std::vector<TPaintContext> paints;
  return paints;
}

}  // namespace

TPaintScope::TPaintScope(const TPaintContext& context) {
  Paints().push_back(context);
}

TPaintScope::~TPaintScope() {
  Paints().pop_back();
}

const TPaintContext* FindPaint(const QWidget* widget) {
  const std::vector<TPaintContext>& paints = Paints();
  for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
    if (it->widget == widget) {
      return &*it;
    }
  }
  return nullptr;
}

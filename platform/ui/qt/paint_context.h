// The paints under way: while a window's EvPaint runs, its widget, the region being painted and whether the
// background was to be erased, for TPaintDC.
#pragma once

#include <QRegion>

class QWidget;

struct TPaintContext {
  QWidget* widget = nullptr;
  QRegion region;
  bool erase = false;
};

// Makes the context current for its lifetime (paints may nest).
class TPaintScope {
 public:
  explicit TPaintScope(const TPaintContext& context);
  ~TPaintScope();
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
};

// The innermost paint of widget under way; null when it is not painting.
const TPaintContext* FindPaint(const QWidget* widget);

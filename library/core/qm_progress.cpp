#include "library/core/qm_progress.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Constant-initialised: it exists before any dynamic initialisation that could use it and needs no start-up step.
constinit QmNullProgress QmDefaultProgress;

namespace {

constexpr const char* kSubProgress = "QmSubProgress";

// Formats into a 1024-byte text cut to at most min(maxLength, 1023) characters, always zero-ended.
void FormatStatusText(char (&text)[1024], int32_t maxLength, const char* format, va_list arguments)
    QM_PRINTF_FORMAT(3, 0);

void FormatStatusText(char (&text)[1024], int32_t maxLength, const char* format, va_list arguments) {
  const size_t limit = static_cast<size_t>(std::clamp<int32_t>(maxLength, 0, sizeof text - 1));
  std::vsnprintf(text, limit + 1, format, arguments);
}

}  // namespace

void QmProgressInterface::SetRange(int32_t minimum, int32_t maximum) {
  if (GetMaximum() > minimum) {
    SetMinimum(minimum);
    SetMaximum(maximum);
  } else {
    SetMaximum(maximum);
    SetMinimum(minimum);
  }
}

void QmProgressInterface::SetSubrange(int32_t minimum, int32_t maximum) {
  if (GetSubrangeMaximum() > minimum) {
    SetSubrangeMinimum(minimum);
    SetSubrangeMaximum(maximum);
  } else {
    SetSubrangeMaximum(maximum);
    SetSubrangeMinimum(minimum);
  }
}

QmSubProgress::QmSubProgress(QmProgressInterface& parent, int32_t subrangeMinimum, int32_t subrangeMaximum) try {
  parent.SetSubrange(subrangeMinimum, subrangeMaximum);
  acquired_ = &parent.AcquireSubProgressInterface();
  parent_ = &parent;
}
QM_TRAIL("constructor(QmProgressInterface &, int, int)", kSubProgress)

QmSubProgress::~QmSubProgress() {
  try {
    parent_->ReleaseSubProgressInterface(*acquired_);
  } catch (...) {
    // Dropped: see the declaration.
  }
  acquired_ = nullptr;
}

void QmSetProgressMessage(QmProgressInterface& progress, int32_t maxLength, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  FormatStatusText(text, maxLength, format, arguments);
  va_end(arguments);
  progress.SetMessage(text);
}

void QmSetProgressDetail(QmProgressInterface& progress, int32_t maxLength, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  FormatStatusText(text, maxLength, format, arguments);
  va_end(arguments);
  progress.SetDetail(text);
}

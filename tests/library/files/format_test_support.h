// Small helpers shared by the format tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "library/core/qm_exception.h"

// The QmException that action raises; a test failure when it raises none.
inline QmException Raised(const std::function<void()>& action) {
  try {
    action();
  } catch (const QmException& e) {
    return e;
  }
  ADD_FAILURE() << "no QmException was raised";
  return QmException();
}

template <class T>
T RawAs(const void* raw) {
  T value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

// Helpers shared by every test program: what an action raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/core/qm_exception.h"

namespace qm_test {

// Runs the action and returns the exception of type E it raised; a test failure when it raised none.
template <class E = QmException, class Action>
E Raised(Action&& action) {
  try {
    action();
  } catch (const E& error) {
    return error;
  }
  ADD_FAILURE() << "no exception was raised";
  return E();
}

// The message of the QmException that action raises, or "(nothing raised)".
inline std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const QmException& e) {
    return e.GetErrorMessage();
  }
  return "(nothing raised)";
}

}  // namespace qm_test

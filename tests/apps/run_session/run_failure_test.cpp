// The sentence a failed run ends with: a run that could not get its memory says so, whichever way the failure came
// (a standard allocation failure or a vector too long for any memory, raised as it is or carried on as the message
// of the library's exception by a boundary of the library); every other failure keeps its own message.
#include "apps/run_session/run_failure.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"

namespace {

using run_session::kNoMemoryText;
using run_session::RunFailureText;

// A vector of more elements than any memory holds.
void HugeVector() {
  std::vector<double> values;
  values.reserve(values.max_size() + 1);
}

// A boundary of the library that carries a standard exception on as its own.
void Boundary(const std::function<void()>& work) try { work(); }
QM_TRAIL_STD("Run()", "Boundary")

TEST(RunFailureTest, EachFailureEndsTheRunWithOneSentence) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"allocation", [] { throw std::bad_alloc(); }, kNoMemoryText},
      {"array length", [] { throw std::bad_array_new_length(); }, kNoMemoryText},
      {"vector too long", HugeVector, kNoMemoryText},
      {"allocation through a boundary", [] { Boundary([] { throw std::bad_alloc(); }); }, kNoMemoryText},
      {"the library's memory failure", [] { throw QmMemoryException("Out of memory - the table outgrew 2 GB."); },
       "Out of memory - the table outgrew 2 GB."},
      {"the library's failure", [] { QmException::Throw("Invalid search", "QmSearch"); }, "Invalid search"},
      {"another standard failure through a boundary", [] { Boundary([] { throw std::runtime_error("no"); }); }, "no"},
      {"another standard failure", [] { throw std::out_of_range("vector index"); }, "vector index"},
  };
  for (const Case& c : cases) {
    std::exception_ptr failure;
    try {
      c.fail();
    } catch (...) {
      failure = std::current_exception();
    }
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(RunFailureText(failure), c.text) << c.name;
  }
}

}  // namespace

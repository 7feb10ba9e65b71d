#include "apps/run_session/run_failure.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "client/jobs/shown_text.h"
#include "library/core/qm_exception.h"

namespace run_session {

namespace {

// Whether a library exception carries the text of a standard allocation failure (a boundary of the library turns a
// standard exception into its own with the standard text as message).
bool IsAllocationText(const char* message) {
  return std::strcmp(message, std::bad_alloc().what()) == 0 ||
         std::strcmp(message, std::bad_array_new_length().what()) == 0;
}

}  // namespace

std::string RunFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const QmException& error) {
    // A computation server's status text among them.
    return IsAllocationText(error.GetErrorMessage()) ? kNoMemoryText : ShownText(error.GetErrorMessage());
  } catch (const std::bad_alloc&) {
    return kNoMemoryText;
  } catch (const std::length_error&) {
    return kNoMemoryText;
  } catch (const std::exception& error) {
    return ShownText(error.what());
  }
}

}  // namespace run_session

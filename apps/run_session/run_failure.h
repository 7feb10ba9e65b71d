// The one sentence a failed run of run-session ends with: the library's own message (as shown_text.h shows it: a
// computation server's status text may hold control characters), or, for a run that could not get the memory it
// asked for (a std::bad_alloc or std::length_error from a calculation, also when a boundary of the library has
// carried its text on as its own message), a sentence that says so rather than the standard library's bare name of
// the failure.
#pragma once

#include <exception>
#include <string>

namespace run_session {

inline constexpr const char* kNoMemoryText = "The run needs more memory than the machine gives it.";

// The text of the failure: an exception of the library, or a standard exception.
std::string RunFailureText(const std::exception_ptr& failure);

}  // namespace run_session

/*
 * Holds one reader function for text sessions, shared by the whole program; while it is empty,
 * reading answers false and leaves session untouched.
 */
#include "client/shell/session_text_form.h"

#include <utility>

namespace {

TSessionTextReader& InstalledReader() {
  static TSessionTextReader reader;
  return reader;
}

}  // namespace

TSessionTextReader SetSessionTextReader(TSessionTextReader reader) {
  return std::exchange(InstalledReader(), std::move(reader));
}

bool ReadSessionTextFile(const char* path, TSession& session) {
  return InstalledReader() ? InstalledReader()(path, session) : false;
}

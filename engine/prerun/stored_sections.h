// The sections of a session's variables and subsets as the session was given ("[Var3]", "[Subset2]"), for the copy
// that runs made from it: the copy gains, loses and reorders variables and subsets (the database's store drops the
// database's own selection statements and appends them again, the pages complete variables, a run adds its own), so
// that a section of the copy is not always that of the session as its file holds it. A refusal names what the file
// holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TSession;

class TStoredSections {
 public:
  // Takes the variables and subsets of the session as given; session is the copy that is made from then on, each
  // variable and subset it keeps the object it was.
  explicit TStoredSections(const TSession& session);

  // Fixes which of the copy's variables and subsets, by position, are which of the given ones, so that a later copy
  // of the copy (a calculation's own) is named alike once the copy is gone.
  void Freeze();

  // The section as the session as given names it: a section of a variable or subset of the copy that was given
  // becomes the given one's section; one the copy gained names no section of the file; any other section is itself.
  std::optional<std::string> Given(const std::string& section) const;

  // The message with every section of a variable or subset of the copy that it names as the session as given names
  // it (one the copy gained is named as it is).
  std::string InGivenTerms(const std::string& message) const;

 private:
  struct Kind {
    const char* prefix;
    // The given objects, in their positions.
    std::vector<const void*> given;
    // Once frozen, the given position of each of the copy's, or none.
    std::vector<std::optional<size_t>> copy;
  };

  std::vector<const void*> Current(const Kind& kind) const;
  std::optional<size_t> GivenPosition(const Kind& kind, size_t position) const;

  const TSession& session_;
  bool frozen_ = false;
  std::vector<Kind> kinds_;
};

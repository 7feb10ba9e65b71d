// TCarriedSessionItems: the session items one page of a session dialog owns, taken from the session when the page
// loads and written back when it stores, for a page that does not edit them yet. The dialog empties its session
// before the pages store, so without this they would be lost.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/session/session.h"

class TSessionVar;

class TCarriedSessionItems {
 public:
  struct TItems {
    std::vector<int32_t> parameters;
    std::vector<int32_t> specialStrings;
    std::vector<int32_t> subsetTypes;
    // The session variables the page owns.
    std::function<bool(const TSessionVar&)> variables;
    bool titleLines = false;
  };

  explicit TCarriedSessionItems(TItems items) : items_(std::move(items)) {}

  // Keeps the page's items of session.
  void Take(const TSession& session);
  // Writes the kept items into session; nothing before Take.
  void Put(TSession& session) const;

 private:
  TItems items_;
  TSession kept_;
  bool taken_ = false;
};

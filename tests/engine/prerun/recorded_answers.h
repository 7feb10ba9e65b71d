// The answers the tests of the checks and completions before a run give: every box kept by its kind, each question
// and warning answered as told.
#pragma once

#include <vector>

#include "engine/prerun/pre_run_checks.h"

class TRecordedAnswers : public TPreRunAnswers {
 public:
  explicit TRecordedAnswers(bool yes = true) : yes_(yes) {}

  void Refuse(const TPreRunBox& box) override { refused.push_back(box); }
  bool Ask(const TPreRunBox& box) override {
    asked.push_back(box);
    return yes_;
  }
  void Tell(const TPreRunBox& box) override { told.push_back(box); }

  std::vector<TPreRunBox> refused;
  std::vector<TPreRunBox> asked;
  std::vector<TPreRunBox> told;

 private:
  bool yes_;
};

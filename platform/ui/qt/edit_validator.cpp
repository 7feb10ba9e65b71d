#include "platform/ui/qt/edit_validator.h"

#include <QLineEdit>

#include <algorithm>
#include <string>

#include "platform/ui/qt/ui_runtime.h"

namespace {

// Whether now is before with one run of characters taken out.
bool IsDeletion(const QString& before, const QString& now) {
  if (now.size() >= before.size()) {
    return false;
  }
  qsizetype prefix = 0;
  while (prefix < now.size() && now[prefix] == before[prefix]) {
    ++prefix;
  }
  qsizetype suffix = 0;
  while (suffix < now.size() - prefix && now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix]) {
    ++suffix;
  }
  return prefix + suffix == now.size();
}

}  // namespace

TEditValidator::TEditValidator(QLineEdit* edit, std::shared_ptr<const TValidator> validator)
    : QValidator(edit), validator_(std::move(validator)), last_(edit->text()) {
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
}

QValidator::State TEditValidator::validate(QString& input, int& position) const {
  if (IsDeletion(last_, input)) {
    return validator_->IsValid(ui_runtime::FromQt(input)) ? Acceptable : Intermediate;
  }
  std::string text = ui_runtime::FromQt(input);
  if (!validator_->IsValidInput(text, false)) {
    return Invalid;
  }
  const QString changed = ui_runtime::ToQt(text);
  position =
      std::clamp(position + static_cast<int>(changed.size() - input.size()), 0, static_cast<int>(changed.size()));
  input = changed;
  return validator_->IsValid(text) ? Acceptable : Intermediate;
}

// A TValidator as a Qt validator of a line edit: each change the user makes is offered to IsValidInput (which may
// change the text); a change it refuses does not happen. A change that only deletes characters is never refused.
#pragma once

#include <QString>
#include <QValidator>

#include <memory>

#include "platform/ui/picture_validator.h"

class QLineEdit;

class TEditValidator : public QValidator {
 public:
  TEditValidator(QLineEdit* edit, std::shared_ptr<const TValidator> validator);

  State validate(QString& input, int& position) const override;

 private:
  std::shared_ptr<const TValidator> validator_;
  QString last_;  // the edit's text before the change
};

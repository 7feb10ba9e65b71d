#include "platform/ui/edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVariant>

#include "platform/ui/qt/edit_validator.h"

namespace {

// A multi-line edit keeps its limit here; the system's multi-line edits have one, Qt's have none.
constexpr const char* kLimitProperty = "orbalux.limit";

// Positions in the CR LF form of a multi-line text and in the widget's own form, which has only LF.
int PlainPosition(const std::string& crlfText, int position) {
  int pairs = 0;
  for (int i = 0; i + 1 < position && i + 1 < static_cast<int>(crlfText.size()); ++i) {
    if (crlfText[static_cast<size_t>(i)] == '\r' && crlfText[static_cast<size_t>(i) + 1] == '\n') {
      ++pairs;
    }
  }
  return position - pairs;
}

int CrLfPosition(const QString& plainText, int position) {
  return position + static_cast<int>(plainText.left(position).count(QLatin1Char('\n')));
}

}  // namespace

void TEdit::LimitText(int limit) {
  limit_ = limit;
  ApplyLimit();
}

void TEdit::ApplyLimit() {
  if (!limit_.has_value()) {
    return;
  }
  const int limit = *limit_;
  if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
    line->setMaxLength(limit > 0 ? limit : 32767);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    const bool hooked = text->property(kLimitProperty).isValid();
    text->setProperty(kLimitProperty, limit);
    auto cut = [text] {
      const int most = text->property(kLimitProperty).toInt();
      const QString plain = text->toPlainText();
      if (most > 0 && plain.size() > most) {
        text->setPlainText(plain.left(most));
        text->moveCursor(QTextCursor::End);
      }
    };
    if (!hooked) {
      QObject::connect(text, &QPlainTextEdit::textChanged, ConnectionContext(), cut);
    }
    cut();
  }
}

void TEdit::SetReadOnly(bool readOnly) {
  if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
    line->setReadOnly(readOnly);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    text->setReadOnly(readOnly);
  }
}

bool TEdit::IsReadOnly() const {
  if (const auto* line = qobject_cast<const QLineEdit*>(GetWidget())) {
    return line->isReadOnly();
  }
  const auto* text = qobject_cast<const QPlainTextEdit*>(GetWidget());
  return text != nullptr && text->isReadOnly();
}

void TEdit::SetPasswordChar(char ch) {
  auto* line = qobject_cast<QLineEdit*>(GetWidget());
  if (line == nullptr) {
    return;
  }
  line->setEchoMode(ch != 0 ? QLineEdit::Password : QLineEdit::Normal);
  line->setStyleSheet(ch != 0 ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                    .arg(static_cast<int>(static_cast<unsigned char>(ch)))
                              : QString());
}

void TEdit::SetSelection(int start, int end) {
  if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
    const int last = end < 0 ? static_cast<int>(line->text().size()) : end;
    line->setSelection(start, last - start);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(GetWidget())) {
    const std::string crlf = GetText();
    const int last = end < 0 ? static_cast<int>(crlf.size()) : end;
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(PlainPosition(crlf, start));
    cursor.setPosition(PlainPosition(crlf, last), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
  }
}

void TEdit::GetSelection(int& start, int& end) const {
  start = end = 0;
  if (const auto* line = qobject_cast<const QLineEdit*>(GetWidget())) {
    start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    end = line->hasSelectedText() ? line->selectionEnd() : start;
  } else if (const auto* text = qobject_cast<const QPlainTextEdit*>(GetWidget())) {
    const QTextCursor cursor = text->textCursor();
    const QString plain = text->toPlainText();
    start = CrLfPosition(plain, cursor.selectionStart());
    end = CrLfPosition(plain, cursor.selectionEnd());
  }
}

void TEdit::SetupWindow() {
  TStatic::SetupWindow();
  ApplyLimit();
  InstallValidator();
}

void TEdit::SetValidator(std::unique_ptr<TValidator> validator) {
  validator_ = std::move(validator);
  InstallValidator();
}

void TEdit::InstallValidator() {
  auto* line = qobject_cast<QLineEdit*>(GetWidget());
  if (line == nullptr) {
    return;
  }
  if (const QValidator* old = line->validator()) {
    line->setValidator(nullptr);
    const_cast<QValidator*>(old)->deleteLater();  // the edit's own child, which the edit hands out as const
  }
  if (validator_ != nullptr) {
    line->setValidator(new TEditValidator(line, validator_));  // owned by the edit
  }
}

bool TEdit::IsValid() const {
  return validator_ == nullptr || validator_->IsValid(GetText());
}

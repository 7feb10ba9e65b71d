/*
 * Lets the user edit one description and hands it back through GetDescription. Opening fills the
 * edit from description_. OK writes the flattened text back, while Cancel leaves the given one in
 * place.
 */
#include "client/dictionary/description_dialog.h"

#include "client/shell/help_topics.h"

TDescriptionDialog::TDescriptionDialog(TWindow* parent, const QmString& description, bool merged,
                                       const std::string& templateName)
    : TDialog(parent, templateName), text_(this, kTextId), description_(description), merged_(merged) {}

const TResponseTable& TDescriptionDialog::Table() {
  using D = TDescriptionDialog;
  static const TResponseTableFor<D> table(TDialog::Table(), {Command(kHelpId, &D::CmHelp)});
  return table;
}

bool TDescriptionDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  text_.LimitText(kTextLimit - 1);
  text_.SetText(description_.GetCString());
  return result;
}

void TDescriptionDialog::CmOk() {
  // The cut repeats the edit's limit of 511 characters, which leaves room for the terminating
  // zero.
  const std::string text = text_.GetText().substr(0, kTextLimit - 1);
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a "\r\n" pair becomes a blank and skips its second character, so "a\r\nb" gives "a b".
    const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    joined += pair ? ' ' : text[i];
    i += pair ? 1 : 0;
  }
  description_ = joined.c_str();
  TDialog::CmOk();
}

void TDescriptionDialog::CmHelp() {
  ShowHelpTopic(this, merged_ ? "Edit_Merged_Variable_Dialog" : "Edit_Variable_Dialog");
}

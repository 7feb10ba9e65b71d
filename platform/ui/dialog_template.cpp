#include "platform/ui/dialog_template.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <set>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

std::vector<TDialogTemplate>& Templates() {
  static std::vector<TDialogTemplate> templates;
  return templates;
}

std::optional<TSize>& BaseUnitsOverride() {
  static std::optional<TSize> units;
  return units;
}

// The average width of the 52 letters, rounded, and the font's height. Every dialog made asks, mostly for the same
// font, and measuring shapes the letters: the last font measured keeps its answer.
TSize MeasureBaseUnits(const QFont& font) {
  static QString measuredKey;
  static TSize measured;
  const QString key = font.key();
  if (key != measuredKey) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    measured = {(letters + 26) / 52, metrics.height()};
    measuredKey = key;
  }
  return measured;
}

}  // namespace

void RegisterDialogTemplate(const TDialogTemplate& dialog) {
  if (dialog.name.empty()) {
    QmException::Throw("A dialog template needs a name.", "TDialogTemplate");
  }
  std::set<int> ids;
  for (const TControlTemplate& control : dialog.controls) {
    if (control.id >= 0 && !ids.insert(control.id).second) {
      QmException::ThrowFormatted("Dialog template \"%s\" has more than one control with id %d.", "TDialogTemplate",
                                  dialog.name.c_str(), control.id);
    }
  }
  for (TDialogTemplate& known : Templates()) {
    if (EqualsNoCase(known.name, dialog.name)) {
      known = dialog;
      return;
    }
  }
  Templates().push_back(dialog);
}

const TDialogTemplate& FindDialogTemplate(const std::string& name) {
  for (const TDialogTemplate& known : Templates()) {
    if (EqualsNoCase(known.name, name)) {
      return known;
    }
  }
  QmException::ThrowFormatted("Dialog template \"%s\" is not registered.", "TDialogTemplate", name.c_str());
}

TSize GetDialogBaseUnits() {
  if (BaseUnitsOverride().has_value()) {
    return *BaseUnitsOverride();
  }
  return MeasureBaseUnits(QApplication::font());
}

void SetDialogBaseUnits(std::optional<TSize> units) {
  BaseUnitsOverride() = units;
}

TSize GetFontBaseUnits(const TDialogFont& font) {
  if (font == kDialogFont) {
    return GetDialogBaseUnits();
  }
  return MeasureBaseUnits(QFont(ui_runtime::ToQt(MapFontFace(font.face)), font.points));
}

TRect MapDialogRect(const TDialogRect& rect, const TSize& baseUnits) {
  const int left = MulDiv(rect.x, baseUnits.cx, 4);
  const int top = MulDiv(rect.y, baseUnits.cy, 8);
  return {left, top, left + MulDiv(rect.cx, baseUnits.cx, 4), top + MulDiv(rect.cy, baseUnits.cy, 8)};
}

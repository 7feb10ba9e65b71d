#include "platform/ui/qt/qt_modal_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMarginsF>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <array>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog_data.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/font_faces.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/menu_qt.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

// Runs a Qt dialog in a modal loop of ours; true when it was accepted.
bool RunQtDialog(QDialog& dialog, TWindow* owner) {
  dialog.setWindowModality(Qt::ApplicationModal);
  ui_runtime::SetTransientOwner(&dialog, owner);
  QObject::connect(&dialog, &QDialog::finished, &dialog,
                   [&dialog](int result) { ui_runtime::ExitLoop(&dialog, result); });
  dialog.show();
  const int result = ui_runtime::RunLoop(&dialog);
  dialog.hide();
  return result == QDialog::Accepted;
}

QMessageBox::StandardButtons ButtonsOf(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
      return QMessageBox::Retry | QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(uint32_t type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int AnswerOf(QMessageBox::StandardButton button) {
  static const std::array<std::pair<QMessageBox::StandardButton, int>, 7> kAnswers{{
      {QMessageBox::Ok, IDOK},
      {QMessageBox::Cancel, IDCANCEL},
      {QMessageBox::Abort, IDABORT},
      {QMessageBox::Retry, IDRETRY},
      {QMessageBox::Ignore, IDIGNORE},
      {QMessageBox::Yes, IDYES},
      {QMessageBox::No, IDNO},
  }};
  for (const auto& [qt, answer] : kAnswers) {
    if (qt == button) {
      return answer;
    }
  }
  return IDCANCEL;
}

// "Description (patterns)" for each pair; the dialog shows only the description.
QStringList NameFilters(const TOpenSaveData& data) {
  QStringList filters;
  for (const auto& [description, patterns] : data.GetFilterPairs()) {
    filters << ui_runtime::ToQt(description + " (" + patterns + ")").replace(QLatin1Char(';'), QLatin1Char(' '));
  }
  return filters;
}

bool RunFileDialog(TWindow* owner, TOpenSaveData& data, bool save) {
  QFileDialog dialog(nullptr, ui_runtime::ToQt(data.Title), ui_runtime::ToQt(data.InitialDir));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save                                  ? QFileDialog::AnyFile
                     : (data.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                     : (data.Flags & OFN_FILEMUSTEXIST)    ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (data.Flags & OFN_OVERWRITEPROMPT) == 0);
  dialog.setDefaultSuffix(ui_runtime::ToQt(data.DefExt));
  const QStringList filters = NameFilters(data);
  dialog.setNameFilters(filters);
  if (data.FilterIndex >= 1 && data.FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters.at(data.FilterIndex - 1));
  }
  if (!data.FileName.empty()) {
    dialog.selectFile(ui_runtime::ToQt(data.FileName));
  }
  data.Error = 0;
  if (!RunQtDialog(dialog, owner)) {
    return false;
  }
  data.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  std::vector<std::string> paths;
  for (const QString& file : dialog.selectedFiles()) {
    paths.push_back(ui_runtime::FromQt(file));
  }
  return data.SetSelection(paths);
}

// The font dialog's choices: a face of the program's, a size in points, bold and italic, with a sample.
class TFontChooser : public QDialog {
 public:
  explicit TFontChooser(const TChooseFontData& data) {
    setWindowTitle(QStringLiteral("Font"));
    const LOGFONTA& start = data.LogFont;
    const bool initial = (data.Flags & CF_INITTOLOGFONTSTRUCT) != 0;
    const std::string currentFace = initial ? LogFontFace(start) : std::string();
    for (const char* face : {"Arial", "Courier New", "Times New Roman"}) {
      faces_.addItem(QString::fromLatin1(face));
    }
    if (!currentFace.empty() && faces_.findText(ui_runtime::ToQt(currentFace)) < 0) {
      faces_.insertItem(0, ui_runtime::ToQt(currentFace));
    }
    faces_.setCurrentIndex(std::max<int>(0, faces_.findText(ui_runtime::ToQt(currentFace))));
    const bool limited = (data.Flags & CF_LIMITSIZE) != 0 && data.SizeMin > 0 && data.SizeMax >= data.SizeMin;
    const int low = limited ? data.SizeMin : 4;
    const int high = limited ? data.SizeMax : 72;
    for (int size = low; size <= high; ++size) {
      sizes_.addItem(QString::number(size), size);
    }
    const int dpi = ScreenLogicalDpi(true);
    const int points = initial && start.lfHeight != 0 ? MulDiv(std::abs(start.lfHeight), 72, dpi) : 8;
    sizes_.setCurrentIndex(std::max<int>(0, sizes_.findData(std::clamp(points, low, high))));
    bold_.setText(QStringLiteral("&Bold"));
    bold_.setChecked(initial && start.lfWeight >= FW_BOLD);
    italic_.setText(QStringLiteral("&Italic"));
    italic_.setChecked(initial && start.lfItalic != 0);
    sample_.setText(QStringLiteral("AaBbYyZz 0123"));
    sample_.setMinimumHeight(48);

    auto* layout = new QFormLayout(this);  // owned by the dialog
    layout->addRow(QStringLiteral("&Font:"), &faces_);
    layout->addRow(QStringLiteral("&Size:"), &sizes_);
    layout->addRow(&bold_);
    layout->addRow(&italic_);
    layout->addRow(QStringLiteral("Sample:"), &sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);  // owned by it
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QCheckBox* box : {&bold_, &italic_}) {
      connect(box, &QCheckBox::toggled, this, [this] { ShowSample(); });
    }
    for (QComboBox* box : {&faces_, &sizes_}) {
      connect(box, &QComboBox::currentIndexChanged, this, [this] { ShowSample(); });
    }
    ShowSample();
  }

  // The chosen font into data, keeping the record's other fields.
  void Store(TChooseFontData& data) const {
    const int points = sizes_.currentData().toInt();
    SetLogFontFace(data.LogFont, ui_runtime::FromQt(faces_.currentText()));
    data.LogFont.lfHeight = -MulDiv(points, ScreenLogicalDpi(true), 72);
    data.LogFont.lfWidth = 0;
    data.LogFont.lfWeight = bold_.isChecked() ? FW_BOLD : FW_NORMAL;
    data.LogFont.lfItalic = italic_.isChecked() ? 1 : 0;
    if ((data.Flags & CF_ANSIONLY) != 0) {
      data.LogFont.lfCharSet = ANSI_CHARSET;
    }
    data.PointSize = points * 10;
  }

 private:
  void ShowSample() {
    TChooseFontData chosen;
    Store(chosen);
    sample_.setFont(TGdiQt::Font(TFont(chosen.LogFont)));
  }

  QComboBox faces_;
  QComboBox sizes_;
  QCheckBox bold_;
  QCheckBox italic_;
  QLabel sample_;
};

}  // namespace

int TQtModalHost::ExecuteDialog(TDialog& dialog) {
  dialog.CreateModal();
  if (dialog.IsWindow()) {
    struct TCloser {
      TDialog& dialog;
      ~TCloser() {
        if (dialog.IsWindow()) {
          dialog.Destroy(IDCANCEL);
        }
      }
    } closer{dialog};
    ui_runtime::RunModal(dialog);
  }
  return dialog.GetModalResult();
}

int TQtModalHost::MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) {
  QMessageBox box(IconOf(type), ui_runtime::ToQt(caption), ui_runtime::ToQt(text), ButtonsOf(type));
  box.setTextFormat(Qt::PlainText);
  const QList<QAbstractButton*> buttons = box.buttons();
  const int defaultButton = (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : ((type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0);
  if (defaultButton < buttons.size()) {
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(defaultButton)));
  }
  RunQtDialog(box, owner);
  return box.clickedButton() != nullptr ? AnswerOf(box.standardButton(box.clickedButton())) : IDCANCEL;
}

bool TQtModalHost::OpenFileDialog(TWindow* owner, TOpenSaveData& data) {
  return RunFileDialog(owner, data, false);
}

bool TQtModalHost::SaveFileDialog(TWindow* owner, TOpenSaveData& data) {
  return RunFileDialog(owner, data, true);
}

bool TQtModalHost::BrowseForFolder(TWindow* owner, const std::string& title, std::string& path) {
  QFileDialog dialog(nullptr, ui_runtime::ToQt(title), ui_runtime::ToQt(path));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!RunQtDialog(dialog, owner) || dialog.selectedFiles().isEmpty()) {
    return false;
  }
  path = ui_runtime::FromQt(dialog.selectedFiles().first());
  return true;
}

bool TQtModalHost::PageSetupDialog(TWindow* owner, TPageSetupData& data) {
  QPrinter printer;
  if (data.PrinterName == kPdfDevice) {
    printer.setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer.setPrinterName(ui_runtime::ToQt(data.PrinterName));
  }
  const double kThousandths = 1000.0;
  printer.setPageOrientation(data.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(data.Margins.left / kThousandths, data.Margins.top / kThousandths,
                                   data.Margins.right / kThousandths, data.Margins.bottom / kThousandths),
                         QPageLayout::Inch);
  QPageSetupDialog dialog(&printer);
  if (!RunQtDialog(dialog, owner)) {
    return false;
  }
  const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Inch);
  data.Margins = {
      static_cast<int>(margins.left() * kThousandths + 0.5), static_cast<int>(margins.top() * kThousandths + 0.5),
      static_cast<int>(margins.right() * kThousandths + 0.5), static_cast<int>(margins.bottom() * kThousandths + 0.5)};
  data.Orientation =
      printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  return true;
}

bool TQtModalHost::ChooseFontDialog(TWindow* owner, TChooseFontData& data) {
  TFontChooser chooser(data);
  if (!RunQtDialog(chooser, owner)) {
    return false;
  }
  chooser.Store(data);
  return true;
}

bool TQtModalHost::PrintDialog(TWindow* owner, TPrintDialogData& data) {
  QPrinter printer;
  if (!data.OutputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ui_runtime::ToQt(data.OutputFile));
  }
  printer.setCopyCount(data.Copies);
  printer.setFromTo(data.FromPage, data.ToPage);
  printer.setPrintRange((data.Flags & PD_SELECTION) != 0  ? QPrinter::Selection
                        : (data.Flags & PD_PAGENUMS) != 0 ? QPrinter::PageRange
                                                          : QPrinter::AllPages);
  QPrintDialog dialog(&printer);
  dialog.setMinMax(data.MinPage, data.MaxPage);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, (data.Flags & PD_NOSELECTION) == 0);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, (data.Flags & PD_NOPAGENUMS) == 0);
  if (!RunQtDialog(dialog, owner)) {
    return false;
  }
  data.Flags &= ~(PD_SELECTION | PD_PAGENUMS);
  if (printer.printRange() == QPrinter::Selection) {
    data.Flags |= PD_SELECTION;
  } else if (printer.printRange() == QPrinter::PageRange) {
    data.Flags |= PD_PAGENUMS;
    data.FromPage = printer.fromPage();
    data.ToPage = printer.toPage();
  }
  data.Copies = printer.copyCount();
  data.OutputFile = printer.outputFormat() == QPrinter::PdfFormat ? ui_runtime::FromQt(printer.outputFileName()) : "";
  return true;
}

uint32_t TQtModalHost::TrackPopupMenu(TWindow*, TPopupMenu& menu, const TPoint& point, uint32_t) {
  auto* qmenu = static_cast<QMenu*>(menu.GetWidget());
  const QAction* chosen = qmenu->exec(QPoint(point.x, point.y));
  return chosen != nullptr ? CommandIdOf(chosen) : 0;
}

/*
 * Builds Qt widgets for the controls of a dialog template and makes them behave and report as the
 * system's controls do. MakeControlWidget creates the widget and stores its template style on it;
 * placing, measuring, colouring and wiring later read the kind back through StyleOf or from the
 * widget's class, so WireControl needs a widget made here. WireControl turns Qt signals into
 * notification codes for the parent window, guarded by a context object whose end silences them.
 * TSilentChange marks a widget while the program changes it, so that a list's selection change is
 * not reported as the user's.
 */
#include "platform/ui/qt/control_widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>

#include "library/core/qm_exception.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/combo_list_model.h"
#include "platform/ui/qt/key_codes.h"
#include "platform/ui/qt/resources_qt.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/up_down_widget.h"
#include "platform/ui/qt/view_wiring.h"

namespace {

// Both are dynamic properties on the widget itself, so the state is found from the widget pointer
// alone and goes away with the widget.
constexpr const char* kSilentProperty = "orbalux.silent";
constexpr const char* kStyleProperty = "orbalux.style";

// The plain text edit breaks lines at a single line feed: "a\r\nb" goes in as "a\nb".
// GetWidgetText puts the pairs back on the way out.
QString WithoutCarriageReturns(const std::string& text) {
  return ui_runtime::ToQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A group box as the system draws one: an etched frame broken by its title, its inside left as it is, so that the
// controls in it show on the same background as the rest of their dialog.
class TGroupBoxWidget : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    QPainter painter(this);
    if (!title().isEmpty()) {
      // The label's rectangle, widened by 2 pixels on each side, is cut out of the clip so that
      // the frame lines stop short of the title. Without a title the frame stays closed.
      painter.setClipRegion(QRegion(rect()) - QRegion(label.adjusted(-2, 0, 2, 0)));
    }
    painter.setPen(palette().color(QPalette::Mid));
    // Two rectangles one pixel apart, dark then light, give the etched look. drawRect with this
    // pen covers one pixel more than the width: for a frame 100 wide from 0, the first spans 0 to
    // 98 and the second 1 to 99, so both stay inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    // The clip leaves out the title's place, so it must go before the title is drawn.
    painter.setClipping(false);
    style()->drawItemText(&painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
  }
};

QWidget* MakeStatic(uint32_t style, const std::string& text, QWidget* parent) {
  auto* label = new QLabel(parent);  // owned by its dialog
  // Without this QLabel would guess the format, and a text that looks like markup would be shown
  // as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(ui_runtime::ToQt(text));
  label->setWordWrap(true);
  // Centring wins when both alignment bits are set.
  const Qt::Alignment horizontal =
      (style & kCenter) ? Qt::AlignHCenter : ((style & kRight) ? Qt::AlignRight : Qt::AlignLeft);
  label->setAlignment(horizontal | Qt::AlignTop);
  return label;
}

QWidget* MakeEdit(uint32_t style, const std::string& text, QWidget* parent) {
  if (style & kMultiLine) {
    auto* edit = new QPlainTextEdit(parent);  // owned by its dialog
    edit->setPlainText(WithoutCarriageReturns(text));
    edit->setReadOnly((style & kReadOnly) != 0);
    // Either horizontal scrolling bit turns wrapping off, but only kHScroll brings a scroll bar;
    // with kAutoHScroll alone, long lines scroll with the cursor.
    edit->setLineWrapMode((style & (kAutoHScroll | kHScroll)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy((style & kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy((style & kHScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setFrameShape((style & kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
    return edit;
  }
  auto* edit = new QLineEdit(parent);  // owned by its dialog
  edit->setText(ui_runtime::ToQt(text));
  edit->setReadOnly((style & kReadOnly) != 0);
  edit->setFrame((style & kBorder) != 0);
  if (style & kPassword) {
    edit->setEchoMode(QLineEdit::Password);
    // Fixes the masking character, which the widget style would otherwise choose.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  }
  return edit;
}

QWidget* MakeListBox(uint32_t style, QWidget* parent) {
  auto* list = new QListWidget(parent);  // owned by its dialog
  // Extended selection is tested first and wins if both bits are set; with neither, one item at a
  // time can be selected.
  list->setSelectionMode((style & kExtendedSel)   ? QAbstractItemView::ExtendedSelection
                         : (style & kMultipleSel) ? QAbstractItemView::MultiSelection
                                                  : QAbstractItemView::SingleSelection);
  list->setFrameShape((style & kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy((style & kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  return list;
}

// The selection keeps its colours while the view does not have the focus.
void ShowSelectionAlways(QWidget* view) {
  QPalette palette = view->palette();
  // Item views paint from the Inactive colours while they lack the focus, so copying the Active
  // ones there makes both states look alike.
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  view->setPalette(palette);
}

QWidget* MakeListView(uint32_t style, QWidget* parent) {
  auto* view = new QTreeWidget(parent);  // owned by its dialog
  // A QTreeWidget starts with one column; a list view starts with none until columns are added.
  view->setColumnCount(0);
  // Without branch marks and expanding, the tree widget looks and acts like a flat table of rows.
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  // Lets Qt measure one row and use its height for the others, which keeps long lists quick but
  // requires rows of equal height.
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode((style & kExtendedSel) != 0 ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
  view->setEditTriggers((style & kEditLabels) != 0
                            ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            : QAbstractItemView::NoEditTriggers);
  view->header()->setSectionsClickable(true);
  view->header()->setStretchLastSection(false);
  view->setHeaderHidden((style & kNoColumnHeader) != 0);
  if ((style & kShowSelAlways) != 0) {
    ShowSelectionAlways(view);
  }
  return view;
}

QWidget* MakeTreeView(uint32_t style, QWidget* parent) {
  auto* view = new QTreeWidget(parent);  // owned by its dialog
  view->setColumnCount(1);
  view->setHeaderHidden(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if ((style & kShowSelAlways) != 0) {
    ShowSelectionAlways(view);
  }
  return view;
}

// Makes the widget for the kind bits of the style and leaves the common settings to
// MakeControlWidget. An unknown kind throws, so a caller does not have to check for null.
QWidget* MakeKind(uint32_t style, const std::string& text, QWidget* parent) {
  const QString qtext = ui_runtime::ToQt(text);
  switch (style & kKindMask) {
    case kStatic:
      return MakeStatic(style, text, parent);
    case kEdit:
      return MakeEdit(style, text, parent);
    case kPushButton:
    case kDefPushButton: {
      auto* button = new QPushButton(qtext, parent);  // owned by its dialog
      button->setDefault((style & kKindMask) == kDefPushButton);
      return button;
    }
    case kCheckBox:
      return new QCheckBox(qtext, parent);  // owned by its dialog
    case kRadioButton: {
      auto* radio = new QRadioButton(qtext, parent);  // owned by its dialog; grouped by the dialog
      // By default Qt makes the radio buttons of one parent exclude each other, which would merge
      // separate groups of one dialog into one.
      radio->setAutoExclusive(false);
      return radio;
    }
    case kGroupBox:
      return new TGroupBoxWidget(qtext, parent);  // owned by its dialog
    case kComboBox: {
      auto* combo = new QComboBox(parent);          // owned by its dialog
      // Replaces the combo box's default model, which keeps an object per item, by the one that
      // holds the texts in a single list.
      combo->setModel(new TComboListModel(combo));  // owned by its combo box
      combo->setEditable((style & kDropDown) != 0);
      // Otherwise pressing Enter in the edit field would add the typed text to the list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      return combo;
    }
    case kListBox:
    // A check list starts as a plain list box; WireControl adds what sets it apart.
    case kCheckList:
      return MakeListBox(style, parent);
    case kListView:
      return MakeListView(style, parent);
    case kTreeView:
      return MakeTreeView(style, parent);
    case kUpDown:
      return new TUpDownWidget(parent);  // owned by its dialog
    case kIcon: {
      auto* icon = new QLabel(parent);  // owned by its dialog
      // For an icon the control's text is not shown but names the image resource to load.
      icon->setPixmap(LoadImageResource(TResId(text)));
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return icon;
    }
    case kGauge: {
      auto* gauge = new QProgressBar(parent);  // owned by its dialog
      gauge->setRange(0, 100);
      gauge->setValue(0);
      gauge->setTextVisible(false);
      return gauge;
    }
    default:
      QmException::ThrowFormatted("Unknown control kind %u.", "TDialogTemplate", style & kKindMask);
  }
}

// A widget without the property gives an invalid variant, which reads as false.
bool IsSilent(const QObject* widget) {
  return widget->property(kSilentProperty).toBool();
}

// Offers each key pressed in a list to a callback before the list sees it. An answer of -1 leaves
// the key to the list, a valid row selects that row, and any other answer swallows the key without
// moving the selection. Once the context object is gone, keys go straight to the list.
class TKeyToItemFilter : public QObject {
 public:
  TKeyToItemFilter(QListWidget* list, QObject* context, std::function<int(uint32_t, int)> keyToItem)
      : QObject(list), list_(list), context_(context), keyToItem_(std::move(keyToItem)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress || context_ == nullptr) {
      return false;
    }
    bool consumed = false;
    ui_runtime::Guarded([&] {
      const int answer = keyToItem_(VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key()), list_->currentRow());
      if (answer >= 0 && answer < list_->count()) {
        list_->setCurrentRow(answer, QItemSelectionModel::ClearAndSelect);
      }
      // Set last, so the key counts as consumed only if the callback and the selection ran to
      // their end.
      consumed = answer != -1;
    });
    return consumed;
  }

 private:
  QListWidget* list_;
  QPointer<QObject> context_;
  std::function<int(uint32_t, int)> keyToItem_;
};

// Asks the parent for a control's colours again whenever the control is enabled or disabled, as the system asks
// at every paint (a parent may colour disabled controls differently).
class TColourRefresh : public QObject {
 public:
  TColourRefresh(QWidget* widget, QObject* context, std::function<TCtlColor()> ask)
      : QObject(widget), widget_(widget), context_(context), ask_(std::move(ask)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::EnabledChange && context_ != nullptr) {
      ui_runtime::Guarded([this] { ApplyControlColor(widget_, ask_()); });
    }
    // The filter only watches: the widget must still get the event to repaint itself.
    return false;
  }

 private:
  QWidget* widget_;
  QPointer<QObject> context_;
  std::function<TCtlColor()> ask_;
};

}  // namespace

QWidget* MakeControlWidget(uint32_t style, const std::string& text, QWidget* parent) {
  QWidget* widget = MakeKind(style, text, parent);
  // WireControl, PlaceControlWidget's callers and the measuring code depend on this property;
  // without it StyleOf gives 0.
  widget->setProperty(kStyleProperty, style);
  widget->setEnabled((style & kDisabled) == 0);
  if (style & kHidden) {
    // An explicit hide keeps the control hidden when its dialog is shown, which would otherwise
    // show its children too.
    widget->hide();
  }
  return widget;
}

void PlaceControlWidget(QWidget* widget, uint32_t style, const TRect& rect) {
  const uint32_t kind = style & kKindMask;
  if (kind == kComboBox) {
    // The rectangle's height is ignored: the closed box gets the height its style asks for.
    widget->setGeometry(rect.left, rect.top, rect.Width(), widget->sizeHint().height());
  } else if (kind == kStatic && (rect.Width() == 0 || rect.Height() == 0)) {
    // A static with no width or no height takes the size of its text. Wrapping goes off first, as
    // a wrapping label would suggest a narrower size of several lines.
    static_cast<QLabel*>(widget)->setWordWrap(false);
    widget->move(rect.left, rect.top);
    widget->adjustSize();
  } else {
    widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  }
  if (kind == kGroupBox) {
    // Puts the frame beneath its siblings, so that it neither covers the controls inside it nor
    // takes their mouse clicks.
    widget->lower();
  }
}

namespace {

// The width a template control needs to show its text on one line; 0 for a control that is not widened (not a
// label, check box or radio button; a centred or right-aligned label; a label of more than one line).
int NeededTextWidth(const QWidget* widget) {
  const uint32_t style = StyleOf(widget);
  switch (style & kKindMask) {
    case kStatic:
      // A label at least two font heights high is taken as multi-line: with a font height of 16,
      // one 32 high is left as it is and one 31 high may be widened.
      if ((style & (kCenter | kRight)) != 0 || widget->height() >= 2 * widget->fontMetrics().height()) {
        return 0;
      }
      return IdealTextSize(widget).width();
    case kCheckBox:
    case kRadioButton:
      return IdealTextSize(widget).width();
    default:
      return 0;
  }
}

// bottom is the first row past the control, while QRect's own bottom() is the last row inside,
// hence the + 1. Controls that merely touch do not overlap: rows 10 to 20 against one starting at
// 20 gives false.
bool Overlaps(int top, int bottom, const QRect& other) {
  return other.top() < bottom && top < other.bottom() + 1;
}

}  // namespace

// Measures the text in the widget's current font, so a font has to be set before asking. An empty
// label and the kinds not handled here give an invalid QSize of width -1, which WidenTextControls
// treats as nothing to do.
QSize IdealTextSize(const QWidget* widget) {
  const QFontMetrics metrics(widget->font());
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->text().isEmpty()) {
      return {};
    }
    const QString text = (StyleOf(label) & kNoPrefix) == 0 ? TextWithoutMnemonics(label->text()) : label->text();
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // A framed label (a sunken static) loses its frame on each side and indents its text by half an "x" from the
    // edges it is aligned to, unless it has an indent of its own.
    const int frame = 2 * label->frameWidth() + 2 * label->margin();
    const int indent = label->indent() >= 0
                           ? label->indent()
                           : (label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0);
    // For two lines, the widest 80, with frame width 1, no margin, an "x" of 7 and a font height
    // of 16: frame is 2 and indent 3, so the result is 80 + 2 + 3 + 1 = 86 wide and 32 + 2 + 3 =
    // 37 high.
    return {widest + frame + indent + 1, static_cast<int>(lines.size()) * metrics.height() + frame + indent};
  }
  if (qobject_cast<const QCheckBox*>(widget) != nullptr || qobject_cast<const QRadioButton*>(widget) != nullptr) {
    return widget->sizeHint();
  }
  const QStyle* style = widget->style();
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    const int margins = 2 * (style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                             style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
    return {metrics.horizontalAdvance(TextWithoutMnemonics(button->text())) + margins, button->sizeHint().height()};
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    int widest = 0;
    // The box is sized for its longest item rather than the current one, so the cost grows with
    // the number of items.
    for (int item = 0; item < combo->count(); ++item) {
      widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(item)));
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QSize text(widest, metrics.height());
    // The style adds the frame and the arrow around the text, and these can differ for an editable
    // box.
    return style->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo);
  }
  return {};
}

QString TextWithoutMnemonics(QString text) {
  const QChar kept(0x01);
  // A doubled ampersand stands for a real one, so it is set aside as a control character while the
  // single ones are removed: "&Save && Exit" becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QString(kept)).remove(QLatin1Char('&'));
  return text.replace(kept, QLatin1Char('&'));
}

// Grows controls to the right until their text fits or something is in the way; it does not move
// or shrink them. Controls are taken in order, and a later one sees the new size of those before
// it.
void WidenTextControls(const std::vector<QWidget*>& controls, int width) {
  constexpr int kGap = 2;
  for (QWidget* control : controls) {
    const int needed = NeededTextWidth(control);
    const QRect place = control->geometry();
    if (needed <= place.width()) {
      continue;
    }
    // Say a control at 10, 50 wide, needs 90 in a width of 200, with a neighbour at 80 in the same
    // rows. The limit falls from 198 to 78, so the control becomes min(90, 68) = 68 wide.
    int right = width - kGap;
    for (const QWidget* other : controls) {
      const QRect there = other->geometry();
      if (other == control) {
        continue;
      }
      // A group box is no obstacle by itself; it only holds back the controls lying wholly inside
      // it, at its right edge.
      if ((StyleOf(other) & kKindMask) == kGroupBox) {
        if (there.contains(place)) {
          right = std::min(right, there.right() + 1 - kGap);
        }
      } else if (there.left() > place.right() && Overlaps(place.top(), place.top() + place.height(), there)) {
        right = std::min(right, there.left() - kGap);
      }
    }
    const int widened = std::min(needed, right - place.left());
    if (widened > place.width()) {
      control->resize(widened, place.height());
    }
  }
}

// Connects a control to its parent window. The widget must come from MakeControlWidget, since its
// stored style selects the wiring. The parent is held by reference, so the context object must not
// outlive it; the context's end drops the connections and makes notify answer 0.
void WireControl(QWidget* widget, int id, TWindow& parent, QObject* context) {
  QPointer<QObject> alive(context);
  const TNotifySender notify = [widget, id, &parent, alive](uint32_t code, TNotify* record) {
    TResult answer = 0;
    if (alive == nullptr) {
      return answer;
    }
    // The sender's fields are filled in here, so the code that builds a record only supplies the
    // part specific to its notification.
    if (record != nullptr) {
      record->hwndFrom = ui_runtime::HandleOfWidget(widget);
      record->idFrom = static_cast<uint32_t>(id);
      record->code = code;
    }
    ui_runtime::Guarded([&] { answer = parent.NotifyFromControl(id, code, TWindow::OwnWindowOf(widget), record); });
    return answer;
  };
  auto send = [notify](uint32_t code) { notify(code, nullptr); };
  // Installed before the early returns below, so that views and up-down controls get their colours
  // refreshed too.
  widget->installEventFilter(new TColourRefresh(widget, context, [widget, id, &parent] {
    return parent.AskControlColor(id, ControlColorType(widget));
  }));  // owned by the widget
  const uint32_t kind = StyleOf(widget) & kKindMask;
  if (kind == kListView || kind == kTreeView) {
    auto* view = static_cast<QTreeWidget*>(widget);
    kind == kListView ? WireListView(view, notify, context) : WireTreeView(view, notify, context);
    return;
  }
  if (kind == kUpDown) {
    WireUpDown(static_cast<TUpDownWidget*>(widget), notify);
    return;
  }
  if (kind == kCheckList) {
    // No return here: a check list also needs the selection and double-click signals of a list
    // box.
    WireCheckList(static_cast<QListWidget*>(widget), notify, context);
  }
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // textChanged also fires when the program sets the text, so EN_CHANGE is sent for that as
    // well.
    QObject::connect(line, &QLineEdit::textChanged, context, [send] { send(EN_CHANGE); });
    WireEditFocus(line, notify);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    QObject::connect(text, &QPlainTextEdit::textChanged, context, [send] { send(EN_CHANGE); });
    WireEditFocus(text, notify);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QObject::connect(button, &QAbstractButton::clicked, context, [send] { send(BN_CLICKED); });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // activated fires only when the user picks an item, even the current one again, and not when
    // the program sets the index.
    QObject::connect(combo, &QComboBox::activated, context, [send] { send(CBN_SELCHANGE); });
    if (combo->lineEdit() != nullptr) {
      QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, context, [send] { send(CBN_EDITCHANGE); });
    }
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    // Qt emits this for changes made by the program too; the silent mark tells them from the
    // user's.
    QObject::connect(list, &QListWidget::itemSelectionChanged, context, [send, list] {
      if (!IsSilent(list)) {
        send(LBN_SELCHANGE);
      }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, context, [send] { send(LBN_DBLCLK); });
    if (StyleOf(widget) & kWantKeyboardInput) {
      list->installEventFilter(new TKeyToItemFilter(list, context, [id, &parent](uint32_t key, int caret) {
        return parent.AskVKeyToItem(key, id, caret);
      }));  // owned by the list
    }
  }
}

bool IsSilentChange(const QWidget* widget) {
  return IsSilent(widget);
}

uint32_t StyleOf(const QWidget* widget) {
  return widget->property(kStyleProperty).toUInt();
}

std::string GetWidgetText(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
    return ui_runtime::FromQt(line->text());
  }
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
    // Undoes WithoutCarriageReturns: each line feed of the edit goes out as a carriage return and
    // line feed.
    return ui_runtime::FromQt(text->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    return ui_runtime::FromQt(label->text());
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    return ui_runtime::FromQt(button->text());
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
    return ui_runtime::FromQt(group->title());
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    return ui_runtime::FromQt(combo->currentText());
  }
  return ui_runtime::FromQt(widget->windowTitle());
}

void SetWidgetText(QWidget* widget, const std::string& text) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(ui_runtime::ToQt(text));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(WithoutCarriageReturns(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(ui_runtime::ToQt(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(ui_runtime::ToQt(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(ui_runtime::ToQt(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable()) {
    combo->setEditText(ui_runtime::ToQt(text));
  } else {
    widget->setWindowTitle(ui_runtime::ToQt(text));
  }
}

uint32_t ControlColorType(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
      qobject_cast<const QComboBox*>(widget) != nullptr) {
    return CTLCOLOR_EDIT;
  }
  if (qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
    return CTLCOLOR_LISTBOX;  // list boxes, and the list and tree views, which a parent colours as lists
  }
  // Labels and group boxes are among those that fall through to the static colour.
  return qobject_cast<const QAbstractButton*>(widget) != nullptr ? CTLCOLOR_BTN : CTLCOLOR_STATIC;
}

void ApplyControlColor(QWidget* widget, const TCtlColor& color) {
  // An answer that sets nothing leaves the palette as it is, including colours applied earlier.
  if (!color.TextColor.has_value() && !color.BkColor.has_value() && !color.Transparent) {
    return;
  }
  QPalette palette = widget->palette();
  if (color.TextColor.has_value()) {
    const QColor text(color.TextColor->red, color.TextColor->green, color.TextColor->blue);
    // Labels draw with WindowText, edits and lists with Text, buttons with ButtonText; setting the
    // three covers each kind. The background below needs both Window and Base for the same reason.
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
  }
  if (color.BkColor.has_value() && !color.Transparent) {
    const QColor background(color.BkColor->red, color.BkColor->green, color.BkColor->blue);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
  }
  // A group box leaves its inside as it is, whatever its colour: filled, it would hide the groups inside it, which
  // lie below it.
  widget->setAutoFillBackground(color.BkColor.has_value() && !color.Transparent &&
                                qobject_cast<QGroupBox*>(widget) == nullptr);
  widget->setPalette(palette);
}

// Remembers the earlier mark so that scopes can nest: when an inner one ends inside an outer one,
// it restores true and the widget stays silent.
TSilentChange::TSilentChange(QWidget* widget) : widget_(widget), wasSilent_(IsSilent(widget)) {
  widget_->setProperty(kSilentProperty, true);
}

TSilentChange::~TSilentChange() {
  // Writes to the widget once more, so the widget has to outlive this object.
  widget_->setProperty(kSilentProperty, wasSilent_);
}

/*
 * Turns Qt signals and events of the list, tree, check-list, up-down and edit widgets into
 * notification records handed to a sender. Changes of selection, current item and check state come
 * from signals; keys, mouse clicks and focus come from event filters, which run before the
 * widget's own handling. Filters, signal handlers and label editing call the sender inside
 * Guarded, so that an exception does not unwind through Qt. List-view rows keep the state last
 * notified in their own data, and SyncListStates sends only the differences.
 */
#include "platform/ui/qt/view_wiring.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <vector>

#include "platform/ui/check_list.h"
#include "platform/ui/list_window.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/item_roles.h"
#include "platform/ui/qt/key_codes.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/up_down_widget.h"
#include "platform/ui/tree_window.h"
#include "platform/ui/up_down.h"

namespace {

// Runs a function on the events of the widgets it watches; an event is consumed when the function answers true.
class TEventHook : public QObject {
 public:
  TEventHook(QObject* owner, std::function<bool(QEvent*)> hook) : QObject(owner), hook_(std::move(hook)) {}

  // An exception in the hook leaves consumed false, so the widget still gets the event while the
  // kept exception ends the loops.
  bool eventFilter(QObject*, QEvent* event) override {
    bool consumed = false;
    ui_runtime::Guarded([&] { consumed = hook_(event); });
    return consumed;
  }

 private:
  std::function<bool(QEvent*)> hook_;
};

void Filter(QWidget* widget, std::function<bool(QEvent*)> filter) {
  widget->installEventFilter(new TEventHook(widget, std::move(filter)));  // owned by the widget
}

// Sees the events without consuming any.
void Hook(QWidget* widget, std::function<void(QEvent*)> hook) {
  Filter(widget, [hook = std::move(hook)](QEvent* event) {
    hook(event);
    return false;
  });
}

// Ends an edit of a row's first-column text: the parent decides whether the new text stays.
class TLabelDelegate : public QStyledItemDelegate {
 public:
  // A cancelled edit closes with RevertModelCache and never reaches setModelData, so its end is
  // notified here, with no text put in the record. The signal carries no index, hence editedRow_.
  // A committed edit closes with another hint and is notified by setModelData alone.
  TLabelDelegate(QTreeWidget* view, TNotifySender send) : QStyledItemDelegate(view), send_(std::move(send)) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
      if (hint == QAbstractItemDelegate::RevertModelCache) {
        ui_runtime::Guarded([this] {
          TLwDispInfoNotify record;
          record.iItem = editedRow_;
          send_(LVN_ENDLABELEDIT, &record);
        });
      }
    });
  }

  // Only a row's first-column text can be edited, and only when the parent does not refuse it.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != 0) {
      return nullptr;
    }
    TResult refused = 0;
    // The parent is asked before the editor exists; a non-zero answer returns no editor, and the
    // view then starts no edit.
    ui_runtime::Guarded([&] {
      TLwDispInfoNotify record;
      record.iItem = index.row();
      record.text = ui_runtime::FromQt(index.data().toString());
      refused = send_(LVN_BEGINLABELEDIT, &record);
    });
    return refused == 0 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The row is noted for a cancel that may follow. The function is const in Qt's interface,
    // which is why editedRow_ is mutable.
    editedRow_ = index.row();
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr || index.column() != 0) {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    ui_runtime::Guarded([&] {
      TLwDispInfoNotify record;
      record.iItem = index.row();
      record.text = ui_runtime::FromQt(line->text());
      // Only a non-zero answer writes the text to the model; with zero the row keeps its old text
      // although the editor closes.
      if (send_(LVN_ENDLABELEDIT, &record) != 0) {
        model->setData(index, line->text());
      }
    });
  }

 private:
  TNotifySender send_;
  mutable int editedRow_ = -1;
};

// The handle is the number stored under kTreeIdRole, not the address of the Qt item. An item
// without that data gives a null handle, just as no item does.
HTREEITEM ItemHandle(const QTreeWidgetItem* item) {
  return item != nullptr ? reinterpret_cast<HTREEITEM>(item->data(0, kTreeIdRole).value<qulonglong>()) : nullptr;
}

LPARAM ItemData(const QTreeWidgetItem* item) {
  return item != nullptr ? static_cast<LPARAM>(item->data(0, kItemDataRole).toLongLong()) : 0;
}

}  // namespace

uint32_t ListRowState(const QTreeWidget* view, int row) {
  const QModelIndex current = view->currentIndex();
  uint32_t state = view->selectionModel()->isRowSelected(row, QModelIndex()) ? LVIS_SELECTED : 0;
  // Row numbers are relative to their parent, so a nested current item with the same number must
  // not count as this row.
  state |= current.isValid() && !current.parent().isValid() && current.row() == row ? LVIS_FOCUSED : 0;
  return state;
}

// Works in two passes: it first collects the changes and updates the remembered states, then
// sends. If a handler changes the view and this runs again, the inner call compares with states
// already brought up to date and does not repeat the outer changes. When selection and focus move
// from row 2 to row 5, row 2 is reported first with new state 0, then row 5. A row that loses one
// state and gains another counts as losing.
void SyncListStates(QTreeWidget* view, const TNotifySender* send) {
  struct TChange {
    int row;
    uint32_t before;
    uint32_t now;
  };
  std::vector<TChange> losing;
  std::vector<TChange> gaining;
  for (int row = 0; row < view->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = view->topLevelItem(row);
    const uint32_t now = ListRowState(view, row);
    const uint32_t before = item->data(0, kNotifiedStateRole).toUInt();
    if (now != before) {
      item->setData(0, kNotifiedStateRole, now);
      ((before & ~now) != 0 ? losing : gaining).push_back({row, before, now});
    }
  }
  // The check comes after the rows have taken their new state, so a silent change is not reported
  // later as if it were new.
  if (send == nullptr || IsSilentChange(view)) {
    return;
  }
  for (const std::vector<TChange>* changes : {&losing, &gaining}) {
    for (const TChange& change : *changes) {
      TLwNotify record;
      record.iItem = change.row;
      record.uOldState = change.before;
      record.uNewState = change.now;
      record.uChanged = LVIF_STATE;
      // An earlier handler in this loop may have removed rows, so the row number is checked again
      // before its item is read.
      record.lParam = change.row < view->topLevelItemCount() ? ItemData(view->topLevelItem(change.row)) : 0;
      (*send)(LVN_ITEMCHANGED, &record);
    }
  }
}

void WireListView(QTreeWidget* view, const TNotifySender& send, QObject* context) {
  // One click can change both the selection and the current row and so raise both signals; the
  // second run reports only what the first did not. The lambda owns its copy of send, so the
  // pointer passed on stays valid as long as the connection does.
  auto sync = [view, send] { SyncListStates(view, &send); };
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                   [sync] { ui_runtime::Guarded(sync); });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, context,
                   [sync] { ui_runtime::Guarded(sync); });
  // All these connections end with context, so nothing is sent for a control whose context object
  // has been destroyed.
  QObject::connect(view->header(), &QHeaderView::sectionClicked, context, [send](int column) {
    ui_runtime::Guarded([&] {
      TLwNotify record;
      record.iSubItem = column;
      send(LVN_COLUMNCLICK, &record);
    });
  });
  view->setItemDelegate(new TLabelDelegate(view, send));  // owned by the view
  Hook(view, [send](QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
      TLwKeyDownNotify record;
      record.wVKey = static_cast<uint16_t>(VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key()));
      send(LVN_KEYDOWN, &record);
    }
  });
  // Mouse events of a scroll area arrive at its viewport, not at the view. A click is reported on
  // release, so a double click gives NM_CLICK, NM_DBLCLK and then NM_CLICK again for the second
  // release.
  Hook(view->viewport(), [view, send](QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    if ((!click && event->type() != QEvent::MouseButtonDblClick) ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
      return;
    }
    const QModelIndex at = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    TLwNotify record;
    // A click beside the rows is still sent, with row -1 and column 0.
    record.iItem = at.isValid() ? at.row() : -1;
    record.iSubItem = at.isValid() ? at.column() : 0;
    send(click ? NM_CLICK : NM_DBLCLK, &record);
  });
}

void WireTreeView(QTreeWidget* view, const TNotifySender& send, QObject* context) {
  QObject::connect(view, &QTreeWidget::currentItemChanged, context,
                   [view, send](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                     ui_runtime::Guarded([&] {
                       // The current item can change before the selection follows. The item is
                       // selected first so that a handler of TVN_SELCHANGED finds it selected; the
                       // silent change covers only this step and is over before the notification
                       // goes out.
                       if (current != nullptr && !current->isSelected()) {
                         TSilentChange silent(view);
                         current->setSelected(true);
                       }
                       TTwNotify record;
                       // Either item may be null, as on the first selection or when the tree is
                       // emptied; its handle is then null and its data 0.
                       record.itemOld = ItemHandle(previous);
                       record.lParamOld = ItemData(previous);
                       record.itemNew = ItemHandle(current);
                       record.lParamNew = ItemData(current);
                       send(TVN_SELCHANGED, &record);
                     });
                   });
  // As the system's tree does, Ctrl with Up or Down scrolls the tree by a line and leaves the selection where it is.
  Filter(view, [view, send](QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    TTwKeyDownNotify record;
    record.wVKey = static_cast<uint16_t>(VirtualKeyFromQt(key->key()));
    // The key is notified whether or not it scrolls. Only the scrolling keys are then consumed,
    // which keeps the view from also moving the current item.
    send(TVN_KEYDOWN, &record);
    const bool scroll =
        (key->modifiers() & Qt::ControlModifier) != 0 && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
    if (scroll) {
      view->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub
                                                                        : QAbstractSlider::SliderSingleStepAdd);
    }
    return scroll;
  });
  Hook(view->viewport(), [send](QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    if ((click || event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      TNotify record;
      send(click ? NM_CLICK : NM_DBLCLK, &record);
    }
  });
}

void WireCheckList(QListWidget* list, const TNotifySender& send, QObject* context) {
  QObject::connect(list, &QListWidget::itemChanged, context, [list, send](QListWidgetItem* item) {
    ui_runtime::Guarded([&] {
      // itemChanged is raised for a change of any of the item's data, such as its text, so the box
      // is compared with the state its TCheckListItem already has. Equal states mean there is
      // nothing to tell.
      auto* checkItem = reinterpret_cast<TCheckListItem*>(item->data(kCheckItemRole).value<qulonglong>());
      const bool checked = item->checkState() == Qt::Checked;
      if (IsSilentChange(list) || checkItem == nullptr || checkItem->IsChecked() == checked) {
        return;
      }
      // The item takes the new state before the parent hears of it, so a handler that asks the
      // item gets the new answer.
      checkItem->SetState(checked ? BF_CHECKED : BF_UNCHECKED);
      send(LBN_SELCHANGE, nullptr);
    });
  });
}

// The record carries the step both ways. If the parent sets iDelta from 1 to 5,
// TUpDownWidget::Step moves by 5; a non-zero answer stops the step whatever the delta.
void WireUpDown(TUpDownWidget* upDown, const TNotifySender& send) {
  upDown->SetStepHook([send](int position, int& delta) {
    TNmUpDown record;
    record.iPos = position;
    record.iDelta = delta;
    const TResult answer = send(UDN_DELTAPOS, &record);
    delta = record.iDelta;
    return answer;
  });
}

void WireEditFocus(QWidget* edit, const TNotifySender& send) {
  Hook(edit, [send](QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
      send(EN_SETFOCUS, nullptr);
    } else if (event->type() == QEvent::FocusOut) {
      send(EN_KILLFOCUS, nullptr);
    }
  });
}

// The notifications of the list-view, tree-view, check-list and up-down widgets and of the edits' focus, wired as
// WireControl (control_widgets.h) wires the others; and the bookkeeping of list-view row states behind
// LVN_ITEMCHANGED.
#pragma once

#include <QObject>

#include <functional>

#include "platform/ui/response_table.h"

class QListWidget;
class QTreeWidget;
class QWidget;
class TUpDownWidget;

// Sends a control's notification to its parent (the record's header filled in) and answers the parent's answer.
using TNotifySender = std::function<TResult(uint32_t code, TNotify* record)>;

void WireListView(QTreeWidget* view, const TNotifySender& send, QObject* context);
void WireTreeView(QTreeWidget* view, const TNotifySender& send, QObject* context);
void WireCheckList(QListWidget* list, const TNotifySender& send, QObject* context);
void WireUpDown(TUpDownWidget* upDown, const TNotifySender& send);
void WireEditFocus(QWidget* edit, const TNotifySender& send);

// Compares every row's state with the one last notified and sends LVN_ITEMCHANGED through send for each change
// (rows that lose a state first); the rows then remember their state. A null send, or a silent change of the view
// (TSilentChange), only remembers.
void SyncListStates(QTreeWidget* view, const TNotifySender* send);
// A row's LVIS_SELECTED and LVIS_FOCUSED.
uint32_t ListRowState(const QTreeWidget* view, int row);

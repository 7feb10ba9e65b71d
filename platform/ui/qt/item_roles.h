// The data roles under which list, tree and check-list items keep what the layer needs of them.
#pragma once

#include <Qt>

// The item data (LPARAM) of a list-box, list-view or tree item.
constexpr int kItemDataRole = Qt::UserRole;
// A list-view row's LVIS_ state as last notified (LVN_ITEMCHANGED tells the changes from it).
constexpr int kNotifiedStateRole = Qt::UserRole + 1;
// A tree item's handle number, and its image and selected image in the tree's cel array (-1: none).
constexpr int kTreeIdRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelectedImageRole = Qt::UserRole + 4;
// The TCheckListItem behind a check-list item.
constexpr int kCheckItemRole = Qt::UserRole + 5;

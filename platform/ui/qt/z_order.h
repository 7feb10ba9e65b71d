// The Z order of a widget's child widgets. At first it is the order in which they were made, which for a dialog
// is its template's order and so its tab order; once a child is moved, the parent keeps the order it was given
// (children made later come after), and Qt's focus chain follows it, so that Tab keeps to the Z order.
#pragma once

#include <vector>

class QWidget;

// The direct child widgets of parent (windows of their own left out), first to last.
std::vector<QWidget*> ChildrenInZOrder(const QWidget* parent);
// Moves child after the sibling after, or to the top (first) when after is null, or to the bottom when bottom is
// set; the Qt stacking follows (the top of the Z order lies above the others).
void MoveInZOrder(QWidget* child, QWidget* after, bool bottom);

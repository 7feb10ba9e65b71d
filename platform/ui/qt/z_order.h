// The Z order of a widget's child widgets, which this layer keeps as the order of Qt's focus chain, so that the
// Z order of a dialog's controls is its tab order.
#pragma once

#include <vector>

class QWidget;

// The direct child widgets of parent (windows of their own left out), first to last.
std::vector<QWidget*> ChildrenInZOrder(const QWidget* parent);
// Moves child after the sibling after, or to the top (first) when after is null, or to the bottom when bottom is
// set; the Qt stacking follows (the top of the Z order lies above the others).
void MoveInZOrder(QWidget* child, QWidget* after, bool bottom);

// The gallery's survival session window, drawn on each of its built tabs: Data, Statistic (crude probability of
// death using the cause of death, with its missing-cause choices), Selection, Table and Output.
#pragma once

#include <QString>

class TDecoratedMDIFrame;

// survival-session-data.png, survival-session-statistic.png, survival-session-selection.png,
// survival-session-table.png and survival-session-output.png; false when one could not be written.
bool WriteSurvivalDialogPictures(const QString& folder, TDecoratedMDIFrame& frame);

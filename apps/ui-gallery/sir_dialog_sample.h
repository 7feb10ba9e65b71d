// The gallery's MP-SIR session window on its Rates page, over a registry with the sample referent-rate table and a
// folder of a user's tables, and the referent-rate selection dialog browsing all tables and choosing a replacement.
#pragma once

#include <QString>

class TDecoratedMDIFrame;

// sir-rates-page.png, rate-select-browse.png and rate-select-replace.png; false when one could not be written.
bool WriteSIRDialogPictures(const QString& folder, TDecoratedMDIFrame& frame);

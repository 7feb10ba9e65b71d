// The typed page accessors of the session dialogs: page k of a dialog (or of a page's own dialog) as the page class
// it should be, confirmed by a run-time class test, so that a page of another class never passes as the wanted one.
// The named accessors of the session kinds are each one of these with their fixed tab index.
#pragma once

#include "client/sessionui/common/property_dialog.h"

// Page index of dialog as T; null when there is no such page or it is another class.
template <class T>
T* PageAs(const TPropertyDialog* dialog, int index) {
  return dialog != nullptr && index >= 0 && index < dialog->GetPageCount() ? dynamic_cast<T*>(dialog->GetPage(index))
                                                                           : nullptr;
}

// Page index of the dialog that holds page, as T.
template <class T>
T* SiblingPageAs(const TPropertyPageImp& page, int index) {
  return PageAs<T>(page.Dialog, index);
}

// The dialog that holds page, as D; null for another kind of dialog.
template <class D>
D* DialogAs(const TPropertyPageImp& page) {
  return dynamic_cast<D*>(page.Dialog);
}

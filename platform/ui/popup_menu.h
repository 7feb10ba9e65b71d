// TPopupMenu: a pop-up menu built item by item and opened at a screen point for an owner window, through the modal
// host (tests script it with ExpectPopupMenu). Before it opens, the command enablers of the owner's route decide
// each command item's state (an item the route has no entry for is disabled); the chosen command then travels the
// same route: the owner, its parent windows, and the application when the top one is the main window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/menu.h"

class QMenu;
class TWindow;

// Item flags.
constexpr uint32_t MF_STRING = 0x0;
constexpr uint32_t MF_ENABLED = 0x0;
constexpr uint32_t MF_UNCHECKED = 0x0;
constexpr uint32_t MF_BYCOMMAND = 0x0;
constexpr uint32_t MF_GRAYED = 0x1;
constexpr uint32_t MF_DISABLED = 0x2;
constexpr uint32_t MF_CHECKED = 0x8;
constexpr uint32_t MF_POPUP = 0x10;
constexpr uint32_t MF_SEPARATOR = 0x800;

// TrackPopupMenu flags: the mouse button that chooses, and whether the command is answered instead of sent.
constexpr uint32_t TPM_LEFTALIGN = 0x0;
constexpr uint32_t TPM_LEFTBUTTON = 0x0;
constexpr uint32_t TPM_RIGHTBUTTON = 0x2;
constexpr uint32_t TPM_RETURNCMD = 0x100;

// Holds the menu a TPopupMenu stands for until another menu takes it in.
struct TPopupMenuStorage {
  TPopupMenuStorage();
  ~TPopupMenuStorage();
  TPopupMenuStorage(const TPopupMenuStorage&) = delete;
  TPopupMenuStorage& operator=(const TPopupMenuStorage&) = delete;

  std::unique_ptr<QMenu> owned;
  QMenu* menu;
};

class TPopupMenu : private TPopupMenuStorage, public TMenu {
 public:
  TPopupMenu();
  ~TPopupMenu();

  // A command item (MF_STRING with MF_CHECKED, MF_GRAYED) or a separator (MF_SEPARATOR).
  void AppendMenu(uint32_t flags, uint32_t id = 0, const std::string& text = {});
  // MF_POPUP: popup becomes a sub-menu of this menu, which owns it from now on.
  void AppendMenu(uint32_t flags, TPopupMenu& popup, const std::string& text);

  // Runs the owner's enablers, then lets the user choose (through the modal host) with the menu at a screen point.
  // With TPM_RETURNCMD answers the chosen command id (0 when none); otherwise sends it along the owner's route and
  // answers whether one was chosen.
  int TrackPopupMenu(uint32_t flags, const TPoint& point, int reserved, HWND owner);
};

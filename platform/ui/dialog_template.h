// Dialog templates: a dialog's caption, size and font, and its controls in tab order, each with an id, a kind and
// style bits, a text and a rectangle in dialog units. Templates are registered by name at start-up; a dialog
// names its template. Pixels are x * base width / 4 and y * base height / 8, rounded, from the template font's
// base units (for the dialog font, GetDialogBaseUnits).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/font_faces.h"
#include "platform/ui/ui_types.h"

// The kind of a control (one per control) ...
constexpr uint32_t kStatic = 0x01;
constexpr uint32_t kEdit = 0x02;
constexpr uint32_t kPushButton = 0x03;
constexpr uint32_t kDefPushButton = 0x04;
constexpr uint32_t kCheckBox = 0x05;     // toggles itself when clicked
constexpr uint32_t kRadioButton = 0x06;  // checks itself and clears the others of its group when clicked
constexpr uint32_t kGroupBox = 0x07;
constexpr uint32_t kComboBox = 0x08;
constexpr uint32_t kListBox = 0x09;
constexpr uint32_t kGauge = 0x0A;
constexpr uint32_t kListView = 0x0B;   // a report list (TListWindow): rows of columns
constexpr uint32_t kTreeView = 0x0C;   // TTreeWindow
constexpr uint32_t kCheckList = 0x0D;  // a list box whose items have check marks (TCheckList)
constexpr uint32_t kUpDown = 0x0E;     // two arrows that step a number (TUpDown)
constexpr uint32_t kIcon = 0x0F;       // one of the program's images, named by the text ("22011"), at its size
constexpr uint32_t kKindMask = 0xFF;
// ... and its style bits. kGroup starts a new radio group (a group ends at the next control with kGroup).
constexpr uint32_t kGroup = 1u << 8;
constexpr uint32_t kDisabled = 1u << 9;
constexpr uint32_t kHidden = 1u << 10;
constexpr uint32_t kBorder = 1u << 11;
constexpr uint32_t kVScroll = 1u << 12;
constexpr uint32_t kHScroll = 1u << 13;
constexpr uint32_t kMultiLine = 1u << 14;          // edit
constexpr uint32_t kReadOnly = 1u << 15;           // edit
constexpr uint32_t kPassword = 1u << 16;           // edit
constexpr uint32_t kAutoHScroll = 1u << 17;        // edit: a multi-line edit without it wraps its lines
constexpr uint32_t kCenter = 1u << 18;             // static
constexpr uint32_t kRight = 1u << 19;              // static
constexpr uint32_t kNoPrefix = 1u << 20;           // static: "&" is shown, not a mnemonic
constexpr uint32_t kDropDown = 1u << 21;           // combo box with an edit field
constexpr uint32_t kDropDownList = 1u << 22;       // combo box that only lists
constexpr uint32_t kSort = 1u << 23;               // combo or list box keeps its items sorted (ASCII case ignored)
constexpr uint32_t kExtendedSel = 1u << 24;        // list box, list view: ranges with Shift and Ctrl
constexpr uint32_t kMultipleSel = 1u << 25;        // list box: each click toggles
constexpr uint32_t kWantKeyboardInput = 1u << 26;  // list box: keys go to the parent's EvVKeyToItem first
constexpr uint32_t kNoColumnHeader = 1u << 27;     // list view: no header row
constexpr uint32_t kShowSelAlways = 1u << 28;      // list and tree view: the selection shows without the focus
constexpr uint32_t kEditLabels = 1u << 29;         // list view: the first column's texts can be edited in place

// The edges of the dialog's client area a control keeps its distance to when the dialog changes size: a control
// anchored to both edges of a direction stretches with the dialog, to the far edge alone it moves with it, else it
// stays where it is.
constexpr uint32_t kAnchorLeft = 1u << 0;
constexpr uint32_t kAnchorTop = 1u << 1;
constexpr uint32_t kAnchorRight = 1u << 2;
constexpr uint32_t kAnchorBottom = 1u << 3;
constexpr uint32_t kAnchorTopLeft = kAnchorLeft | kAnchorTop;

struct TDialogRect {
  int x = 0;
  int y = 0;
  int cx = 0;  // a static with no size takes the size of its text
  int cy = 0;
};

struct TControlTemplate {
  int id = -1;  // negative ids (labels) need not be unique
  uint32_t style = 0;
  std::string text = {};
  TDialogRect rect = {};
  uint32_t anchor = kAnchorTopLeft;
};

struct TDialogFont {
  std::string face;
  int points = 0;
  bool operator==(const TDialogFont&) const = default;
};

inline const TDialogFont kDialogFont{kDialogFontFace, kDialogFontPoints};

struct TDialogTemplate {
  std::string name;
  std::string caption;
  TSize size;  // client area, dialog units
  TDialogFont font;
  std::vector<TControlTemplate> controls;
};

// Replaces a template of the same name (ASCII case ignored), so that tests may register again. Raises QmException
// for an empty name and for two controls with one id.
void RegisterDialogTemplate(const TDialogTemplate& dialog);
// Raises QmException naming the template when none of that name is registered.
const TDialogTemplate& FindDialogTemplate(const std::string& name);

// The base units of the dialog font, measured from the application's font unless a test has set them.
TSize GetDialogBaseUnits();
void SetDialogBaseUnits(std::optional<TSize> units);
// The base units of a template font: GetDialogBaseUnits for the dialog font, else measured.
TSize GetFontBaseUnits(const TDialogFont& font);
// Dialog units to pixels, each coordinate rounded half away from zero.
TRect MapDialogRect(const TDialogRect& rect, const TSize& baseUnits);

// The style word of the tabbed property dialogs, shared by the dialog and its tab strip: twenty single-bit flags.
// The session dialogs use padded tabs, resizing with the dialog, buttons on the right and the focus on the page's
// first control together (0x40700).
#pragma once

#include <cstdint>

constexpr uint32_t psTwoLineTabs = 0x1;           // rows two text lines high; captions with a blank wrap
constexpr uint32_t psFixedWidthTabs = 0x2;        // every tab MinTabWidth wide
constexpr uint32_t psWhiteSelectedTab = 0x4;      // the current tab white, its inner right edge light
constexpr uint32_t psHideDisabledTabs = 0x8;      // disabled tabs neither drawn nor given room
constexpr uint32_t psJustifyTabs = 0x10;          // the spare width of each row spread over its tabs
constexpr uint32_t psMultiRow = 0x20;             // tabs wrap into rows; the current tab's row comes to the front
constexpr uint32_t psKeepPageWindows = 0x40;      // set-up leaves pages that already have a window alone
constexpr uint32_t psDestroyOnLeave = 0x80;       // a page's window lives only while it is shown
constexpr uint32_t psPaddedTabs = 0x100;          // tabs 2 x TabMargin wider
constexpr uint32_t psResizeWithDialog = 0x200;    // the dialog lays the strip out again when it is resized
constexpr uint32_t psButtonsRight = 0x400;        // the strip ends left of OK instead of above it
constexpr uint32_t psStockFont = 0x800;           // controls take the stock variable-width font
constexpr uint32_t psApplyOnLeave = 0x1000;       // a page that is left applies first
constexpr uint32_t psNoClose = 0x2000;            // OK and Close do nothing
constexpr uint32_t psWizard = 0x4000;             // no tabs, an etched line; pages change by Next and Previous
constexpr uint32_t psTabImages = 0x8000;          // an image on each tab
constexpr uint32_t psCenter = 0x10000;            // the dialog opens centred on the screen
constexpr uint32_t psCreateOnShow = 0x20000;      // a page's window is made when first shown and kept
constexpr uint32_t psFocusPageControl = 0x40000;  // after a switch the page's first control has the focus
constexpr uint32_t psValidateAllPages = 0x80000;  // with psDestroyOnLeave: OK checks pages that have no window

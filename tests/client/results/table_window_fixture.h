// What the case-listing window tests share: the program started with the result windows installed, the sample
// listing and listings of numbered fields, and windows made over them as File Open and a job's end make them.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_samples/sample_listing.h"
#include "client/results/mdi_table.h"
#include "client/results/result_templates.h"
#include "client/results/result_windows.h"
#include "client/results/table_templates.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "platform/ui/gadgets.h"
#include "tests/client/results/record_grid_defaults_kept.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/support/case_list_file.h"

namespace table_window_test {

using W = TMDITable;

class TableWindowFixture : public shell_test::ShellFixture {
 protected:
  TableWindowFixture() : windows_(GetShellWindows()), previous_(SetShellWindows(&windows_)) {
    RegisterResultTemplates();
    RegisterTableTemplates();
    Start();
    Frame().MoveWindow(0, 0, 1000, 760);
  }
  ~TableWindowFixture() override {
    CloseWindows();
    SetShellWindows(previous_);
  }

  // The sample listing, written once per test into the test's folder.
  const std::string& Listing() {
    if (listing_.empty()) {
      listing_ = sample_sessions::WriteSampleListing(Path("sample"), 60, 1);
    }
    return listing_;
  }
  // A copy of the sample listing at name, opened: its file and its session.
  std::unique_ptr<CBFFile> OpenCopy(const std::string& name, TSession& session) {
    std::filesystem::copy_file(Listing(), name, std::filesystem::copy_options::overwrite_existing);
    auto file = std::make_unique<CBFFile>();
    EXPECT_EQ(ReadCaseListMatrixHeader(name.c_str(), session, *file), kCaseListOpened);
    return file;
  }
  // The window of a listing file opened by File Open.
  TMDITable& OpenedWindow(const std::string& name) {
    TSession session;
    std::unique_ptr<CBFFile> file = OpenCopy(name, session);
    return Made(GetShellWindows().MakeTableWindow(Client(), &session, std::move(file), name));
  }
  // The window at a job's end over its output; shown holds the session the window shows (the listing's own when
  // null).
  TMDITable& JobWindow(const std::string& output, const TSession* shown = nullptr) {
    TSession session;
    std::unique_ptr<CBFFile> file = OpenCopy(output, session);
    return Made(GetShellWindows().MakeTableWindow(Client(), shown != nullptr ? shown : &session, std::move(file), ""));
  }
  TMDITable& Made(TMDIChild& child) {
    child.Create();
    child.MoveWindow(0, 0, 760, 480);
    child.ShowWindow(SW_SHOWNORMAL);
    application->PumpWaitingMessages();
    return dynamic_cast<TMDITable&>(child);
  }
  std::vector<int> ToolBarIds() const {
    std::vector<int> ids;
    for (TGadget* gadget : application->ToolBar->GetGadgets()) {
      ids.push_back(gadget->GetId());
    }
    return ids;
  }
  // A listing of fields named F0, F1, ... (two records) opened by File Open, with the fields of shown in the grid.
  TMDITable& WideWindow(int32_t fields, const std::vector<int32_t>& shown) {
    std::vector<std::string> names;
    std::vector<cbf_test::FieldShape> shapes;
    std::vector<std::string> row;
    names.reserve(static_cast<size_t>(fields));
    for (int32_t field = 0; field < fields; ++field) {
      names.push_back("F" + std::to_string(field));
      shapes.push_back({names.back().c_str(), 'S'});
      row.push_back(std::to_string(field));
    }
    const TSession listing(statistic_codes::kCaseListing);
    const std::string name =
        record_test::WriteCaseListFile(Path(""), "wide" + std::to_string(++wideFiles_), &listing, shapes, {row, row});
    TSession session;
    auto file = std::make_unique<CBFFile>();
    EXPECT_EQ(ReadCaseListMatrixHeader(name.c_str(), session, *file), kCaseListOpened);
    TMDITable& window = Made(GetShellWindows().MakeTableWindow(Client(), &session, std::move(file), name));
    window.Grid().SetColumnOrder(shown);
    window.Grid().SetLayoutModified(false);
    return window;
  }
  // Moves the file's modification time on, as another process writing it would.
  static void Touch(const std::string& name) {
    std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) + std::chrono::seconds(10));
  }

 private:
  TResultWindows windows_;
  TShellWindows* previous_;
  // The program's start sets them and Display Row Numbers toggles them.
  grid_test::TRecordGridDefaultsKept defaults_;
  std::string listing_;
  int wideFiles_ = 0;
};

}  // namespace table_window_test

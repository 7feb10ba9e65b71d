// What the result-matrix window tests share: the program started with the result windows installed, matrices of
// plain pages written to matrix files, and windows made over them as file opening and a job's end make them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/results/mdi_matrix.h"
#include "client/results/result_templates.h"
#include "client/results/result_windows.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "platform/ui/mdi.h"
#include "tests/client/results/grid_test_support.h"
#include "tests/client/results/record_grid_defaults_kept.h"
#include "tests/client/shell/shell_fixture.h"

namespace matrix_window_test {

class MatrixWindowFixture : public shell_test::ShellFixture {
 protected:
  MatrixWindowFixture() : windows_(GetShellWindows()), previous_(SetShellWindows(&windows_)) {
    RegisterResultTemplates();
    Start();
    Frame().MoveWindow(0, 0, 1000, 760);
  }
  ~MatrixWindowFixture() override {
    CloseWindows();
    SetShellWindows(previous_);
  }

  // A matrix of pages with the descriptor flags (grid_test::Matrix) saved as file and read back from it.
  std::unique_ptr<VellMatrix3> SavedMatrix(const std::string& file, const TSession& session,
                                           const std::vector<uint16_t>& flags) {
    std::unique_ptr<VellMatrix3> built = grid_test::Matrix(flags);
    prepare(*built);
    WriteNewMatrixFile(file.c_str(), *built, session);
    auto matrix = std::make_unique<VellMatrix3>();
    TSession read;
    ReadMatrixFile(file.c_str(), read, *matrix);
    return matrix;
  }
  // The window of an opened file, created.
  TMDIMatrix& OpenedWindow(const std::string& file, const TSession& session, std::vector<uint16_t> flags = {0}) {
    return Made(GetShellWindows().MakeMatrixWindow(Client(), session, SavedMatrix(file, session, flags), file));
  }
  // The window of a job's result kept in the job's output file, created and marked modified as the job's end does.
  TMDIMatrix& JobWindow(const std::string& output, const TSession& session, std::vector<uint16_t> flags = {0}) {
    std::unique_ptr<VellMatrix3> matrix = SavedMatrix(output, session, flags);
    matrix->SetTempFile(output.c_str());
    TMDIMatrix& window = Made(GetShellWindows().MakeMatrixWindow(Client(), session, std::move(matrix), ""));
    GetShellWindows().SetModified(window);
    return window;
  }
  TMDIMatrix& Made(TMDIChild& child) {
    child.Create();
    child.MoveWindow(0, 0, 760, 480);
    child.ShowWindow(SW_SHOWNORMAL);
    application->PumpWaitingMessages();
    return dynamic_cast<TMDIMatrix&>(child);
  }

  // Changes each matrix before it is saved.
  std::function<void(VellMatrix3&)> prepare = [](VellMatrix3&) {};

 private:
  TResultWindows windows_;
  TShellWindows* previous_;
  // The program's start sets the record grids' defaults from the preferences.
  grid_test::TRecordGridDefaultsKept defaults_;
};

}  // namespace matrix_window_test

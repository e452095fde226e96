#pragma once
#include <QString>

#include <functional>

// The report runner a report window of the second family holds: Generate
// raises the events that prepare the report's data and layout, then hands
// over to the window to run the layout to its output.
class TQVReport {
 public:
  // Test data instead of live data.
  bool TestMode = false;
  // Run after the report has been printed on a printer (e.g. to mark the
  // document printed); nothing when empty.
  QString UpdateDocTableSQL;

  // Events; one left empty is skipped.
  std::function<void()> CrtTempTable;
  std::function<void()> WriteTempTableTestData;
  std::function<void()> WriteTempTableLiveData;
  std::function<void()> InitReport;

  // Runs the prepared layout to the window's output; set by the owning window.
  std::function<void()> RunReport;

  // CrtTempTable, the test or live data, InitReport, then RunReport. An
  // exception from an event stops it there.
  void Generate() const;
};

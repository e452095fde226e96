/*
 * Raises the runner's events in a fixed order, skipping any that are unset.
 */
#include "reports/qvreport.h"

void TQVReport::Generate() const {
  const auto raise = [](const std::function<void()>& event) {
    if (event) event();
  };
  raise(CrtTempTable);
  raise(TestMode ? WriteTempTableTestData : WriteTempTableLiveData);
  raise(InitReport);
  raise(RunReport);
}

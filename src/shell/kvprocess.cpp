#include "shell/kvprocess.h"

#include <cstdlib>
#include <ctime>

namespace kvprocess {

void FixTimeZone() {
  if (!std::getenv("TZ")) {
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
  }
}

}  // namespace kvprocess

// libFuzzer entry for the server's frame and request parsing; the checks live
// in the harness that the CTest run shares.
#include <cstdio>
#include <cstdlib>

#include "frames_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string err = KvFuzzOneInput(data, size);
  if (!err.empty()) {
    std::fprintf(stderr, "check failed: %s\n", err.c_str());
    std::abort();
  }
  return 0;
}

/*
 * Applies process-wide settings: a fixed TZ, glibc heap thresholds, blocking of SIGTERM and SIGINT
 * with a thread that waits for them, and a raised open-file limit. Outside Windows these take
 * effect; on Windows the signal and file-limit calls do nothing.
 */
#include "shell/kvprocess.h"

#include <cstdlib>
#include <ctime>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kvprocess {

void FixTimeZone() {
  // A TZ already set by the user is kept as it is.
  if (!std::getenv("TZ")) {
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
  }
}

void KeepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // answers below 32 MiB come from the heap,
  mallopt(M_TOP_PAD, 64 << 20);         // which keeps up to 64 MiB when they are freed
#endif
}

}  // namespace kvprocess

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <thread>

namespace kvprocess {

namespace {
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}
}  // namespace

void BlockStopSignals() {
  const sigset_t set = stopSignals();
  // This masks only the calling thread. Threads started later inherit the mask, which is why the
  // call must come before any of them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchStopSignals(std::function<void(int)> onSignal) {
  std::thread([onSignal = std::move(onSignal)] {
    const sigset_t set = stopSignals();
    for (;;) {
      int sig = 0;
      // sigwait takes the signal off the pending set, so each delivery calls onSignal once. The
      // loop never ends and the thread is detached.
      if (sigwait(&set, &sig) == 0) onSignal(sig);
    }
  }).detach();
}

void RaiseFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  // When the soft limit already equals the hard limit there is nothing to raise.
  if (r.rlim_cur == r.rlim_max) return;
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);
}

}  // namespace kvprocess
#else
namespace kvprocess {
void BlockStopSignals() {}
void WatchStopSignals(std::function<void(int)>) {}
void RaiseFileLimit() {}
}  // namespace kvprocess
#endif

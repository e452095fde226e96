#pragma once
#include <functional>

// Process-wide settings every executable applies first thing in main().
namespace kvprocess {

// Without TZ, the C library reads the zone file again for every timestamp it
// converts; naming the system zone once keeps date-heavy answers fast.
void FixTimeZone();

// Keeps the memory of large answers for the next ones instead of handing it
// back to the system: a client that reads 100,000 rows would otherwise fault
// every page in again on the next read, at more cost than reading the rows.
void KeepFreedMemory();

}  // namespace kvprocess

namespace kvprocess {

// Blocks SIGTERM and SIGINT in this thread and every thread it starts later.
// Call before anything starts a thread (the embedded database engine installs
// handlers of its own that would otherwise shut it down under the program).
void BlockStopSignals();

// Starts a thread that waits for SIGTERM or SIGINT (blocked beforehand) and
// calls onSignal(signal number) from that thread, once per signal.
void WatchStopSignals(std::function<void(int)> onSignal);

// Raises the soft limit of open files to the hard limit.
void RaiseFileLimit();

}  // namespace kvprocess

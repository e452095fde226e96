#pragma once

// Process-wide settings every executable applies first thing in main().
namespace kvprocess {

// Without TZ, the C library reads the zone file again for every timestamp it
// converts; naming the system zone once keeps date-heavy answers fast.
void FixTimeZone();

}  // namespace kvprocess

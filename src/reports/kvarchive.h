#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "reports/kvreport.h"

// The report archive (".raf"): a run's pages kept as they were painted, so a
// preview or a print later reproduces them exactly, with their items so that
// they can still be exported. Layout in docs/reports.md; version 1 files
// (pictures alone) are read with empty items.
namespace kvreport {

inline constexpr quint32 kArchiveVersion = 2;

// Writes through a temporary file renamed into place: a failed write leaves
// no file, and an older file of the name stays as it was.
bool WriteArchive(const QString& path, const KvReportPages& pages, QString* error);

// Reads all pages or none: a missing, unreadable, truncated or damaged file,
// another version or a file that is no archive gives false and the message
// (in the session's language); `pages` is then empty.
bool ReadArchive(const QString& path, KvReportPages* pages, QString* error);

const KvTextTable& ArchiveTexts();

}  // namespace kvreport

#pragma once
// The catalogue's tables, by version. The file carries its version in SQLite's user_version;
// opening a file of an earlier version brings it up to the latest in one transaction.
//
//   version 1: fetches (one row per fetch), skus and pictures (rows of a fetch)
//   version 2: fetches gain source_operation and cause; earlier rows came from offer.get
//   version 3: fetches gain failure (the cause's name of a failed fetch)

#include <sqlite3.h>

namespace catalogue {

inline constexpr int kSchemaVersion = 3;

// The file's version: 0 for a new, empty file; -1 when it cannot be read.
int SchemaVersion(sqlite3* db);

// Applies the steps after version `from` up to and including `to`, in the caller's transaction,
// and sets the version to `to`. SQLITE_OK or the error of the step that failed.
int ApplySchemaSteps(sqlite3* db, int from, int to);

} // namespace catalogue

#pragma once

#include <QString>

namespace zerda::appserver {

// A copy of the whole database in a file, made while the server serves, and the way back.
//
// A SQLite database is copied with VACUUM INTO: one read transaction, so the copy is the database
// as it stood at one moment, whatever the servers write meanwhile, and it is itself a SQLite file.
// A PostgreSQL database is dumped by PostgreSQL's own pg_dump in its custom format (--format=custom
// --no-owner --no-privileges), also one snapshot; pg_restore brings it back.
//
// The backup file is readable by its owner alone, and an existing file is never overwritten.
// Returns what was written, for the administrator; raises Error when it fails.
QString backUp(const QString& database, const QString& file);

// Restores a backup into an empty database: a SQLite backup into a new or empty file, a pg_dump
// backup into an empty PostgreSQL database (made with createdb). The restored database is then
// brought to the server's schema version, as on opening. Raises Error for a database that holds
// data, a file that is no backup of this kind, or a failed restore.
QString restore(const QString& database, const QString& file);

}  // namespace zerda::appserver

#pragma once

#include <QString>

namespace al3 {

class Connection;
class LiveTable;
class Prompt;

// Record operations on a live table. Each returns true when it FAILED, after
// showing its message ("Error posting to <label> database." and the engine text).
bool postRecord(const QString &label, LiveTable &table, Prompt &prompt);
bool editRecord(const QString &label, LiveTable &table, Prompt &prompt);
bool appendRecord(const QString &label, LiveTable &table, Prompt &prompt);
bool cancelRecord(const QString &label, LiveTable &table, Prompt &prompt);

// Takes the next value of a counter column of a one-row table ("al3settings"
// or "data") under the counters' own lock (CounterReservation), inside the
// caller's open transaction if there is one. Returns -1 when another
// workstation holds the counters (silently) or the lock cannot be taken
// (after "Error locking Data table."). Other engine errors are thrown as
// DatabaseError.
int nextCounter(Connection &connection, const QString &column, const QString &table, Prompt &prompt);

// As nextCounter, waiting for another workstation's lock; throws DatabaseError
// naming the counter when the counters stay locked past the limit, or when the
// lock cannot be taken.
int nextCounterWait(Connection &connection, const QString &table, const QString &column, Prompt &prompt,
                    int limitMilliseconds = 30000);

} // namespace al3

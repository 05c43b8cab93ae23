#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// How long a Retry-After header asks a client to wait: a number of seconds ("120") or an
// HTTP date in any of its three forms ("Wed, 21 Oct 2026 07:28:00 GMT", the older
// "Wednesday, 21-Oct-26 07:28:00 GMT" and "Wed Oct 21 07:28:00 2026"), all in GMT whatever
// the local time zone, measured from now and rounded up to whole seconds; a date that has passed asks for no wait.
// Nothing for a value that is neither. A wait longer than 400 days is read as 400 days, however many digits it has: a
// caller caps its waits far below that.
std::optional<std::chrono::seconds> RetryAfterDelay(const QString& value, const QDateTime& now);

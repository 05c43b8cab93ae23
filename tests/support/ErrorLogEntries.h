#pragma once

#include <QStringList>

// The entries of HelperError.log in that directory, each as "context:message" without its
// timestamp; none when there is no log.
QStringList ErrorLogEntries(const QString& directory);

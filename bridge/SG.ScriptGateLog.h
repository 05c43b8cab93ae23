#pragma once

#include <QString>

// The bridge's trace points. This program keeps no trace: the text is discarded.
void GateLog(const QString& iText);

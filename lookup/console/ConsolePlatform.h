#pragma once

#include <QtGlobal>

#include <stop_token>

// The raw standard streams, one implementation file per platform. Failures set errno.

// Reads at most size bytes of standard input, waiting only until some are there or a stop
// is requested. Returns the count, 0 at the end of input, -1 on failure (ECANCELED when
// stopped).
qsizetype ReadStandardInput(char* buffer, qsizetype size, const std::stop_token& stop);

enum class TStandardStream { Output, Error };

// Writes some of the bytes to the stream, trying an interrupted write again. Returns the
// count written (more than 0 unless size is 0), -1 on failure.
qsizetype WriteSomeToStandardStream(TStandardStream stream, const char* data, qsizetype size);

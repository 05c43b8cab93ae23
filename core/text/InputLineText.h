#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// How the lines of a list are encoded: UTF-8 (with or without a byte order mark) and CP932,
// the code page of Japanese Windows and of the CSV files its spreadsheets save.
enum class TInputEncoding {
    Detected, // each line on its own: UTF-8 when it is valid UTF-8, else CP932 when valid
    Utf8,
    Cp932,
};

// The encoding of that name ("utf-8" or "cp932", in any case), or none.
std::optional<TInputEncoding> InputEncodingNamed(QStringView name);

// Turns a list's lines into text one at a time, without looking at any line ahead: a line
// is decoded as soon as it has been read, so that a conversation on a terminal is answered
// line by line. A byte order mark before the first line is dropped.
class TInputLineDecoder {
public:
    explicit TInputLineDecoder(TInputEncoding encoding);

    // The line's text (its bytes without the line end), or nothing when the bytes are no
    // text in the encoding.
    std::optional<QString> Decode(QByteArrayView bytes);

    // What the lines are expected to be, for telling why a line was refused:
    // "UTF-8 or CP932 text", "UTF-8 text" or "CP932 text".
    QString Expected() const;

private:
    TInputEncoding FEncoding;
    bool FFirstLine = true;
};

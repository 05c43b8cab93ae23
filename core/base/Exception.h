#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one failure type of the program. Every operation that guards itself catches
// std::exception and logs its message, so the message must survive as real text
// (Japanese included), not only as what() bytes.
class TException : public std::exception {
public:
    explicit TException(QString message);

    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Work given up because a stop was asked for (the run is ending): no failure of the work
// itself, so it is neither logged nor counted against a service.
class TStopped : public TException {
public:
    TStopped() : TException(QStringLiteral("stopped")) {}
};

// The message of any failure as text: ours keep their QString, others are read as UTF-8.
QString MessageOf(const std::exception& error);

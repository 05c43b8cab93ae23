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

// The message of any failure as text: ours keep their QString, others are read as UTF-8.
QString MessageOf(const std::exception& error);

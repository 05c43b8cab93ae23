/*
 * Keeps each message as QString and as UTF-8, so what() needs no conversion.
 */
#include "core/base/Exception.h"

TException::TException(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8())
{
}

QString MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const TException*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

#include "lookup/commands/MeshAnswer.h"

#include "core/jshis/MeshInfo.h"
#include "core/text/LogMessageText.h"

TMeshAnswer LookUpMeshInfo(float latitude, float longitude)
{
    const TMeshInfo info = FetchMeshInfo(latitude, longitude, 3);
    LogMeshInfoFailure(info);
    if (info.Result != u"error")
        return {info.Result, QString()};
    // An answer without the element is no failed request and leaves no log entry, but its
    // "error" is a failure all the same to a script that reads the exit code.
    if (info.Failure.isEmpty())
        return {info.Result, QStringLiteral("the answer holds no jshis:ARV element")};
    // The reason carries text from outside (status lines): kept to one line, as in the log.
    return {info.Result, LogMessageText(info.Failure)};
}

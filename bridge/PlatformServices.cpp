/*
 * Keeps the process-wide service registry behind a mutex, so registering and looking up may happen
 * on any thread.
 */
#include "bridge/PlatformServices.h"

#include "core/base/Exception.h"

TPlatformServices& TPlatformServices::Current()
{
    // A function-local static is built once, on first use, and its construction is thread-safe.
    static TPlatformServices services;
    return services;
}

void TPlatformServices::Add(const QUuid& iId, std::shared_ptr<void> iService)
{
    std::lock_guard lock(FLock);
    if (FServices.contains(iId))
        throw TException(QStringLiteral("Platform service already registered: ") + iId.toString());
    FServices.insert(iId, std::move(iService));
}

std::shared_ptr<void> TPlatformServices::Find(const QUuid& iId) const
{
    std::lock_guard lock(FLock);
    return FServices.value(iId);
}

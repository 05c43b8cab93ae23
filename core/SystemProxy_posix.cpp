#include "core/SystemProxy.h"

#include "core/EnvironmentProxy.h"

// Outside Windows the environment is the system's proxy setting, for curl and the desktop's
// own programs alike.
TProxy SystemProxyFor(const QUrl& url)
{
    return EnvironmentProxyFor(url);
}

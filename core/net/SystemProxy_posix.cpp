#include "core/net/SystemProxy.h"

#include "core/net/EnvironmentProxy.h"

// Outside Windows the environment is the system's proxy setting, for curl and the desktop's
// own programs alike.
TProxy SystemProxyFor(const QUrl& url)
{
    return EnvironmentProxyFor(url);
}

#pragma once

#include <QHash>
#include <QUuid>

#include <memory>
#include <mutex>

// The process-wide registry of platform services, keyed by interface identifier.
// A platform registers its implementations once at program start; code that needs
// one asks for it by interface and works without it when nothing is registered.
//
// An interface usable here names its identifier as `static constexpr char IID[]`.
class TPlatformServices {
public:
    static TPlatformServices& Current();

    // Throws TException when the identifier is already registered.
    template <typename Interface>
    void AddPlatformService(std::shared_ptr<Interface> iService)
    {
        Add(QUuid::fromString(QLatin1String(Interface::IID)), std::move(iService));
    }

    // The registered service, or nothing.
    template <typename Interface>
    std::shared_ptr<Interface> SupportsPlatformService() const
    {
        return std::static_pointer_cast<Interface>(Find(QUuid::fromString(QLatin1String(Interface::IID))));
    }

private:
    TPlatformServices() = default;
    void Add(const QUuid& iId, std::shared_ptr<void> iService);
    std::shared_ptr<void> Find(const QUuid& iId) const;

    mutable std::mutex FLock;
    QHash<QUuid, std::shared_ptr<void>> FServices;
};

#pragma once

#include "core/jshis/MeshInfo.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One mesh information request on a thread of its own, so that the thread that waits for it
// can keep handling its events (painting, timers) for as long as the service takes.
class TMeshInfoRequest {
public:
    TMeshInfoRequest(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts = {});
    // Abandons a request that has not ended: its thread ends by itself later and neither
    // logs nor touches anything but its own state.
    ~TMeshInfoRequest();
    TMeshInfoRequest(const TMeshInfoRequest&) = delete;
    TMeshInfoRequest& operator=(const TMeshInfoRequest&) = delete;

    // Handles the calling thread's events until the request has ended or stop() holds after
    // a pass of them. Gives GetMeshInfo's result, with its failure
    // logged as GetMeshInfo logs it; gives nothing, and logs nothing, when stopped first.
    std::optional<QString> Wait(const std::function<bool()>& stop);

    // True until the thread of every request has ended; a thread that cannot start throws
    // from the constructor and never counts.
    static bool AnyTalking();

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
};

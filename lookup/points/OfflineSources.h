#pragma once

#include "core/jshis/JshisProfile.h"
#include "lookup/points/PointInput.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

class TMunicipalityAreas;
class TOfflineMeshValues;
class TOfflineMunicipalities;
struct TPart;
struct TProfileRequest;

// Where point and points take their answers from: the offline store where it holds the site
// and the asked model, the services for the rest (auto); the store only, never a request
// (offline); the services only (online).
enum class TSourceMode { Auto, Offline, Online };

// The mode of that name ("auto", "offline", "online"), or none.
std::optional<TSourceMode> SourceModeNamed(QStringView name);

// The offline store as the points pipeline asks it. Each of its three parts is asked from one
// thread at a time: the municipal areas, the window's amplification factor, the profiles.
class TOfflineSources {
public:
    // Opens the store in folder unless the mode is online; without a store, auto asks the
    // services about everything and offline answers nothing. Throws TException for a store
    // that is refused (a planted link, a foreign file) or cannot be read. The municipalities'
    // table must outlive this.
    TOfflineSources(TSourceMode mode, const QString& folder, const TMunicipalityAreas& municipalities);
    ~TOfflineSources();

    TSourceMode Mode() const { return FMode; }

    // The area part of the answer from the store; nothing when the services are to be asked.
    std::optional<TPart> Municipality(const TPointLine& point);

    // The window's 地盤増幅率 (J-SHIS V3 at the point) from the store; nothing when the
    // service is to be asked. error gets the reason when offline has no data for the point.
    std::optional<QString> Amplification(const TPointLine& point, QString& error);

    // A profile model's answer about a mesh from the store; nothing when the service is to be
    // asked. Offline, a mesh the store does not hold is a failure naming the file to import.
    std::optional<TJshisResult<TGroundProfile>> Ground(const TJshisModel& model, std::int64_t meshCode);
    std::optional<TJshisResult<THazardProfile>> Hazard(const TJshisModel& model, std::int64_t meshCode);

    // Readies the memory of the window's value (the profile's values) at the point, as
    // TOfflineMeshValues::Prefetch does, from the thread that asks Amplification (Ground and
    // Hazard): a run of points calls it for a point a few places ahead (row false), then
    // again a little closer (row true).
    void PrefetchAmplification(const TPointLine& point, bool row);
    void PrefetchProfile(const TPointLine& point, const TProfileRequest& profile, bool row);

private:
    template <typename Profile, typename Ask>
    std::optional<TJshisResult<Profile>> Stored(const TJshisModel& model, std::int64_t meshCode, const Ask& ask);

    TSourceMode FMode;
    // The window's amplification factors and the profiles' values, each read and kept by the
    // thread that asks it.
    std::unique_ptr<TOfflineMeshValues> FAmplifications;
    std::unique_ptr<TOfflineMeshValues> FProfiles;
    std::unique_ptr<TOfflineMunicipalities> FAreas;
};

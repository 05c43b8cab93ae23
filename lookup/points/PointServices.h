#pragma once

#include "core/area/MunicipalityAreas.h"
#include "core/net/ServiceClient.h"
#include "lookup/points/PointLookup.h"
#include "lookup/points/ProfileLookup.h"

#include <QString>

#include <functional>

// What the two services of the point commands say about a point, each asked through a
// TServiceClient of its own.

// What one service found about one point: how it fills the answer, or why it could not.
struct TPart {
    QString Error;
    std::function<void(TPointAnswer&)> Fill;
};

// Fills area, area code, prefecture and municipality from the municipality's row, whoever
// found the municipality: the same names online and offline. The row is not copied: the
// table is kept for the whole run, and a long list fills a million answers from it.
std::function<void(TPointAnswer&)> FillMunicipality(const TMunicipalityArea& row);

// GSI's reverse geocoder: area, area code, prefecture and municipality of the point from its
// municipal code. Nothing at sea or abroad. The offline store answers first where it holds
// the point (offline may be null).
TPart AskReverse(TServiceClient& service, const TPointLine& point, const TMunicipalityAreas& municipalities,
                 TOfflineSources* offline);

// Whether J-SHIS covers the point: it is asked about no other.
bool IsInJshisRange(const TPointLine& point);

// J-SHIS's ground amplification factor of a point it covers, as the window asks it; its "no
// data" (404) leaves the value empty without an error. The offline store answers first where
// it holds the point (offline may be null).
TPart AskAmplification(TServiceClient& service, const TPointLine& point, TOfflineSources* offline);

// The profile of the point's 250 m mesh, through the same manners as its amplification: how
// it fills the answer (the profile and why any part of it is missing).
std::function<void(TPointAnswer&)> AskProfile(TServiceClient& service, const TPointLine& point,
                                              TProfileLookup& profileLookup);

// J-SHIS: the ground amplification factor and, given a profile lookup, the profile of the
// point's 250 m mesh, through the same manners. Nothing is asked outside its covered range.
TPart AskMesh(TServiceClient& service, const TPointLine& point, TProfileLookup* profileLookup,
              TOfflineSources* offline);

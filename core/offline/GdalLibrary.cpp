/*
 * Runs GDAL's setup through std::call_once, so even concurrent first callers register the drivers
 * only once.
 */
#include "core/offline/GdalLibrary.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

void PrepareGdal()
{
    static std::once_flag Prepared;
    std::call_once(Prepared, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

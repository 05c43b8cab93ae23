#pragma once

#include <QString>

// The ground amplification factor as mesh and info answer it: GetMeshInfo's result, its
// failure logged as the window logs it, and why the result is "error" as one line for
// standard error (empty when it is not "error").
struct TMeshAnswer {
    QString Result;
    QString Failure;
};
TMeshAnswer LookUpMeshInfo(float latitude, float longitude);

#pragma once

#include <QString>

// The landform (微地形区分) of a J-SHIS JCODE from 1 to 24, as the 2020 classification names
// it; empty for any other code.
QString LandformName(int code);

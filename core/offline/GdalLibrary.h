#pragma once

// Registers GDAL's drivers once and keeps GDAL from printing its own messages: every failure
// the store meets is told once, in the program's words, with GDAL's reason in it.
void PrepareGdal();

/*
 * Defines the two process-wide values: the directory starts empty and closing starts false.
 */
#include "core/system/AppState.h"

QString AppDirectory;
bool AppClosing = false;

#include "app/AssistiveTechnology.h"

#include <windows.h>

bool AssistiveTechnologyActive()
{
    // Set by Windows while a screen reader runs (Narrator, NVDA, JAWS).
    BOOL screenReader = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &screenReader, 0) && screenReader;
}

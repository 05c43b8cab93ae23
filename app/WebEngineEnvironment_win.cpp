#include "app/WebEngineEnvironment.h"

void PrepareWebEngineEnvironment()
{
    // Nothing to prepare: the sandbox works for every user on Windows.
}

#pragma once

// Prepares the process environment for QtWebEngine; must run before the application object.
void PrepareWebEngineEnvironment();

#pragma once

// The private scheme through which the map page calls the window.
inline constexpr char PageCallScheme[] = "tarvek";

// Sets up what the window's browser needs before the application object exists: the
// engine's environment, its proxy, the bundled page's scheme and the bridge's scheme and gate.
void PrepareWindowProcess();

#pragma once

// Gives the window's browser the proxy that the system names for the map's services, the
// same decision the J-SHIS request takes (SystemProxyFor). The browser reads it when it
// starts its network; later changes of the system's setting reach it only on the next start.
void UseSystemProxyInBrowser();

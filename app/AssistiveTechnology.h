#pragma once

// Whether an assistive technology (a screen reader, a magnifier that follows the focus) is
// running for this desktop session. The map page is built for it only then: the browser
// engine makes the page's accessibility tree, which costs time on every change of the map,
// only when told at its start. Call after the application object exists.
bool AssistiveTechnologyActive();

// Leaflet's own texts in Japanese, like the rest of the window, before the map is made: the
// zoom buttons' titles (also their accessible names) and the marker's alternative text.
(function () {
  "use strict";
  L.Control.Zoom.prototype.options.zoomInTitle = "拡大";
  L.Control.Zoom.prototype.options.zoomOutTitle = "縮小";
  L.Marker.prototype.options.alt = "マーカ";
})();

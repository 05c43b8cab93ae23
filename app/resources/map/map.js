// The map with its one marker, and the functions the host calls by name.
(function () {
  "use strict";
  const TokyoStation = [35.681236, 139.767125];
  const StreetZoom = 16;
  const MaxZoom = 18;
  const TileUrl = "https://cyberjapandata.gsi.go.jp/xyz/std/{z}/{x}/{y}.png";
  // Links open outside the page, so that a click on them never replaces the map.
  const TileAttribution =
    '<a href="https://maps.gsi.go.jp/development/ichiran.html" target="_blank" rel="noopener">地理院タイル</a>';
  const LeafletAttribution = '<a href="https://leafletjs.com" target="_blank" rel="noopener">Leaflet</a>';
  const NotFound = "見つかりません";
  const NoConnection = "通信できません";
  const NoTiles = "地図画像を読み込めません";

  const map = L.map("map", { maxZoom: MaxZoom }).setView(TokyoStation, StreetZoom);
  map.attributionControl.setPrefix(LeafletAttribution);
  const tiles = L.tileLayer(TileUrl, { maxZoom: MaxZoom, attribution: TileAttribution, referrerPolicy: "no-referrer" })
    .addTo(map);
  const marker = L.marker(TokyoStation, { draggable: true, autoPan: true }).addTo(map);

  // Said once: tiles fail by the dozen when the network is gone. It goes when tiles come.
  let tileNotice = null;
  tiles.on("tileerror", function () {
    if (tileNotice === null)
      tileNotice = showNotice(NoTiles, true);
  });
  tiles.on("tileload", function () {
    if (tileNotice !== null)
      tileNotice.close();
  });

  // Points wrapped into -180..180, however far the map was panned around the globe.
  function markerPoint() {
    return marker.getLatLng().wrap();
  }

  function reportMarker() {
    const point = markerPoint();
    callHost("SetLatLon", [point.lat, point.lng]);
  }

  marker.on("dragend", reportMarker);
  map.on("click", function (event) {
    marker.setLatLng(event.latlng);
    reportMarker();
  });

  // Only the newest search and the newest address question may change anything.
  let searchTicket = 0;
  let addressTicket = 0;
  let address = "";
  let snapshot = null;

  window.codeAddress = function (text) {
    const ticket = ++searchTicket;
    const query = String(text === undefined ? "" : text).trim();
    if (query === "") {
      showNotice(NotFound);
      return;
    }
    Gsi.searchAddress(query).then(function (point) {
      if (ticket !== searchTicket)
        return;
      if (point === null) {
        showNotice(NotFound);
        return;
      }
      marker.setLatLng([point.lat, point.lon]);
      map.setView([point.lat, point.lon], Math.max(map.getZoom(), StreetZoom));
      reportMarker();
    }, function () {
      if (ticket === searchTicket)
        showNotice(NoConnection);
    });
  };

  window.setMapCenterToMarkerCenter = function () {
    map.panTo(marker.getLatLng());
  };

  window.centerMarker = function () {
    marker.setLatLng(map.getCenter());
    reportMarker();
  };

  window.codeLatLng = function () {
    const ticket = ++addressTicket;
    address = "";
    const point = markerPoint();
    Gsi.reverseGeocode(point.lat, point.lng).then(function (results) {
      if (ticket !== addressTicket)
        return;
      address = addressText(results);
      if (address === "")
        showNotice(NotFound);
    }, function () {
      if (ticket === addressTicket)
        showNotice(NoConnection);
    });
  };

  window.getAddressAfter = function () {
    return address;
  };

  window.getMarkerPos = function () {
    snapshot = markerPoint();
  };

  window.getPosAfter = function () {
    return snapshot === null ? "" : "(" + decimalText(snapshot.lat) + ", " + decimalText(snapshot.lng) + ")";
  };
})();

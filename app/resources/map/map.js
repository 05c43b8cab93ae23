// The map with its one marker, and the functions the host calls by name.
(function () {
  "use strict";
  const TokyoStation = [35.681236, 139.767125];
  const StreetZoom = 16;
  const MaxZoom = 18;
  // Links open outside the page, so that a click on them never replaces the map.
  const TileAttribution =
    '<a href="https://maps.gsi.go.jp/development/ichiran.html" target="_blank" rel="noopener">地理院タイル</a>';
  const LeafletAttribution = '<a href="https://leafletjs.com" target="_blank" rel="noopener">Leaflet</a>';
  const NotFound = "見つかりません";
  const NoConnection = "通信できません";
  const NoTiles = "地図画像を読み込めません";
  const OutsideJapan = "日本の範囲外です（緯度20～46、経度122～154）";
  const ReadSwapped = "緯度と経度を入れ替えて読みました";

  const map = L.map("map", { maxZoom: MaxZoom }).setView(TokyoStation, StreetZoom);
  map.attributionControl.setPrefix(LeafletAttribution);
  const tiles = addMapLayers(map, { maxZoom: MaxZoom, attribution: TileAttribution, referrerPolicy: "no-referrer" });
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
  // A click beside an open list only closes it.
  map.on("click", function (event) {
    if (PickList.close())
      return;
    marker.setLatLng(event.latlng);
    reportMarker();
  });

  // Only the newest search and the newest address question may change anything.
  let searchTicket = 0;
  let addressTicket = 0;
  let address = "";
  let snapshot = null;

  function moveMarkerTo(point) {
    marker.setLatLng([point.lat, point.lon]);
    map.setView([point.lat, point.lon], Math.max(map.getZoom(), StreetZoom));
    reportMarker();
  }

  // A point typed into the address box: the marker goes there at once, and the box gets the
  // point's address as 住所取得 would write it, unless the marker has moved on meanwhile.
  function goToTypedPoint(point, ticket) {
    if (!isInJapanWindow(point)) {
      showNotice(OutsideJapan);
      return;
    }
    if (point.swapped)
      showNotice(ReadSwapped);
    moveMarkerTo(point);
    askAddress(function (text) {
      if (ticket === searchTicket && marker.getLatLng().equals([point.lat, point.lon]))
        callHost("SetAddress", [text.slice(text.indexOf(" ") + 1)]);
    });
  }

  window.codeAddress = function (text) {
    const ticket = ++searchTicket;
    PickList.close();
    const query = String(text === undefined ? "" : text).trim();
    if (query === "") {
      showNotice(NotFound);
      return;
    }
    const point = pointText(query);
    if (point !== null) {
      goToTypedPoint(point, ticket);
      return;
    }
    Gsi.searchAddress(query).then(function (places) {
      if (ticket !== searchTicket)
        return;
      if (places.length === 0)
        showNotice(NotFound);
      else if (places.length === 1)
        moveMarkerTo(places[0]);
      else
        offerCandidates(map, places, moveMarkerTo);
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

  // The address of the marker's point, handed to answered when there is one.
  function askAddress(answered) {
    const ticket = ++addressTicket;
    address = "";
    const point = markerPoint();
    Gsi.reverseGeocode(point.lat, point.lng).then(function (results) {
      if (ticket !== addressTicket)
        return;
      address = addressText(results);
      if (address === "")
        showNotice(NotFound);
      else
        answered(address);
    }, function () {
      if (ticket === addressTicket)
        showNotice(NoConnection);
    });
  }

  window.codeLatLng = function () {
    askAddress(function () {});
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

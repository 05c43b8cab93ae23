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
  // Each failure names the service that failed, so that the user knows what to try again.
  const SearchFailed = "国土地理院の住所検索と通信できません";
  const AddressFailed = "国土地理院の住所取得と通信できません";
  const NoTiles = "地図画像を読み込めません";
  const OutsideJapan = "日本の範囲外です（緯度20～46、経度122～154）";
  const ReadSwapped = "緯度と経度を入れ替えて読みました";
  const AmplificationCredit =
    '<a href="https://www.j-shis.bosai.go.jp/" target="_blank" rel="noopener">出典：防災科研 J-SHIS</a>';
  // The marker by keyboard: an arrow moves it this many screen pixels, with Shift the larger.
  const KeyStepPx = 10;
  const ShiftKeyStepPx = 50;

  // The point the window kept from the last run ("?point=LAT,LON"), or the start's default.
  function startPoint() {
    const kept = String(new URLSearchParams(location.search).get("point") || "").split(",");
    const point = { lat: Number(kept[0]), lon: Number(kept[1]) };
    return kept.length === 2 && kept[0] !== "" && kept[1] !== "" && isInJapanWindow(point)
      ? [point.lat, point.lon] : TokyoStation;
  }

  const start = startPoint();
  const map = L.map("map", { maxZoom: MaxZoom }).setView(start, StreetZoom);
  map.attributionControl.setPrefix(LeafletAttribution);
  const tiles = addMapLayers(map, { maxZoom: MaxZoom, attribution: TileAttribution, referrerPolicy: "no-referrer" });
  const marker = L.marker(start, { draggable: true, autoPan: true }).addTo(map);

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

  // With the marker focused, the arrows move it instead of the map.
  const Steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  marker.getElement().addEventListener("keydown", function (event) {
    const step = Steps[event.key];
    if (!step || event.altKey || event.ctrlKey || event.metaKey)
      return;
    event.preventDefault();
    event.stopPropagation();
    const size = event.shiftKey ? ShiftKeyStepPx : KeyStepPx;
    const at = map.latLngToContainerPoint(marker.getLatLng());
    marker.setLatLng(map.containerPointToLatLng(at.add(L.point(step[0] * size, step[1] * size))));
    reportMarker();
  });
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
  // Where the newest address question stands: "asking", "found", or "failed" (no answer, or
  // no address at the point).
  let addressState = "failed";
  let snapshot = null;

  function moveMarkerTo(point) {
    marker.setLatLng([point.lat, point.lon]);
    map.setView([point.lat, point.lon], Math.max(map.getZoom(), StreetZoom));
    reportMarker();
  }

  // The marker goes to a place the search found or the user typed, and the box gets the
  // place's whole name, so that the box names the marker's point and nothing else. A place
  // without a name gets its address as 住所取得 would write it, unless the marker has moved
  // on meanwhile.
  function goToPlace(place, ticket) {
    moveMarkerTo(place);
    if (place.title) {
      callHost("SetAddress", [place.title]);
      return;
    }
    askAddress(function (text) {
      if (ticket === searchTicket && marker.getLatLng().equals([place.lat, place.lon]))
        callHost("SetAddress", [text.slice(text.indexOf(" ") + 1)]);
    });
  }

  function goToTypedPoint(point, ticket) {
    if (!isInJapanWindow(point)) {
      showNotice(OutsideJapan);
      return;
    }
    if (point.swapped)
      showNotice(ReadSwapped);
    goToPlace({ lat: point.lat, lon: point.lon }, ticket);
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
        goToPlace(places[0], ticket);
      else
        offerCandidates(map, places, function (place) { goToPlace(place, ticket); });
    }, function () {
      if (ticket === searchTicket)
        showNotice(SearchFailed);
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
    addressState = "asking";
    const point = markerPoint();
    Gsi.reverseGeocode(point.lat, point.lng).then(function (results) {
      if (ticket !== addressTicket)
        return;
      address = addressText(results);
      addressState = address === "" ? "failed" : "found";
      if (address === "")
        showNotice(NotFound);
      else
        answered(address);
    }, function () {
      if (ticket !== addressTicket)
        return;
      addressState = "failed";
      showNotice(AddressFailed);
    });
  }

  window.codeLatLng = function () {
    askAddress(function () {});
  };

  window.getAddressState = function () {
    return addressState;
  };

  window.getAddressAfter = function () {
    return address;
  };

  // The J-SHIS credit stands in the attribution while the window shows an amplification factor.
  window.showAmplificationCredit = function (shown) {
    map.attributionControl.removeAttribution(AmplificationCredit);
    if (shown)
      map.attributionControl.addAttribution(AmplificationCredit);
  };

  window.getMarkerPos = function () {
    snapshot = markerPoint();
  };

  window.getPosAfter = function () {
    return snapshot === null ? "" : "(" + decimalText(snapshot.lat) + ", " + decimalText(snapshot.lng) + ")";
  };
})();

// The GSI address search and reverse geocoder. Their addresses are fixed: the page has no
// settings. Requests carry nothing but the typed text or the point: no cookies, no referrer.
window.Gsi = (function () {
  "use strict";
  const SearchUrl = "https://msearch.gsi.go.jp/address-search/AddressSearch";
  const ReverseUrl = "https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress";
  const TimeoutMs = 10000;

  // The services ask for gentle use, so each gets at most one request a second. A request
  // that comes sooner waits for its turn in a single waiting place; a newer request takes
  // that place over and the older one is dropped unsent (its promise is rejected), since
  // only the answer to the newest question is wanted: the newest search, the address of
  // the marker's latest point.
  const MinGapMs = 1000;

  function createGate() {
    let lastSent = -Infinity;
    let waiting = null;
    let timer = 0;
    return function (send) {
      return new Promise(function (resolve, reject) {
        // A request that cannot even be made (a text with a broken character) fails like one
        // that found no network, rather than throwing from a timer.
        const run = function () {
          lastSent = performance.now();
          Promise.resolve().then(send).then(resolve, reject);
        };
        if (waiting) {
          clearTimeout(timer);
          waiting.drop();
          waiting = null;
        }
        const wait = lastSent + MinGapMs - performance.now();
        if (wait <= 0) {
          run();
          return;
        }
        waiting = { drop: function () { reject(new Error("superseded")); } };
        timer = setTimeout(function () {
          waiting = null;
          run();
        }, wait);
      });
    };
  }

  function getJson(url) {
    const abort = new AbortController();
    const timer = setTimeout(function () { abort.abort(); }, TimeoutMs);
    return fetch(url, { credentials: "omit", referrerPolicy: "no-referrer", signal: abort.signal })
      .then(function (response) {
        if (!response.ok)
          throw new Error("HTTP " + response.status);
        return response.json();
      })
      .finally(function () { clearTimeout(timer); });
  }

  function isCoordinate(value, limit) {
    return typeof value === "number" && Math.abs(value) <= limit;
  }

  // The features' places in the service's order, each once: { lat, lon, title }. A feature
  // without a usable point is left out; an answer of another shape, or one that names
  // places but none usable, fails.
  function placesOf(answer) {
    if (!Array.isArray(answer))
      throw new Error("unexpected answer");
    const places = [];
    const seen = new Set();
    answer.forEach(function (feature) {
      const coordinates = feature && feature.geometry && feature.geometry.coordinates;
      if (!Array.isArray(coordinates) || !isCoordinate(coordinates[1], 90) || !isCoordinate(coordinates[0], 180))
        return;
      const title = feature.properties && typeof feature.properties.title === "string" ? feature.properties.title : "";
      const place = { lat: coordinates[1], lon: coordinates[0], title: title };
      const key = JSON.stringify(place);
      if (!seen.has(key)) {
        seen.add(key);
        places.push(place);
      }
    });
    if (answer.length > 0 && places.length === 0)
      throw new Error("unexpected answer");
    return places;
  }

  // The results record, null at sea (the service answers {}).
  function resultsOf(answer) {
    if (answer === null || typeof answer !== "object" || Array.isArray(answer))
      throw new Error("unexpected answer");
    const results = answer.results;
    return results !== null && typeof results === "object" ? results : null;
  }

  const searchGate = createGate();
  const reverseGate = createGate();

  return {
    searchAddress: function (text) {
      return searchGate(function () {
        return getJson(SearchUrl + "?q=" + encodeURIComponent(text)).then(placesOf);
      });
    },
    reverseGeocode: function (lat, lon) {
      return reverseGate(function () {
        return getJson(ReverseUrl + "?lat=" + decimalText(lat) + "&lon=" + decimalText(lon)).then(resultsOf);
      });
    },
  };
})();

// The GSI tile layers the map can show and the small control that chooses among them.
// The window keeps the choice for the next start: the page hands every choice to the host,
// which opens the page with "?layer=ID" (the browser's profile keeps no web storage).
window.addMapLayers = (function () {
  "use strict";
  const Layers = [
    { id: "std", name: "標準地図", url: "https://cyberjapandata.gsi.go.jp/xyz/std/{z}/{x}/{y}.png" },
    { id: "pale", name: "淡色地図", url: "https://cyberjapandata.gsi.go.jp/xyz/pale/{z}/{x}/{y}.png" },
    { id: "seamlessphoto", name: "写真", url: "https://cyberjapandata.gsi.go.jp/xyz/seamlessphoto/{z}/{x}/{y}.jpg" },
  ];
  const ControlName = "地図の種類";

  // The layer the page was opened with; the first (標準地図) when none or an unknown one.
  function startIndex() {
    const id = new URLSearchParams(location.search).get("layer");
    return Math.max(0, Layers.findIndex(function (layer) { return layer.id === id; }));
  }

  // Adds the chosen layer and the control to the map. Returns a group that always holds the
  // shown layer and passes on its "tileload" and "tileerror" events (a layer's own events do
  // not reach the groups it is in).
  return function (map, tileOptions) {
    const group = L.layerGroup().addTo(map);
    const tiles = Layers.map(function (layer) {
      return L.tileLayer(layer.url, tileOptions).on("tileload tileerror", function (event) {
        group.fire(event.type, event);
      });
    });
    let shown = startIndex();
    group.addLayer(tiles[shown]);

    const container = L.DomUtil.create("div", "leaflet-control layer-control");
    const button = L.DomUtil.create("button", "layer-button", container);
    button.type = "button";
    button.title = ControlName;
    button.setAttribute("aria-haspopup", "listbox");
    button.setAttribute("aria-expanded", "false");
    button.textContent = Layers[shown].name;
    L.DomEvent.disableClickPropagation(container);
    L.DomEvent.disableScrollPropagation(container);

    let menu = null;
    function openMenu() {
      button.setAttribute("aria-expanded", "true");
      menu = PickList.show(container, {
        labels: Layers.map(function (layer) { return layer.name; }),
        active: shown,
        name: ControlName,
        choose: show,
        closed: function () {
          menu = null;
          button.setAttribute("aria-expanded", "false");
          if (container.contains(document.activeElement) || document.activeElement === document.body)
            button.focus();
        },
      });
    }

    function show(index) {
      if (index === shown)
        return;
      group.removeLayer(tiles[shown]);
      shown = index;
      group.addLayer(tiles[shown]);
      button.textContent = Layers[shown].name;
      callHost("SetMapLayer", [Layers[shown].id]);
    }

    button.addEventListener("click", function () {
      if (menu === null)
        openMenu();
      else
        menu.finish();
    });
    button.addEventListener("keydown", function (event) {
      if ((event.key === "ArrowDown" || event.key === "ArrowUp") && menu === null) {
        openMenu();
        event.preventDefault();
        event.stopPropagation();
      }
    });
    // Tab away, or a click outside the map, closes the menu; a click on the map closes it
    // too, and the map's click handler makes sure that it does nothing else.
    container.addEventListener("focusout", function (event) {
      if (menu !== null && !container.contains(event.relatedTarget) && event.relatedTarget !== map.getContainer())
        menu.finish();
    });

    const Control = L.Control.extend({
      options: { position: "topright" },
      onAdd: function () { return container; },
    });
    new Control().addTo(map);
    return group;
  };
})();

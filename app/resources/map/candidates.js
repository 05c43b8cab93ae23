// The places of an ambiguous search, offered over the map by their full names in the
// service's order: taking the first one silently could put the marker, and the area and
// amplification factor that follow from it, in another prefecture.
window.offerCandidates = function (map, places, go) {
  "use strict";
  const MaxShown = 10;
  const Title = "候補から選んでください";
  const shown = places.slice(0, MaxShown);
  const panel = L.DomUtil.create("div", "candidates", map.getContainer());
  L.DomUtil.create("div", "candidates-title", panel).textContent = Title;
  L.DomEvent.disableClickPropagation(panel);
  L.DomEvent.disableScrollPropagation(panel);
  PickList.show(panel, {
    labels: shown.map(function (place) {
      return place.title !== "" ? place.title : decimalText(place.lat) + ", " + decimalText(place.lon);
    }),
    active: 0,
    name: Title,
    choose: function (index) { go(shown[index]); },
    closed: function () { panel.remove(); },
  });
  if (places.length > shown.length) {
    // Said, so that a place missing from the list sends the user back to a fuller address.
    L.DomUtil.create("div", "candidates-more", panel).textContent =
      "ほか " + (places.length - shown.length) + " 件：住所を詳しく入力してください";
  }
  // The search was typed into the window's address box, which still has the keyboard: the
  // window hands it to the map, so that the arrows, Enter and Esc work on the list at once.
  callHost("FocusMap", []);
};

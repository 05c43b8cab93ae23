// The address of a reverse-geocoded point in the host's form: "日本 ", then prefecture,
// district and municipality from the municipality table, then the town part. Empty when
// the municipality is not in the table: a partial address would mislead the area lookup.
window.addressText = function (results) {
  "use strict";
  const NoTown = "－";
  if (!results)
    return "";
  const code = String(results.muniCd === undefined ? "" : results.muniCd).trim();
  if (!/^[0-9]{1,5}$/.test(code))
    return "";
  const names = window.SONDRAVA_MUNI_NAMES || {};
  const code5 = code.padStart(5, "0");
  if (!Object.prototype.hasOwnProperty.call(names, code5))
    return "";
  const town = typeof results.lv01Nm === "string" ? results.lv01Nm.trim() : "";
  return "日本 " + names[code5] + (town === NoTown ? "" : town);
};

// Coordinates typed or pasted into the address box. A text is a point only when all of it
// reads as one: two numbers, latitude first, as decimals or as degrees with minutes and
// seconds, each optionally marked with its hemisphere (N/S/E/W or 北緯/南緯/東経/西経; then
// both are marked and the marks give the order). Full-width digits, letters and separators
// count as their ASCII forms. Anything else is an address, however much it looks like
// numbers, so that a house number is never taken for a place on the globe.
window.pointText = (function () {
  "use strict";
  const Number = "\\d+(?:\\.\\d+)?";
  const Mark = "(?:北緯|南緯|東経|西経|[NSEW])";
  // Degrees with a degree sign, minutes and seconds optional; or a decimal with its sign.
  const Value =
    "(?:[-+]?" + Number + "|" + Number + "\\s*[°度](?:\\s*" + Number + "\\s*(?:'|′|分)" +
    "(?:\\s*" + Number + "\\s*(?:\"|''|′′|秒))?)?)";
  // A mark stands before or after the value, never on both sides.
  const Coordinate = "(?:" + Mark + "\\s*" + Value + "|" + Value + "(?:\\s*" + Mark + ")?)";
  const Whole = new RegExp(
    "^\\(?\\s*(" + Coordinate + ")(\\s*[,、]\\s*|\\s*)(" + Coordinate + ")\\s*\\)?$", "i");
  const Parts = new RegExp(
    "^(" + Mark + ")?\\s*(?:([-+])?(" + Number + ")|(" + Number + ")\\s*[°度](?:\\s*(" + Number +
    ")\\s*(?:'|′|分)(?:\\s*(" + Number + ")\\s*(?:\"|''|′′|秒))?)?)\\s*(" + Mark + ")?$", "i");
  const Negative = { S: true, W: true, 南緯: true, 西経: true };
  const Latitude = { N: true, S: true, 北緯: true, 南緯: true };
  const MinutesPerDegree = 60;
  // Far more than the longest point written out; a longer text is an address, and the
  // patterns above never see it (their work grows with the square of the length).
  const LongestPoint = 100;

  // What the user types with a Japanese input method: full-width forms, the ideographic
  // space, and the minus sign that is not a hyphen.
  function normalized(text) {
    return String(text).normalize("NFKC").replace(/−/g, "-").trim();
  }

  // One coordinate's value with its mark ("" without one); null when its parts do not fit
  // together: a sign beside a mark, decimals before a further part, 60 minutes or seconds.
  function coordinate(text) {
    const [, before, sign, decimal, degrees, minutes, seconds, after] = Parts.exec(text);
    const mark = (before || after || "").toUpperCase();
    if (mark !== "" && sign !== undefined)
      return null;
    let value;
    if (decimal !== undefined) {
      value = parseFloat(decimal);
    } else {
      if ((minutes !== undefined && degrees.includes(".")) || (seconds !== undefined && minutes.includes(".")))
        return null;
      const m = minutes === undefined ? 0 : parseFloat(minutes);
      const s = seconds === undefined ? 0 : parseFloat(seconds);
      if (m >= MinutesPerDegree || s >= MinutesPerDegree)
        return null;
      value = parseFloat(degrees) + m / MinutesPerDegree + s / (MinutesPerDegree * MinutesPerDegree);
    }
    const negative = sign === "-" || Negative[mark] === true;
    return { value: negative ? -value : value, mark: mark };
  }

  // { lat, lon } when the text is a point, null when it is to be searched as an address.
  return function (text) {
    if (String(text).length > LongestPoint)
      return null;
    const match = Whole.exec(normalized(text));
    if (match === null)
      return null;
    const first = coordinate(match[1]);
    const second = coordinate(match[3]);
    if (first === null || second === null)
      return null;
    if (first.mark === "" && second.mark === "") {
      // Without marks only a blank or a comma can end the first number.
      return match[2] === "" ? null : { lat: first.value, lon: second.value };
    }
    if (first.mark === "" || second.mark === "")
      return null;
    const firstIsLatitude = Latitude[first.mark] === true;
    if (firstIsLatitude === (Latitude[second.mark] === true))
      return null;
    return firstIsLatitude ? { lat: first.value, lon: second.value } : { lat: second.value, lon: first.value };
  };
})();

// The part of the globe the map's services cover: a point outside it is not looked up.
window.isInJapanWindow = function (point) {
  "use strict";
  return point.lat >= 20 && point.lat <= 46 && point.lon >= 122 && point.lon <= 154;
};

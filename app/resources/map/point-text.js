// Coordinates typed or pasted into the address box. A text is a point only when all of it
// reads as one: two numbers, latitude first, as decimals or as degrees with minutes and
// seconds, each optionally marked with its hemisphere (N/S/E/W or 北緯/南緯/東経/西経; then
// both are marked and the marks give the order) or labelled 緯度/経度 (a colon may follow);
// or a map link whose address holds the point (地理院地図's "#zoom/lat/lon", "@lat,lon,zoomz",
// "lat=…&lon=…"). Full-width digits, letters and separators count as their ASCII forms, and
// the marks word processors put in (’ ” for ′ ″, º for °) as the marks they stand for.
// Anything else is an address, however much it looks like numbers, so that a house number is
// never taken for a place on the globe.
window.pointText = (function () {
  "use strict";
  const Number = "\\d+(?:\\.\\d+)?";
  const Decimal = "\\d+\\.\\d+";
  // A hemisphere says the sign; a label says only which of the two the number is. A colon
  // may follow the Japanese words, as pages write them in tables.
  const Mark = "(?:(?:北緯|南緯|東経|西経|緯度|経度)\\s*:?|[NSEW])";
  // Degrees with a degree sign, minutes and seconds optional; or a decimal with its sign.
  const Value =
    "(?:[-+]?" + Number + "|" + Number + "\\s*[°度](?:\\s*" + Number + "\\s*(?:'|′|分)" +
    "(?:\\s*" + Number + "\\s*(?:\"|''|′′|秒))?)?)";
  // A mark stands before or after the value, never on both sides.
  const Coordinate = "(?:" + Mark + "\\s*" + Value + "|" + Value + "(?:\\s*" + Mark + ")?)";
  const Whole = new RegExp(
    "^\\(?\\s*(" + Coordinate + ")(\\s*[,、/]\\s*|\\s*)(" + Coordinate + ")\\s*\\)?$", "i");
  const Parts = new RegExp(
    "^(" + Mark + ")?\\s*(?:([-+])?(" + Number + ")|(" + Number + ")\\s*[°度](?:\\s*(" + Number +
    ")\\s*(?:'|′|分)(?:\\s*(" + Number + ")\\s*(?:\"|''|′′|秒))?)?)\\s*(" + Mark + ")?$", "i");
  const Hemispheres = { N: "N", S: "S", E: "E", W: "W", 北緯: "N", 南緯: "S", 東経: "E", 西経: "W" };
  const Negative = { S: true, W: true };
  const Latitude = { N: true, S: true, 緯度: true };
  const MinutesPerDegree = 60;
  const LargestLatitude = 90;
  // Far more than the longest point written out; a longer text is an address, and the
  // patterns above never see it (their work grows with the square of the length).
  const LongestPoint = 100;
  // Map links carry much else besides the point; their patterns work in one pass.
  const LongestLink = 2000;
  const Link = /^https?:\/\/\S+$/i;
  const SignedDecimal = "(-?\\d+(?:\\.\\d+)?)";
  const LinkForms = [
    // 地理院地図: #zoom/latitude/longitude/…
    { pattern: new RegExp("#\\d+/" + SignedDecimal + "/" + SignedDecimal + "(?:[/&?]|$)"), lat: 1, lon: 2 },
    // @latitude,longitude,zoomz
    { pattern: new RegExp("/@" + SignedDecimal + "," + SignedDecimal + ",\\d+(?:\\.\\d+)?z"), lat: 1, lon: 2 },
    // lat=…&lon=… (or lng), in either order
    { pattern: new RegExp("[?&#]lat=" + SignedDecimal + "&(?:lon|lng)=" + SignedDecimal + "(?:&|$)"), lat: 1, lon: 2 },
    { pattern: new RegExp("[?&#](?:lon|lng)=" + SignedDecimal + "&lat=" + SignedDecimal + "(?:&|$)"), lat: 2, lon: 1 },
  ];

  // What the user types with a Japanese input method: full-width forms, the ideographic
  // space, and the minus sign that is not a hyphen; and what word processors make of the
  // marks typed into them. º goes before NFKC, which would make it a letter o.
  function normalized(text) {
    return String(text)
      .replace(/º/g, "°")
      .normalize("NFKC")
      .replace(/−/g, "-")
      .replace(/[‘’]/g, "'")
      .replace(/[“”]/g, "\"")
      .trim();
  }

  // The label or hemisphere as one word: "緯度 :" is 緯度, "n" is N.
  function markOf(text) {
    const mark = (text || "").replace(/[\s:]/g, "").toUpperCase();
    return Hemispheres[mark] || mark;
  }

  // One coordinate's value with its mark ("" without one); null when its parts do not fit
  // together: a sign beside a hemisphere, decimals before a further part, 60 minutes or seconds.
  function coordinate(text) {
    const [, before, sign, decimal, degrees, minutes, seconds, after] = Parts.exec(text);
    const mark = markOf(before || after);
    if (Hemispheres[mark] !== undefined && sign !== undefined)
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

  // The point of a map link, or null when the link holds none.
  function linkPoint(text) {
    for (const form of LinkForms) {
      const match = form.pattern.exec(text);
      if (match !== null)
        return { lat: parseFloat(match[form.lat]), lon: parseFloat(match[form.lon]), swapped: false };
    }
    return null;
  }

  // Two numbers without marks. A slash is taken between decimals only, so that a date
  // ("12/25") stays a text to search. A first number beyond any latitude whose second could
  // be one was written longitude first: it is read the other way round, and said so.
  function unmarkedPoint(first, separator, second) {
    const between = separator.trim();
    if (between === "" && separator === "")
      return null;
    if (between === "/" && !(new RegExp("^-?" + Decimal + "$").test(first.text) &&
                             new RegExp("^-?" + Decimal + "$").test(second.text)))
      return null;
    if (Math.abs(first.value) > LargestLatitude && Math.abs(second.value) <= LargestLatitude)
      return { lat: second.value, lon: first.value, swapped: true };
    return { lat: first.value, lon: second.value, swapped: false };
  }

  // { lat, lon, swapped } when the text is a point, null when it is to be searched as an
  // address; swapped tells that the two numbers were read in the other order.
  return function (text) {
    const written = normalized(text);
    if (Link.test(written))
      return written.length > LongestLink ? null : linkPoint(written);
    if (String(text).length > LongestPoint)
      return null;
    const match = Whole.exec(written);
    if (match === null)
      return null;
    const first = coordinate(match[1]);
    const second = coordinate(match[3]);
    if (first === null || second === null)
      return null;
    if (first.mark === "" && second.mark === "") {
      first.text = match[1];
      second.text = match[3];
      return unmarkedPoint(first, match[2], second);
    }
    if (first.mark === "" || second.mark === "")
      return null;
    const firstIsLatitude = Latitude[first.mark] === true;
    if (firstIsLatitude === (Latitude[second.mark] === true))
      return null;
    return firstIsLatitude ? { lat: first.value, lon: second.value, swapped: false }
                           : { lat: second.value, lon: first.value, swapped: false };
  };
})();

// The part of the globe the map's services cover: a point outside it is not looked up.
window.isInJapanWindow = function (point) {
  "use strict";
  return point.lat >= 20 && point.lat <= 46 && point.lon >= 122 && point.lon <= 154;
};

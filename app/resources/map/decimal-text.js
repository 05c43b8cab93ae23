// Numbers leave the page as plain decimal text: "." as separator, never an exponent, at
// most six decimals (about 0.1 m for coordinates) and no trailing zeros.
window.decimalText = function (value) {
  "use strict";
  const text = Number(value).toFixed(6).replace(/\.?0+$/, "");
  return text === "-0" ? "0" : text;
};

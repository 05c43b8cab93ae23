// The page calls the host by navigating to the host's private scheme: tarvek:Name(a,b).
// The host decodes percent escapes before it splits the arguments at "," and ")", so
// neither can travel inside a text, not even encoded: texts carry the full-width forms
// instead. Texts are sent in double quotes (inner quotes doubled), which the host removes,
// so that an empty text, blanks at the ends or a trailing ";" arrive as they were.
// The host sees each navigation before it starts and refuses it, so calls made one right
// after the other all arrive, in order, and the page stays.
window.callHost = function (name, args) {
  "use strict";
  const encoded = args.map(function (value) {
    const text = typeof value === "number"
      ? decimalText(value)
      : '"' + String(value).replace(/,/g, "，").replace(/\)/g, "）").replace(/"/g, '""') + '"';
    return encodeURIComponent(text);
  });
  location.href = "tarvek:" + name + "(" + encoded.join(",") + ")";
};

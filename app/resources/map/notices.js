// Short messages over the map. A notice fades by itself unless it is lasting; the caller
// of a lasting one closes it. A text already on show is not shown twice.
window.showNotice = function (text, lasting) {
  "use strict";
  const FadeAfterMs = 3000;
  const RemoveAfterFadeMs = 400;
  const box = document.getElementById("notices");
  let notice = Array.prototype.find.call(box.children, function (element) {
    return element.textContent === text;
  });
  if (!notice) {
    notice = document.createElement("div");
    notice.className = "notice";
    notice.textContent = text;
    box.appendChild(notice);
  }
  notice.classList.remove("fading");
  clearTimeout(notice.fadeTimer);
  clearTimeout(notice.removeTimer);
  let closed = false;
  const close = function () {
    if (closed)
      return;
    closed = true;
    notice.classList.add("fading");
    notice.removeTimer = setTimeout(function () { notice.remove(); }, RemoveAfterFadeMs);
  };
  if (!lasting)
    notice.fadeTimer = setTimeout(close, FadeAfterMs);
  return { close: close };
};

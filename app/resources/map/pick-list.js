// A small list over the map to choose one entry from, by mouse or by keyboard: the arrows,
// Home and End move, Enter or Space choose, Esc closes without a choice. Only one list is
// open at a time; opening another closes the first.
window.PickList = (function () {
  "use strict";
  let open = null;
  let serial = 0;

  // Builds the list into parent and gives it the keyboard. request: labels (texts), active
  // (the index marked first), name (what the list is for, for screen readers), choose(index),
  // closed() (after every close, chosen or not). Returns the list's handle, whose finish()
  // closes it without a choice.
  function show(parent, request) {
    close();
    const id = "pick-list-" + ++serial;
    const list = document.createElement("div");
    list.className = "pick-list";
    list.setAttribute("role", "listbox");
    list.setAttribute("aria-label", request.name);
    list.tabIndex = 0;
    const options = request.labels.map(function (label, index) {
      const option = document.createElement("div");
      option.className = "pick-option";
      option.id = id + "-" + index;
      option.setAttribute("role", "option");
      option.textContent = label;
      option.title = label;
      option.addEventListener("mousemove", function () { mark(index); });
      option.addEventListener("click", function (event) {
        // The entry leaves the page with this click: the map must not take it for its own.
        event.stopPropagation();
        choose(index);
      });
      list.appendChild(option);
      return option;
    });
    let active = -1;
    const current = { finish: finish };

    function mark(index) {
      active = Math.max(0, Math.min(options.length - 1, index));
      options.forEach(function (option, each) {
        option.classList.toggle("active", each === active);
        option.setAttribute("aria-selected", each === active ? "true" : "false");
      });
      list.setAttribute("aria-activedescendant", options[active].id);
      options[active].scrollIntoView({ block: "nearest" });
    }

    function choose(index) {
      finish();
      request.choose(index);
    }

    function finish() {
      if (open !== current)
        return;
      open = null;
      list.remove();
      request.closed();
    }

    const Moves = {
      ArrowDown: function () { return active + 1; },
      ArrowUp: function () { return active - 1; },
      Home: function () { return 0; },
      End: function () { return options.length - 1; },
      PageDown: function () { return options.length - 1; },
      PageUp: function () { return 0; },
    };
    list.addEventListener("keydown", function (event) {
      if (event.altKey || event.ctrlKey || event.metaKey)
        return;
      if (Moves[event.key])
        mark(Moves[event.key]());
      else if (event.key === "Enter" || event.key === " ")
        choose(active);
      else if (event.key === "Escape")
        finish();
      else
        return;
      // Handled here: the map must not pan or zoom, nor the page scroll.
      event.preventDefault();
      event.stopPropagation();
    });

    parent.appendChild(list);
    mark(request.active);
    open = current;
    list.focus();
    return current;
  }

  // Closes the open list without a choice; false when none was open.
  function close() {
    if (open === null)
      return false;
    open.finish();
    return true;
  }

  return { show: show, close: close };
})();

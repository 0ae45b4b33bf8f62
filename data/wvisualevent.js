// Event viewer of the preview page: marks every element that carries an
// event handler attribute or property (onclick, onmouseover ...) and lists
// the handlers in a tooltip; run again to remove the marks.
(function () {
  var marks = document.querySelectorAll("[data-qf-event]");
  if (marks.length) {
    for (var i = 0; i < marks.length; i++) marks[i].remove();
    return;
  }
  var names = [];
  for (var k in HTMLElement.prototype) if (k.indexOf("on") === 0) names.push(k);
  var all = document.body ? document.body.getElementsByTagName("*") : [];
  for (var j = 0; j < all.length; j++) {
    var el = all[j], found = [];
    for (var n = 0; n < names.length; n++)
      if (typeof el[names[n]] === "function") found.push(names[n].substring(2));
    if (!found.length) continue;
    var r = el.getBoundingClientRect(), m = document.createElement("div");
    m.setAttribute("data-qf-event", "1");
    m.title = el.tagName.toLowerCase() + ": " + found.join(", ");
    m.textContent = found.length;
    m.style.cssText = "position:absolute;z-index:2147483647;font:bold 11px sans-serif;color:#fff;" +
      "background:#c0392b;border-radius:8px;padding:1px 5px;cursor:help";
    m.style.left = (r.left + window.pageXOffset) + "px";
    m.style.top = (r.top + window.pageYOffset) + "px";
    document.body.appendChild(m);
  }
})();

// Outlines every element of the page (run again to remove the outlines).
(function () {
  var id = "qf-outline-style", s = document.getElementById(id);
  if (s) { s.parentNode.removeChild(s); return; }
  s = document.createElement("style");
  s.id = id;
  s.textContent = "* { outline: 1px solid rgba(255, 0, 0, 0.45) !important; }";
  (document.head || document.documentElement).appendChild(s);
})();

// Preview page support of the editor: highlights the element or Markdown
// block under the editor's caret and reports clicked elements back as
// console messages ("QF Sync:" occurrence ":" tag, "MD Sync:" line ":").
// Run again before every call; it installs itself once per page.
(function () {
  if (window.__qfXRay) return;
  var boxes = [];
  function hideAll2() {
    for (var i = 0; i < boxes.length; i++)
      if (boxes[i].parentNode) boxes[i].parentNode.removeChild(boxes[i]);
    boxes = [];
  }
  function box(el, mode) {
    if (!el || !el.getBoundingClientRect || !document.body) return;
    var r = el.getBoundingClientRect();
    var b = document.createElement("div");
    b.setAttribute("data-qf-xray", "1");
    var s = b.style;
    s.position = "absolute";
    s.left = (r.left + window.pageXOffset - 2) + "px";
    s.top = (r.top + window.pageYOffset - 2) + "px";
    s.width = (r.width + 4) + "px";
    s.height = (r.height + 4) + "px";
    s.outline = "2px solid rgba(0, 120, 215, 0.9)";
    s.background = mode === 2 ? "rgba(0, 120, 215, 0.12)" : "transparent";
    s.pointerEvents = "none";
    s.zIndex = "2147483647";
    document.body.appendChild(b);
    boxes.push(b);
    if (r.bottom < 0 || r.top > window.innerHeight)
      el.scrollIntoView({ block: "center" });
  }
  function xRayElementByXPath(path, mode) {
    hideAll2();
    try {
      var r = document.evaluate(path, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null);
      box(r.singleNodeValue, mode);
    } catch (e) {}
  }
  function xRayElementBySourceIdx(idx, mode) {
    hideAll2();
    box(document.getElementsByTagName("*")[idx], mode);
  }
  function xRayInit(mode) { hideAll2(); }
  function syncMarkdownToElement(line, smooth) {
    var all = document.querySelectorAll("[data-source-line]"), best = null, bestLine = 0;
    for (var i = 0; i < all.length; i++) {
      var k = parseInt(all[i].getAttribute("data-source-line"), 10);
      if (k <= line && k >= bestLine) { bestLine = k; best = all[i]; }
    }
    var old = document.querySelectorAll(".qf-markdown-highlight");
    for (var j = 0; j < old.length; j++) old[j].classList.remove("qf-markdown-highlight");
    if (!best) return;
    best.classList.add("qf-markdown-highlight");
    var r = best.getBoundingClientRect();
    if (r.top < 0 || r.bottom > window.innerHeight)
      best.scrollIntoView({ block: "center", behavior: smooth ? "smooth" : "auto" });
  }
  document.addEventListener("click", function (ev) {
    var el = ev.target;
    if (!el || el.nodeType !== 1) return;
    if (document.body && document.body.classList.contains("qf-markdown-preview")) {
      var b = el.closest("[data-source-line]");
      if (b) console.log("MD Sync:" + b.getAttribute("data-source-line") + ":");
      return;
    }
    var tag = el.tagName.toLowerCase();
    var list = document.getElementsByTagName(tag);
    for (var i = 0; i < list.length; i++)
      if (list[i] === el) { console.log("QF Sync:" + (i + 1) + ":" + tag); break; }
  }, true);
  window.hideAll2 = hideAll2;
  window.xRayInit = xRayInit;
  window.xRayElementByXPath = xRayElementByXPath;
  window.xRayElementBySourceIdx = xRayElementBySourceIdx;
  window.syncMarkdownToElement = syncMarkdownToElement;
  window.__qfXRay = true;
})();

// X-Ray of the preview page: hovering an element frames it and shows its
// tag, id, classes and box size; clicking ends the X-Ray.
(function () {
  if (window.__qfWXRay) { window.__qfWXRay.stop(); return; }
  var frame = document.createElement("div"), label = document.createElement("div");
  frame.style.cssText = "position:absolute;pointer-events:none;z-index:2147483646;" +
    "outline:2px solid #e07000;background:rgba(224,112,0,0.12)";
  label.style.cssText = "position:absolute;pointer-events:none;z-index:2147483647;" +
    "font:12px/1.4 monospace;background:#222;color:#fff;padding:2px 6px;white-space:nowrap";
  document.body.appendChild(frame);
  document.body.appendChild(label);
  function describe(el) {
    var t = el.tagName.toLowerCase();
    if (el.id) t += "#" + el.id;
    if (typeof el.className === "string" && el.className.trim())
      t += "." + el.className.trim().split(/\s+/).join(".");
    var r = el.getBoundingClientRect();
    return t + "  " + Math.round(r.width) + " \u00d7 " + Math.round(r.height);
  }
  function over(ev) {
    var el = ev.target;
    if (!el || el === frame || el === label) return;
    var r = el.getBoundingClientRect();
    frame.style.left = (r.left + window.pageXOffset) + "px";
    frame.style.top = (r.top + window.pageYOffset) + "px";
    frame.style.width = r.width + "px";
    frame.style.height = r.height + "px";
    label.textContent = describe(el);
    label.style.left = (r.left + window.pageXOffset) + "px";
    label.style.top = Math.max(0, r.top + window.pageYOffset - 20) + "px";
  }
  function click(ev) { ev.preventDefault(); ev.stopPropagation(); stop(); }
  function stop() {
    document.removeEventListener("mouseover", over, true);
    document.removeEventListener("click", click, true);
    frame.remove();
    label.remove();
    window.__qfWXRay = null;
  }
  document.addEventListener("mouseover", over, true);
  document.addEventListener("click", click, true);
  window.__qfWXRay = { stop: stop };
})();

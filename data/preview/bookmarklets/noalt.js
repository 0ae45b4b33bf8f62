// Marks images that have no alternative text.
(function () {
  var imgs = document.getElementsByTagName("img");
  for (var i = 0; i < imgs.length; i++)
    if (!imgs[i].hasAttribute("alt")) imgs[i].style.outline = "3px dashed #d00";
})();

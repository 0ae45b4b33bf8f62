<!DOCTYPE html>
<html lang="en">
<head>
  <title>Caf&eacute;</title>
  <!-- a comment -->
  <style>
    /* embedded style */
    body > .main { color: #336699; margin: 0 auto; font-family: "DejaVu Sans"; width: 12px; }
  </style>
</head>
<body>
  <?php
  // embedded PHP
  $count = 42;
  echo "Count: " . $count;
  ?>
  <script>
    // embedded script
    var total = 42;
    if (total > 1) { alert("many"); }
  </script>
</body>
</html>

<!DOCTYPE html>
<html lang="en">

<head>
  <meta charset="utf-8">
  <title>Hello World</title>
</head>

<body>

<?php
  echo "<p>Hello World!</p>";
?>

</body>

</html>

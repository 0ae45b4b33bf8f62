<?php echo "hi"; ?>
<html><head><style>.box { margin: 0; }</style></head>
<body><img src="a.png"><script>function run() {}</script></body></html>

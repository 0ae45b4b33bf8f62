<p><?php echo $a; ?></p>
<?php
$s = "Hi $name";
if ($x) { return 1; } // c
?>
<script>if (x) /a/.test(y);</script>
<?php
$h = <<<EOT
Hello $name
EOT;
$n = 0x1F + 2.5;

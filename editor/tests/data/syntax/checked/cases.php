<p><?php echo $a; ?></p>
<?php
$s = "Hi $name";
if ($x) { return 1; } // c
?>
<script>if (x) /a/.test(y);</script>

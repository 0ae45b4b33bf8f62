<html><body title="it's">
<?php // x ?><a title="it's">
<?php
$pause = 1;
$narrative = 2;
$text = <<<EOT
function notAFunction() {}
  EOT is here
EOT;
$raw = <<< 'RAW'
class NotAClass {}
RAW;
function after() { $this->namespace = 'x'; $x = newFoo(); }
?>
<p>don't</p>
<?php function last() {} ?>

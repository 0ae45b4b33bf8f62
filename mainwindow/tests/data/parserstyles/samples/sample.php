<?php
// Counts the visitors of a page.
$count = 42;
$ratio = 0.5;
function greet($name) {
    return "Hello $name, visit number " . $count;
}
if ($count > 10) {
    echo greet('world');
}
?>

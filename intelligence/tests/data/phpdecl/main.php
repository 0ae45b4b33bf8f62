<?php
require_once 'lib/Foo.php';
use Lib\Foo;

$a = new Foo();
$b = $a;
$b->

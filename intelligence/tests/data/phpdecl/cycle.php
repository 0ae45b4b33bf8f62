<?php
class A extends B { public function fromA() {} }
class B extends A { public function fromB() {} }
$x = new A();
$x->

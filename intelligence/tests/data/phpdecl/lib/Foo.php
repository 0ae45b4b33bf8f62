<?php
namespace Lib;

class Base {
    public function baseMethod() {}
    public function shared() {}
}

class Foo extends Base {
    const LIMIT = 3;
    public $name;
    /**
     * Makes another.
     */
    public function make(): Foo { return new Foo(); }
    public function shared() {}
    public static function create() {}
}

<?php
namespace App\Models;

use Foo\Bar;
use Foo\Bar as Baz, Qux;
use function Foo\helper;
use const Foo\LIMIT;
use Lib\{Alpha, Beta as B};

/**
 * Makes things.
 * @return Factory
 */
function make($a, int $b = 2) {
    return new Factory();
}

abstract class Base extends Bar {
    const VERSION = 2;
    public function __construct(private int $x, protected ?string $name = null) {}
    abstract protected function run(): bool;
    public static function create(): static { return new static(); }
}

final class Child extends Base {
    /** @var int */
    public $count = 0;
    private static $cache;
    public function run(): bool { $this->count = 1; return true; }
}

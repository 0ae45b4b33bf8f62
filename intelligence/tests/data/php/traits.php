<?php
interface Shape { public function area(): float; }
trait Named {
    protected string $name = '';
    public function name() { return $this->name; }
}
enum Suit: string {
    case Hearts = 'H';
    case Spades = 'S';
    public function label(): string { return ucfirst($this->name); }
}
class Circle implements Shape {
    use Named, \Other\Logged;
    #[Pure] public function area(): float { return 3.14; }
    #[Attr('x]')]
    public function radius() { return 1; }
}
include 'a.php';
require_once __DIR__ . '/b.php';
define('APP_NAME', 'x');

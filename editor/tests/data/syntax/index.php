<!DOCTYPE html>
<html>
<head><style>p { color: <?= $color ?>; }</style></head>
<body class="<?php echo $cls; ?>">
<?php
#[Attribute(Attribute::TARGET_CLASS)]
enum Suit: string {
    case Hearts = 'H';
}
final readonly class Point {
    public function __construct(public int $x = 0, public ?float $y = null) {}
}
$r = match ($v) { 1, 2 => 'low', default => "high {$obj->name} $arr[0] $p->q ${x}" };
$n = 1_000 + 0x1F + 1.5e3;
foo(name: $n, other: PHP_EOL);
$s = "not the end ?> here"; // but this ends it ?> <b>bold</b>
<?php
/* block ?> comment */
$text = <<<EOT
  Dear $name, {$user->id}
  EOT;
$raw = <<<'RAW'
  no $vars here
RAW;
$y ??= $z?->w;
?>
<script>var x = <?= json_encode($a) ?>;</script>
<% asp %>
</body>
</html>

<?php if ($a): ?>
  <li class="<?= $c ?>" onclick="go(<?= $i ?>)"><?php echo htmlspecialchars($t, ENT_QUOTES); ?></li>
<?php endif; ?>
<?php
namespace App\Models;
use Foo\{Bar, Baz};
abstract class M extends Base implements I {
    const int X = 0b1010;
    public function __get(string $n): mixed { return $this->$n ?? static::$cache[$n]; }
}
$f = fn($x) => $x * 2;
echo "Price: {$p['a']} and \$notvar and $obj->a->b";
$sql = <<<SQL
    SELECT * FROM t WHERE id = {$id}
    SQL;
echo 'done';

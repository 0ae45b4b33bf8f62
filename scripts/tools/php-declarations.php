<?php
// Lists the named declarations PHP's own tokenizer finds in each file of a
// list (one path a line): "path<TAB>class<TAB>Name" for classes, interfaces,
// traits and enums, "path<TAB>function<TAB>name" for functions and methods.
// Anonymous classes and functions, "::class" and "use function" give none.
$files = file($argv[1], FILE_IGNORE_NEW_LINES | FILE_SKIP_EMPTY_LINES);
$skip = [T_WHITESPACE, T_COMMENT, T_DOC_COMMENT];
foreach ($files as $file) {
    $tokens = token_get_all(file_get_contents($file));
    $n = count($tokens);
    $prev = null; // the significant token before
    for ($i = 0; $i < $n; $i++) {
        $t = $tokens[$i];
        if (!is_array($t)) { $prev = $t; continue; }
        if (in_array($t[0], $skip, true)) continue;
        $kind = null;
        if (in_array($t[0], [T_CLASS, T_INTERFACE, T_TRAIT], true) || (defined('T_ENUM') && $t[0] === T_ENUM))
            $kind = 'class';
        elseif ($t[0] === T_FUNCTION)
            $kind = 'function';
        $before = $prev;
        $prev = $t;
        if ($kind === null) continue;
        if (is_array($before) && in_array($before[0], [T_NEW, T_DOUBLE_COLON, T_USE], true)) continue;
        for ($j = $i + 1; $j < $n; $j++) {
            $u = $tokens[$j];
            if (is_array($u) && in_array($u[0], $skip, true)) continue;
            if ($u === '&' || (is_array($u) && in_array($u[0], [T_AMPERSAND_FOLLOWED_BY_VAR_OR_VARARG, T_AMPERSAND_NOT_FOLLOWED_BY_VAR_OR_VARARG], true))) continue;
            if (is_array($u) && $u[0] === T_STRING)
                echo $file, "\t", $kind, "\t", $u[1], "\n";
            break;
        }
    }
}

<?php
// Shared by scripts/phpclasses.php and scripts/phpfunctions.php: the text of
// a type and of a parameter as the PHP data files write them.
function typeText($t) {
    return $t === null ? '' : (string)$t;
}
function paramText(ReflectionParameter $p) {
    $s = '';
    $type = typeText($p->getType());
    if ($type !== '') $s .= $type . ' ';
    if ($p->isPassedByReference()) $s .= '&';
    if ($p->isVariadic()) $s .= '...';
    $s .= '$' . $p->getName();
    if ($p->isOptional() && !$p->isVariadic()) {
        $d = null;
        try {
            if ($p->isDefaultValueAvailable()) {
                $d = $p->isDefaultValueConstant() ? $p->getDefaultValueConstantName()
                                                   : (is_array($p->getDefaultValue()) && !$p->getDefaultValue() ? '[]'
                                                      : var_export($p->getDefaultValue(), true));
            }
        } catch (Throwable $e) {
            $d = null;
        }
        if ($d !== null) $s .= ' = ' . str_replace(["\r", "\n"], ' ', $d);
    }
    return $s;
}
// The return type of a function or method: declared, else tentative, else "".
function returnText(ReflectionFunctionAbstract $f) {
    return $f->hasReturnType() ? typeText($f->getReturnType())
                               : ($f->hasTentativeReturnType() ? typeText($f->getTentativeReturnType()) : '');
}

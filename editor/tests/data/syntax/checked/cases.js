if (x) /foo/.test(y);
while (f(a)) /b+/g.exec(s);
for (let i = 0; i < n; i++) /x/.test(i);
a = (b + c) / 2 / d;
if (s == ")") /q/.test(s);
const t = `v ${ `w ${k}` } z`;
s = "it's" + 'a\'b';
n = 0x1F + 1.5e3 + 10n;
obj.default / 2;
/* block */ // line
class A { #p = 1; }
e = <div a="1">{x}</div>;

const r = [/a/, x / y, (/b/), !/c/.test(s)];
if (a && /d/.test(b)) return;
label: for (const [k, v] of Object.entries(o)) { continue label; }
const fn = async ({ a = 1, ...rest }) => { await import('./m.js'); };
x = y
/ 2;
const s = 'a\'b' + "c\"d" + `e\`f`;
let html = '<div>' + a + '</div>';

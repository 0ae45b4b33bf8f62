// Validates a style sheet with csstree-validator's validate() and prints the
// number of messages and the seconds of the validation itself (the file
// read and the module load are not timed).
import { readFileSync } from 'node:fs';
import { validate } from 'csstree-validator';

const file = process.argv[2];
const text = readFileSync(file, 'utf8');
const t0 = process.hrtime.bigint();
const messages = validate(text, file);
const t1 = process.hrtime.bigint();
process.stdout.write(`${messages.length} messages seconds=${(Number(t1 - t0) / 1e9).toFixed(4)}\n`);

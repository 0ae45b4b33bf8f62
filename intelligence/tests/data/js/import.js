import x from 'mod';
import { a, b } from "./local.js";
import 'side-effect';
const lazy = import('dyn');

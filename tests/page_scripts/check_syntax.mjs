// node check_syntax.mjs WRAPPER SCRIPT...: each script compiled (not run)
// inside the wrapper, as the program runs it; a syntax error is told at the
// script's own line.
import { readFileSync } from "node:fs";
import { Script } from "node:vm";
import { wrap } from "./wrapper.mjs";

const [wrapperFile, ...scripts] = process.argv.slice(2);
const wrapper = readFileSync(wrapperFile, "utf8");
let checked = 0;
let failed = 0;
for (const file of scripts) {
  const { text, bodyLine } = wrap(wrapper, readFileSync(file, "utf8"));
  try {
    new Script(text, { filename: file, lineOffset: 1 - bodyLine });
    checked += 1;
  } catch (error) {
    console.log(`syntax error in ${file}: ${error.stack.split("\n").slice(0, 3).join(" ")}`);
    failed += 1;
  }
}
console.log(`scripts: ${checked} passed, ${failed} failed`);
process.exit(failed === 0 && checked > 0 ? 0 : 1);

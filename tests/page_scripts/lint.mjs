// Lints every page script of the shell as it runs, with ESLint's recommended
// rules, useless assignments, and no name that the page does not have.
//
//   node lint.mjs LINTER_DIR SCRIPT... PAGE...
//
// LINTER_DIR holds the pinned ESLint (package-lock.json beside this file,
// installed there by scripts/test.sh). A SCRIPT is the body of a function the
// shell calls with `protocol`: one file, or section files joined with "+" in
// the order the build joins them (each ends with a line break); what is found
// is reported at its section's own line. A PAGE (.html) may hold no script
// of its own beyond a placeholder (%N) the shell fills with a script file.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, relative, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [linterDir, ...inputs] = process.argv.slice(2);
const require = createRequire(join(resolve(linterDir), "package.json"));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);
const { ESLint } = await load("eslint");
const js = (await load("@eslint/js")).default;
const browser = (await load("globals")).default.browser;

// The page's own names the scripts use (beyond the language's): add one as a
// script comes to use it. Each must be one the browser's window has.
const pageNames = [
  "window", "document", "location", "console", "setTimeout",
  "URL", "DOMParser", "XMLSerializer", "XPathResult", "NodeFilter", "Node",
  "Document", "Element", "Event", "EventTarget", "MouseEvent",
  "CSSStyleDeclaration", "CSSStyleSheet", "Crypto",
  "HTMLFrameElement", "HTMLIFrameElement", "HTMLLinkElement", "HTMLScriptElement",
  "HTMLUnknownElement",
  "KeyboardEvent", "MutationObserver", "Range", "CSSImportRule", "Screen", "Navigator", "navigator",
  "HTMLElement", "HTMLInputElement", "HTMLTextAreaElement", "HTMLSelectElement", "HTMLFormElement",
  "HTMLTableElement", "HTMLTableSectionElement", "HTMLTableRowElement", "HTMLFieldSetElement", "HTMLMapElement",
  "HTMLObjectElement", "HTMLAllCollection",
];
const unknown = pageNames.filter((name) => !Object.hasOwn(browser, name));
if (unknown.length) {
  console.error(`not names of a page: ${unknown.join(", ")}`);
  process.exit(2);
}

const eslint = new ESLint({
  overrideConfigFile: true,
  overrideConfig: [
    js.configs.recommended,
    {
      linterOptions: { reportUnusedDisableDirectives: "error" },
      languageOptions: {
        // The engine's language (Chromium 102 in Qt 6.4): nothing newer parses.
        ecmaVersion: 2022,
        sourceType: "script",
        // The file is a function's body: it may return, and its declarations
        // are that function's.
        parserOptions: { ecmaFeatures: { globalReturn: true } },
        globals: Object.fromEntries([...pageNames, "protocol"].map((name) => [name, "readonly"])),
      },
      rules: { "no-useless-assignment": "error" },
    },
  ],
});

const root = process.cwd();
// A section in more than one script is reported once.
const findings = new Set();
let scripts = 0;
for (const input of inputs) {
  if (input.endsWith(".html")) {
    const page = readFileSync(input, "utf8");
    for (const match of page.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/gi)) {
      if (!/^\s*%\d+\s*$/.test(match[1])) {
        const line = page.slice(0, match.index).split("\n").length;
        findings.add(`${relative(root, input)}:${line}: a script of its own: put it in a .js file, so that it is checked`);
      }
    }
    for (const match of page.matchAll(/\son[a-z]+\s*=/gi)) {
      const line = page.slice(0, match.index).split("\n").length;
      findings.add(`${relative(root, input)}:${line}: an event handler attribute: set it from a script file`);
    }
    continue;
  }
  // Sections joined as the build joins them, each one's first line noted.
  const sections = [];
  let text = "";
  for (const file of input.split("+")) {
    sections.push({ file, firstLine: text.split("\n").length });
    text += readFileSync(file, "utf8");
    if (!text.endsWith("\n")) text += "\n";
  }
  const where = (line) => {
    const section = sections.findLast((s) => s.firstLine <= line);
    return `${relative(root, section.file)}:${line - section.firstLine + 1}`;
  };
  const [result] = await eslint.lintText(text, { filePath: join(root, "page-script.js") });
  for (const message of result.messages) {
    findings.add(`${where(message.line ?? 1)}:${message.column ?? 1}: ${message.message} (${message.ruleId ?? "parse"})`);
  }
  scripts += 1;
}
for (const finding of findings) console.log(finding);
console.log(`page scripts: ${scripts} linted, ${findings.size} findings`);
process.exit(findings.size === 0 && scripts > 0 ? 0 : 1);

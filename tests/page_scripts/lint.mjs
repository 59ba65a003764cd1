// Lints every page script of the shell as it runs, with ESLint's recommended
// rules, useless assignments, and no name that the page does not have.
//
//   node lint.mjs LINTER_DIR WRAPPER SCRIPT... PAGE...
//
// LINTER_DIR holds the pinned ESLint (package-lock.json beside this file,
// installed there by scripts/test.sh). A SCRIPT is the body of a function the
// shell calls with `protocol`, linted inside the WRAPPER as it runs: one
// file, or a joined script's manifest (.sections.json, written by the build)
// whose sections are joined in its order; what is found is reported at its
// section's own line. Each section is also linted alone, seeing only the
// names that the sections its header says it uses give: a name of another
// section it does not say it uses, or a section it says it uses and uses
// none of the names of, is a finding (a section that gives no names is used
// for what it sets up on the page). A PAGE (.html) may hold no script of its own
// beyond a placeholder (%N) the shell fills with a script file.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, relative, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { wrap } from "./wrapper.mjs";

const [linterDir, wrapperFile, ...inputs] = process.argv.slice(2);
const require = createRequire(join(resolve(linterDir), "package.json"));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);
const { ESLint, Linter } = await load("eslint");
const wrapper = readFileSync(wrapperFile, "utf8");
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

const languageOptions = (names) => ({
  // The engine's language (Chromium 102 in Qt 6.4): nothing newer parses.
  ecmaVersion: 2022,
  sourceType: "script",
  globals: Object.fromEntries(names.map((name) => [name, "readonly"])),
});
const eslint = new ESLint({
  overrideConfigFile: true,
  overrideConfig: [
    js.configs.recommended,
    {
      linterOptions: { reportUnusedDisableDirectives: "error" },
      languageOptions: languageOptions(pageNames),
      // A script that needs no constant leaves the wrapper's `protocol` alone.
      rules: { "no-useless-assignment": "error", "no-unused-vars": ["error", { argsIgnorePattern: "^protocol$" }] },
    },
  ],
});
// A section alone, with the page's names and those its header lets it see
// (a name only looked at with typeof too: typeof throws on a name whose
// section comes later).
const sectionLinter = new Linter();
const verifyAlone = (section, seen) => {
  const { text, bodyLine } = wrap(wrapper, readFileSync(section.file, "utf8"));
  const messages = sectionLinter.verify(text, {
    linterOptions: { reportUnusedDisableDirectives: "off" },
    languageOptions: languageOptions([...pageNames, ...seen]),
    rules: { "no-undef": ["error", { typeof: true }] },
  });
  const scopes = sectionLinter.getSourceCode().scopeManager;
  // The names the section declares for the sections after it: those of the
  // wrapper's function.
  const declared = scopes.scopes[1]?.variables.map((variable) => variable.name) ?? [];
  return { messages, bodyLine, globals: scopes.globalScope.set, declared };
};
const lintSectionAlone = (section, sections) => {
  const givenBy = new Map(sections.map((s) => [s.name, s.gives]));
  const seen = section.uses.flatMap((used) => givenBy.get(used) ?? []);
  const { messages, bodyLine, globals } = verifyAlone(section, seen);
  const found = [];
  const at = (line) => `${relative(root, section.file)}:${line - bodyLine + 1}`;
  for (const message of messages) {
    const name = /'([^']+)' is not defined/.exec(message.message)?.[1];
    const owner = name && sections.find((s) => s !== section && s.gives.includes(name));
    const declarer = name && !owner && sections.find((s) => s !== section && s.declared.includes(name));
    let advice = ` (${message.ruleId ?? "parse"})`;
    if (owner) advice = `: ${owner.name} gives it; put ${owner.name} in the "// uses:" line`;
    else if (declarer) advice = `: ${declarer.name} declares it; put it in the "// gives:" line of ${declarer.name}`
      + (section.uses.includes(declarer.name) ? "" : ` and ${declarer.name} in the "// uses:" line of this one`);
    found.push(`${at(message.line ?? 1)}:${message.column ?? 1}: ${message.message.replace(/\.$/, "")}${advice}`);
  }
  if (messages.some((message) => message.fatal)) return found;
  // A section that gives no names is used for what it sets up on the page
  // (a member that this one wraps or hides), which no name shows.
  for (const used of section.uses) {
    const given = givenBy.get(used) ?? [];
    if (given.length && !given.some((name) => globals.get(name)?.references.length))
      found.push(`${at(bodyLine)}:1: its header says it uses ${used}, but it uses none of the names ${used} gives`);
  }
  return found;
};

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
  const sections = input.endsWith(".sections.json")
    ? JSON.parse(readFileSync(input, "utf8")).sections
    : [{ name: input, file: input, uses: [], gives: [] }];
  let body = "";
  for (const section of sections) {
    section.firstLine = body.split("\n").length;
    body += readFileSync(section.file, "utf8");
    if (!body.endsWith("\n")) body += "\n";
  }
  const { text, bodyLine } = wrap(wrapper, body);
  const where = (line) => {
    const section = sections.findLast((s) => s.firstLine <= line - bodyLine + 1) ?? sections[0];
    return `${relative(root, section.file)}:${line - bodyLine + 1 - section.firstLine + 1}`;
  };
  if (input.endsWith(".sections.json")) {
    for (const section of sections) section.declared = verifyAlone(section, []).declared;
    for (const section of sections) {
      for (const finding of lintSectionAlone(section, sections)) findings.add(finding);
    }
  }
  const [result] = await eslint.lintText(text, { filePath: join(root, "page-script.js") });
  for (const message of result.messages) {
    findings.add(`${where(message.line ?? 1)}:${message.column ?? 1}: ${message.message} (${message.ruleId ?? "parse"})`);
  }
  scripts += 1;
}
for (const finding of findings) console.log(finding);
console.log(`page scripts: ${scripts} linted, ${findings.size} findings`);
process.exit(findings.size === 0 && scripts > 0 ? 0 : 1);

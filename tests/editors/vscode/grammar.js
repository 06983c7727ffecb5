// The VS Code extension's highlighting, as VS Code's own tokenizer (vscode-textmate with
// vscode-oniguruma) reads the grammars of the unpacked extension: the scopes of chosen
// places of the editor example. Run by tests/editors/vscode-test; exits with 1 on any
// difference.
'use strict';

const fs = require('fs');
const path = require('path');

const [toolsModules, extensionDir, work] = process.argv.slice(2);
const textmate = require(path.join(toolsModules, 'vscode-textmate'));
const oniguruma = require(path.join(toolsModules, 'vscode-oniguruma'));

// file, line (from 1), the text whose first character is looked at, the innermost scope.
const cases = [
  ['traps.kvx', 1, 'C     TRAPS', 'comment.line.fortran'],
  ['traps.kvx', 2, '*:', 'meta.preprocessor.dropped.kvx'],
  ['traps.kvx', 4, 'PROGRAM', 'keyword.control.fortran'],
  ['traps.kvx', 5, 'REAL', 'storage.type.fortran'],
  ['traps.kvx', 7, ';', 'keyword.operator.split.kvx'],
  ['traps.kvx', 7, '1', 'constant.numeric.fortran'],
  ['traps.kvx', 10, ';B', 'string.quoted.single.fortran'],
  ['traps.kvx', 10, 'NPTS', 'source.kvx'],
  ['kalvo.syn', 1, '*', 'comment.line.asterisk.kalvosyn'],
  ['kalvo.syn', 3, 'NPTS', 'variable.other.target.kalvosyn'],
  ['kalvo.syn', 3, '10', 'string.unquoted.synonym.kalvosyn'],
  ['kalvo.syn', 3, '/NPTS', 'punctuation.separator.delimiter.kalvosyn'],
];

async function main() {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
  const wasm = fs.readFileSync(path.join(toolsModules, 'vscode-oniguruma', 'release', 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      const entry = manifest.contributes.grammars.find((g) => g.scopeName === scopeName);
      if (!entry) return null;
      const file = path.join(extensionDir, entry.path);
      return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
  });
  const scopeOf = { 'traps.kvx': 'source.kvx', 'kalvo.syn': 'source.kalvosyn' };
  const faults = [];
  for (const [file, line, text, expected] of cases) {
    const grammar = await registry.loadGrammar(scopeOf[file]);
    const lines = fs.readFileSync(path.join(work, file), 'utf8').split('\n');
    let stack = textmate.INITIAL;
    let scopes = null;
    for (let i = 0; i < line; i++) {
      const result = grammar.tokenizeLine(lines[i], stack);
      stack = result.ruleStack;
      if (i === line - 1) {
        const column = lines[i].indexOf(text);
        const token = result.tokens.find((t) => t.startIndex <= column && column < t.endIndex);
        scopes = token ? token.scopes : [];
      }
    }
    const innermost = scopes[scopes.length - 1];
    if (innermost !== expected) {
      faults.push(
        `${file}:${line} ${JSON.stringify(text)}: ${innermost} (${scopes.join(' ')}), not ${expected}`,
      );
    }
  }
  if (faults.length) throw new Error('the grammars give other scopes:\n' + faults.join('\n'));
  console.log(`VS Code extension: ${cases.length} places highlighted as expected`);
}

main().catch((error) => {
  console.error(error && error.message ? error.message : error);
  process.exit(1);
});

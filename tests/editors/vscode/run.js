// editors/vscode/extension.js with the real vscode-languageclient against kalvo-lsp, in node,
// on the editor example: kalvo-check's findings as the diagnostics of the document, the
// settings of the extension as the server reads them, hover and go to definition through
// the providers that the client registers, and the end of the server. VS Code itself is
// fake-vscode.js. Run by tests/editors/vscode-test; exits with 1 on any difference.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const Module = require('module');
const path = require('path');

const [lspBinary, checkBinary, work, extensionDir] = process.argv.slice(2);
const timeoutMs = 20000;

const vscode = require('./fake-vscode.js');
const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === 'vscode') return vscode;
  return load.call(this, request, ...rest);
};

// kalvo-check's report on the example, one object a finding.
function checkFindings(source, synonyms) {
  const run = childProcess.spawnSync(checkBinary, ['--synonyms', synonyms, source], {
    encoding: 'utf8',
  });
  assert.ok(run.status === 0 || run.status === 1, 'kalvo-check: ' + run.stderr);
  return run.stdout
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => {
      const m = /^(.*?):(\d+):(\d+): (\w+): (.*) \[-W([\w-]+)\]$/.exec(line);
      assert.ok(m, 'kalvo-check wrote a line that is no finding: ' + line);
      // The example is ASCII: kalvo-check's byte columns are the editor's characters.
      return {
        line: Number(m[2]) - 1,
        character: Number(m[3]) - 1,
        severity: m[4] === 'error' ? 'Error' : 'Warning',
        code: m[6],
        source: 'kalvo-check',
        message: m[5],
      };
    });
}

function documentFindings(uri) {
  const severities = Object.keys(vscode.DiagnosticSeverity);
  const collections = [...vscode.state.collections.values()];
  const diagnostics = collections.flatMap((c) => c.get(uri) || []);
  return diagnostics
    .map((d) => ({
      line: d.range.start.line,
      character: d.range.start.character,
      severity: severities.find((s) => vscode.DiagnosticSeverity[s] === d.severity),
      code: typeof d.code === 'object' ? d.code.value : d.code,
      source: d.source,
      message: d.message,
    }))
    .sort((a, b) => a.line - b.line || a.character - b.character);
}

async function waitFor(what, condition) {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const token = new vscode.CancellationTokenSource().token;

async function main() {
  const source = path.join(work, 'traps.kvx');
  const synonyms = path.join(work, 'kalvo.syn');
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));

  // The settings' defaults are the manifest's, as in VS Code; the command is the built one.
  for (const [key, property] of Object.entries(manifest.contributes.configuration.properties)) {
    vscode.state.settings[key] = property.default;
  }
  vscode.state.settings['kalvo.server.command'] = lspBinary;
  vscode.state.folders.push({ uri: vscode.Uri.file(work), name: 'example', index: 0 });
  const document = new vscode.TextDocument(source, 'kvx', fs.readFileSync(source, 'utf8'));
  vscode.state.documents.push(document);

  assert.deepStrictEqual(
    manifest.activationEvents.sort(),
    manifest.contributes.languages.map((l) => 'onLanguage:' + l.id).sort(),
    'the extension starts for each of its languages',
  );
  const extension = require(path.join(extensionDir, manifest.main));
  const context = { subscriptions: [] };
  const client = await extension.activate(context);
  assert.deepStrictEqual(client.initializeResult.serverInfo.name, 'kalvo-lsp');

  // The example's three traps, exactly kalvo-check's findings.
  const expected = checkFindings(source, synonyms);
  assert.deepStrictEqual(
    expected.map((f) => f.code),
    ['line-length', 'tab-continuation', 'split-in-string'],
  );
  await waitFor('the diagnostics', () => documentFindings(document.uri.toString()).length > 0);
  assert.deepStrictEqual(documentFindings(document.uri.toString()), expected, 'diagnostics');

  // Hover on the target NPTS: what kalvo writes for the line and the definition.
  const line = 9;
  const character = document.lineAt(line).text.indexOf('NPTS');
  const hover = await vscode.state.providers
    .get('hover')
    .provideHover(document, new vscode.Position(line, character), token);
  const text = hover.contents.map((c) => c.value || c).join('\n');
  for (const part of ["      PRINT *, 'A\n\tB', 10", '/NPTS/10/']) {
    assert.ok(text.includes(part), 'hover shows ' + JSON.stringify(part) + ':\n' + text);
  }

  // Go to definition: the line of NPTS in the synonym file.
  let definition = await vscode.state.providers
    .get('definition')
    .provideDefinition(document, new vscode.Position(line, character), token);
  if (Array.isArray(definition)) definition = definition[0];
  assert.deepStrictEqual(
    {
      uri: (definition.uri || definition.targetUri).fsPath,
      line: (definition.range || definition.targetSelectionRange).start.line,
    },
    { uri: synonyms, line: 2 },
    'definition of NPTS',
  );

  // A change of the settings reaches the server: with the line length 132 the long
  // statement fits.
  vscode.state.settings['kalvo.lineLength'] = 132;
  vscode.events.configuration.fire({ affectsConfiguration: (section) => section === 'kalvo' });
  const fitting = expected.filter((f) => f.code !== 'line-length');
  await waitFor('the diagnostics with the line length 132', () =>
    JSON.stringify(documentFindings(document.uri.toString())) === JSON.stringify(fitting),
  );
  // Nothing the server or the client said was a warning or an error.
  assert.deepStrictEqual(vscode.state.messages, [], 'messages shown');

  await extension.deactivate();
  assert.strictEqual(client.state, 1 /* stopped */, 'the client stopped the server');
}

main().then(
  () => {
    console.log('VS Code extension: diagnostics, hover and definition as expected');
    process.exit(0);
  },
  (error) => {
    console.error(error && error.stack ? error.stack : error);
    if (vscode.output.lines.length) console.error('--- the client log\n' + vscode.output.lines.join(''));
    process.exit(1);
  },
);

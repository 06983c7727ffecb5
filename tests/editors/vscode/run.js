// editors/vscode/extension.js with the real vscode-languageclient against kalvo-lsp, in node,
// on the editor example: kalvo-check's findings as the diagnostics of the document, the
// settings of the extension as the server reads them, hover and go to definition through
// the providers that the client registers, and the end of the server. VS Code itself is
// fake-vscode.js. Run by tests/editors/vscode-test; exits with 1 on any difference.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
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
function checkFindings(source, synonyms, options = []) {
  const run = childProcess.spawnSync(checkBinary, [...options, '--synonyms', synonyms, source], {
    encoding: 'utf8',
  });
  assert.ok(run.status === 0 || run.status === 1, 'kalvo-check: ' + run.stderr);
  return run.stdout
    .split('\n')
    // A note tells how to fix the finding above it; the server has no diagnostic for it.
    .filter((line) => line !== '' && !line.includes(': note: '))
    .map((line) => {
      const m = /^(.*?):(\d+):(\d+): (\w+): (.*) \[-W([\w-]+)\]$/.exec(line);
      assert.ok(m, 'kalvo-check wrote a line that is no finding: ' + line);
      // The example is ASCII: kalvo-check's byte columns are the editor's characters.
      return {
        file: m[1],
        line: Number(m[2]) - 1,
        character: Number(m[3]) - 1,
        severity: m[4] === 'error' ? 'Error' : 'Warning',
        code: m[6],
        source: 'kalvo-check',
        message: m[5],
      };
    });
}

// The same on texts of the example (such as the unsaved text of its documents), saved in a
// folder of their own; a message that names the synonym file names it as the server knows
// it. Only the source's findings.
function checkTexts(sourceText, synonymText, options) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvo-vscode-'));
  const source = path.join(folder, 'traps.kvx');
  const synonyms = path.join(folder, 'kalvo.syn');
  fs.writeFileSync(source, sourceText);
  fs.writeFileSync(synonyms, synonymText);
  const findings = checkFindings(source, synonyms, options).filter((f) => f.file === source);
  fs.rmSync(folder, { recursive: true });
  return findings.map((f) => ({
    ...f,
    message: f.message.split(synonyms).join(path.join(work, 'kalvo.syn')),
  }));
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
  const expected = checkFindings(source, synonyms).map(({ file, ...f }) => f);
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
  await waitFor(
    'the diagnostics with the line length 132',
    () => JSON.stringify(documentFindings(document.uri.toString())) === JSON.stringify(fitting),
  );
  // The synonym file opened, with a longer synonym of NPTS in its unsaved text: the client
  // sends it (its language is the manifest's for kalvo.syn), and the source is checked again
  // with it.
  const synonymLanguage = manifest.contributes.languages.find((l) =>
    (l.filenames || []).includes('kalvo.syn'),
  ).id;
  const longer = fs
    .readFileSync(synonyms, 'utf8')
    .replace('/NPTS/10/', '/NPTS/' + '9'.repeat(130) + '/');
  const synonymDocument = new vscode.TextDocument(synonyms, synonymLanguage, longer);
  vscode.state.documents.push(synonymDocument);
  vscode.events.open.fire(synonymDocument);
  const withLonger = checkTexts(document.getText(), longer, ['--line-length=132']).map(
    ({ file, ...f }) => f,
  );
  assert.deepStrictEqual(
    withLonger.map((f) => f.code),
    ['tab-continuation', 'split-in-string', 'line-length'],
  );
  await waitFor(
    'the diagnostics with the unsaved synonym file',
    () => JSON.stringify(documentFindings(document.uri.toString())) === JSON.stringify(withLonger),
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
    if (vscode.output.lines.length)
      console.error('--- the client log\n' + vscode.output.lines.join(''));
    process.exit(1);
  },
);

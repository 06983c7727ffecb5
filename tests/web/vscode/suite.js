// Runs inside VS Code for the web (the extension host's worker), with the web extension
// of editors/vscode and a workspace holding examples/editor's traps.kvx and kalvo.syn, and
// expect.json: what the findings must be. A failed check throws, which fails the run.
'use strict';

const vscode = require('vscode');

function fail(message) {
  throw new Error(message);
}

async function waitFor(what, probe, milliseconds) {
  const until = Date.now() + milliseconds;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) fail('timed out waiting for ' + what());
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function codeOf(diagnostic) {
  const code = diagnostic.code;
  return String(code && code.value !== undefined ? code.value : code);
}

// The findings as LINE:CODE, lines counted from 1, sorted.
function codes(uri) {
  return vscode.languages
    .getDiagnostics(uri)
    .map((d) => d.range.start.line + 1 + ':' + codeOf(d))
    .sort();
}

function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Waits until the findings of uri are want, at most expect.waitMs milliseconds.
function findingsOf(uri, expect) {
  return (label, want) =>
    waitFor(() => label + ' ' + JSON.stringify(want) + ' (now ' + JSON.stringify(codes(uri)) + ')',
            () => same(codes(uri), want), expect.waitMs);
}

function hoverText(hovers) {
  return hovers
    .flatMap((hover) => hover.contents)
    .map((content) => (typeof content === 'string' ? content : content.value))
    .join('\n');
}

async function run() {
  const folder = vscode.workspace.workspaceFolders[0].uri;
  const expect = JSON.parse(
    new TextDecoder().decode(await vscode.workspace.fs.readFile(vscode.Uri.joinPath(folder, 'expect.json'))),
  );
  // The extension starts on the first .kvx; activated here, a failure to start shows.
  const extension = vscode.extensions.getExtension('kalvo.kalvo');
  if (!extension) fail('the extension kalvo.kalvo is not installed');
  await extension.activate();
  const uri = vscode.Uri.joinPath(folder, 'traps.kvx');
  const document = await vscode.workspace.openTextDocument(uri);
  const editor = await vscode.window.showTextDocument(document);
  // The extension's languages, as its grammars and the server's selector want them.
  if (document.languageId !== 'kvx') fail('traps.kvx is ' + document.languageId);
  const synonymDocument = await vscode.workspace.openTextDocument(vscode.Uri.joinPath(folder, 'kalvo.syn'));
  if (synonymDocument.languageId !== 'kalvosyn') fail('kalvo.syn is ' + synonymDocument.languageId);

  // The findings of kalvo-check, with the synonyms of the workspace's kalvo.syn.
  const findings = findingsOf(uri, expect);
  await findings('the findings', expect.findings);

  // Hover on line 9 (J = 2;1 + 5): what kalvo writes for it.
  const hovers = await vscode.commands.executeCommand('vscode.executeHoverProvider', uri,
                                                      new vscode.Position(8, 8));
  const hover = hoverText(hovers);
  if (!hover.includes('kalvo writes:') || !hover.includes('J = 2')) fail('hover: ' + hover);

  // Definition of B2 on line 8: its line in kalvo.syn.
  const b2 = document.lineAt(7).text.indexOf('B2');
  const locations = await vscode.commands.executeCommand('vscode.executeDefinitionProvider', uri,
                                                         new vscode.Position(7, b2 + 1));
  const target = locations && locations[0];
  const targetUri = target && (target.uri || target.targetUri);
  const targetRange = target && (target.range || target.targetRange);
  if (!targetUri || !targetUri.path.endsWith('/kalvo.syn') || targetRange.start.line !== 1) {
    fail('definition: ' + JSON.stringify(locations));
  }

  // References from B2's line in kalvo.syn: its use on line 8.
  const synonyms = vscode.Uri.joinPath(folder, 'kalvo.syn');
  const references = await vscode.commands.executeCommand('vscode.executeReferenceProvider',
                                                          synonyms, new vscode.Position(1, 1));
  const uses = (references || []).map((r) => r.uri.path.split('/').pop() + ':' + (r.range.start.line + 1));
  if (!uses.includes('traps.kvx:8')) fail('references: ' + JSON.stringify(uses));

  // The outline names the program unit; an inlay hint shows what B2 becomes.
  const symbols = await vscode.commands.executeCommand('vscode.executeDocumentSymbolProvider', uri);
  if (!(symbols || []).some((symbol) => symbol.name.includes('TRAPS'))) {
    fail('outline: ' + JSON.stringify(symbols));
  }
  const hints = await vscode.commands.executeCommand('vscode.executeInlayHintProvider', uri,
                                                     new vscode.Range(7, 0, 8, 0));
  const hintText = (hints || []).map((hint) =>
    typeof hint.label === 'string' ? hint.label : hint.label.map((part) => part.value).join(''));
  if (!hintText.some((text) => text.includes('1000000'))) fail('inlay hints: ' + JSON.stringify(hintText));

  // An edit: a second trap of the same kind, and its finding follows.
  await editor.edit((edit) => edit.insert(new vscode.Position(9, 0), '      J = 3;2 + 6\n'));
  await findings('the findings after the edit', expect.afterEdit);

  // The quick fix of the tab-continuation on line 9, applied.
  const diagnostic = vscode.languages
    .getDiagnostics(uri)
    .find((d) => d.range.start.line === 8 && codeOf(d) === 'tab-continuation');
  const actions = await vscode.commands.executeCommand('vscode.executeCodeActionProvider', uri,
                                                       diagnostic.range, vscode.CodeActionKind.QuickFix.value);
  const fix = (actions || []).find((action) => action.edit);
  if (!fix) fail('no quick fix: ' + JSON.stringify(actions));
  if (!(await vscode.workspace.applyEdit(fix.edit))) fail('the quick fix was not applied');
  if (document.lineAt(8).text !== '      J = 2;  1 + 5') fail('after the fix: ' + document.lineAt(8).text);
  await findings('the findings after the fix', expect.afterFix);

  // A folder made on disk, its kalvo.syn never opened in the editor: the server reads it
  // through the editor's file system, and again when it changes.
  const sub = vscode.Uri.joinPath(folder, 'sub');
  const subSynonyms = vscode.Uri.joinPath(sub, 'kalvo.syn');
  const long = '/LONG/' + Array.from({length: 7}, (_, i) => (i + 1) * 1000000).join(' + ') + '/\n';
  await vscode.workspace.fs.writeFile(subSynonyms, new TextEncoder().encode(long));
  const subSource = vscode.Uri.joinPath(sub, 'a.kvx');
  await vscode.workspace.fs.writeFile(subSource, new TextEncoder().encode('      X = LONG * 2\n      END\n'));
  await vscode.window.showTextDocument(await vscode.workspace.openTextDocument(subSource));
  const subFindings = findingsOf(subSource, expect);
  await subFindings('the findings of sub/a.kvx', expect.subFindings);
  await vscode.workspace.fs.writeFile(subSynonyms, new TextEncoder().encode('/LONG/7/\n'));
  await subFindings('the findings of sub/a.kvx after its kalvo.syn changed', expect.subAfterChange);
}

module.exports = { run };

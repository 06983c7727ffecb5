// kalvo-lsp in VS Code for the web: the server is kalvo-lsp compiled to WebAssembly
// (dist/web/server-worker.js), in a Web Worker behind vscode-languageclient/browser. It
// reads the synonym files and sources of the workspace from the worker's own file system,
// which this side fills from the editor's file system and keeps up to date.
//
// The worker's file system has paths, as kalvo-lsp's file: URIs want them, where the
// editor's URIs may have any scheme: an editor URI scheme://authority/path is the server's
// file:///scheme/authority/path, and back.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/browser');
const { serverSettings } = require('../server_settings.js');

const kPattern = '**/*.{kvx,syn}';

let client = null;
let worker = null;

function serverPath(uri) {
  return '/' + uri.scheme + '/' + (uri.authority || '-') + uri.path;
}

function toServer(uri) {
  return vscode.Uri.from({ scheme: 'file', path: serverPath(uri) }).toString();
}

function fromServer(text) {
  const uri = vscode.Uri.parse(text);
  if (uri.scheme !== 'file') return uri;
  const parts = uri.path.split('/');
  if (parts.length < 3) return uri;
  const authority = parts[2] === '-' ? '' : parts[2];
  return vscode.Uri.from({ scheme: parts[1], authority, path: '/' + parts.slice(3).join('/') });
}

// Puts the files' content (or their removal) into the worker's file system; the worker
// takes messages in order, so the server sees them before anything sent afterwards.
async function mirror(uris, removed) {
  const files = [];
  for (const uri of uris) {
    if (removed) {
      files.push([serverPath(uri), null]);
      continue;
    }
    try {
      files.push([serverPath(uri), await vscode.workspace.fs.readFile(uri)]);
    } catch (error) {
      files.push([serverPath(uri), null]);
    }
  }
  if (worker && files.length > 0) worker.postMessage({ kalvoFiles: files });
}

async function activate(context) {
  worker = new Worker(
    vscode.Uri.joinPath(context.extensionUri, 'dist/web/server-worker.js').toString(true),
  );
  await mirror(await vscode.workspace.findFiles(kPattern), false);
  const clientOptions = {
    documentSelector: [{ language: 'kvx' }, { language: 'kalvosyn' }],
    initializationOptions: { kalvo: serverSettings(vscode) },
    uriConverters: { code2Protocol: toServer, protocol2Code: fromServer },
    middleware: {
      workspace: {
        configuration: (params) =>
          params.items.map((item) => (item.section === 'kalvo' ? serverSettings(vscode) : null)),
        // The file goes into the worker first, then the news that it changed.
        didChangeWatchedFile: async (event, next) => {
          await mirror([event.uri], event.type === vscode.FileChangeType.Deleted);
          return next(event);
        },
      },
    },
  };
  client = new LanguageClient('kalvo-lsp', 'kalvo-lsp', clientOptions, worker);
  context.subscriptions.push({ dispose: () => deactivate() });
  // Files the server does not watch itself (a source that no open document uses yet).
  const watcher = vscode.workspace.createFileSystemWatcher(kPattern);
  watcher.onDidCreate((uri) => mirror([uri], false));
  watcher.onDidChange((uri) => mirror([uri], false));
  watcher.onDidDelete((uri) => mirror([uri], true));
  context.subscriptions.push(watcher);
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (client && event.affectsConfiguration('kalvo')) {
        client.sendNotification('workspace/didChangeConfiguration', {
          settings: { kalvo: serverSettings(vscode) },
        });
      }
    }),
  );
  await client.start();
  return client;
}

function deactivate() {
  if (!client) return undefined;
  const stopping = client.stop().finally(() => {
    if (worker) worker.terminate();
    worker = null;
  });
  client = null;
  return stopping;
}

module.exports = { activate, deactivate };

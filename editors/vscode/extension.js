// kalvo-lsp in VS Code: the .kvx sources and kalvo.syn of every workspace folder are
// attached to one kalvo-lsp, started with the command of kalvo.server.command.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client = null;

// A setting's value where the user set it, else undefined: a default sent along would
// override the project's .kalvo-checkrc, which holds beneath the settings.
function userValue(configuration, key) {
  const seen = configuration.inspect(key);
  if (!seen) return configuration.get(key);
  for (const scope of [
    'workspaceFolderLanguageValue',
    'workspaceLanguageValue',
    'globalLanguageValue',
    'workspaceFolderValue',
    'workspaceValue',
    'globalValue',
  ]) {
    if (seen[scope] !== undefined) return seen[scope];
  }
  return undefined;
}

// The section kalvo as the server reads it: the settings that are set, without the
// command, which is the client's own.
function serverSettings() {
  const configuration = vscode.workspace.getConfiguration('kalvo');
  const settings = {};
  const synonyms = configuration.get('synonyms');
  if (synonyms) settings.synonyms = synonyms;
  const baseline = configuration.get('baseline');
  if (baseline) settings.baseline = baseline;
  for (const key of ['lineLength', 'checks']) {
    const value = userValue(configuration, key);
    if (value !== undefined) settings[key] = value;
  }
  return settings;
}

async function activate(context) {
  const command = vscode.workspace.getConfiguration('kalvo').get('server.command') || 'kalvo-lsp';
  const serverOptions = { command, args: [] };
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'kvx' },
      { scheme: 'file', language: 'kalvosyn' },
    ],
    initializationOptions: { kalvo: serverSettings() },
    // workspace/configuration is answered with the same object.
    middleware: {
      workspace: {
        configuration: (params, token, next) =>
          params.items.map((item) => (item.section === 'kalvo' ? serverSettings() : null)),
      },
    },
  };
  client = new LanguageClient('kalvo-lsp', 'kalvo-lsp', serverOptions, clientOptions);
  context.subscriptions.push({ dispose: () => deactivate() });
  // A change of the settings is sent as the same object too.
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (client && event.affectsConfiguration('kalvo')) {
        client.sendNotification('workspace/didChangeConfiguration', {
          settings: { kalvo: serverSettings() },
        });
      }
    }),
  );
  await client.start();
  return client;
}

function deactivate() {
  if (!client) return undefined;
  const stopping = client.stop();
  client = null;
  return stopping;
}

module.exports = { activate, deactivate };

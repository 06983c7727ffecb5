// kalvo-lsp in VS Code: the .kvx sources and kalvo.syn of every workspace folder are
// attached to one kalvo-lsp, started with the command of kalvo.server.command.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const { serverSettings } = require('./server_settings.js');

let client = null;

async function activate(context) {
  const command = vscode.workspace.getConfiguration('kalvo').get('server.command') || 'kalvo-lsp';
  const serverOptions = { command, args: [] };
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'kvx' },
      { scheme: 'file', language: 'kalvosyn' },
    ],
    initializationOptions: { kalvo: serverSettings(vscode) },
    // workspace/configuration is answered with the same object.
    middleware: {
      workspace: {
        configuration: (params, token, next) =>
          params.items.map((item) => (item.section === 'kalvo' ? serverSettings(vscode) : null)),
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
  const stopping = client.stop();
  client = null;
  return stopping;
}

module.exports = { activate, deactivate };

// Builds the web extension's files into an extension folder (a copy of editors/vscode):
// dist/web/extension.js, extension.js here with vscode-languageclient/browser bundled in
// by esbuild, and dist/web/server-worker.js, the WebAssembly server kalvo-lsp-web.js with
// server-worker.js behind it; its package.json gets the entry "browser" beside "main".
// The folder is then one extension for both the desktop and the web (vsce packages it as
// it is); editors/vscode itself stays the desktop extension, which needs no WebAssembly
// build.
//
//   node build.js KALVO-LSP-WEB.JS NODE_MODULES EXTENSION-FOLDER [TEST-SUITE OUT]
// NODE_MODULES holds esbuild and vscode-languageclient; TEST-SUITE, a module run inside
// VS Code for the web, is bundled to OUT the same way.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [moduleFile, nodeModules, extension, suite, suiteOut] = process.argv.slice(2);
if (!moduleFile || !nodeModules || !extension) {
  console.error('usage: node build.js KALVO-LSP-WEB.JS NODE_MODULES EXTENSION-FOLDER [SUITE OUT]');
  process.exit(2);
}
const esbuild = require(path.join(path.resolve(nodeModules), 'esbuild'));
const dist = path.join(extension, 'dist', 'web');
fs.mkdirSync(dist, { recursive: true });

function bundle(entry, outfile) {
  esbuild.buildSync({
    entryPoints: [entry],
    outfile,
    bundle: true,
    format: 'cjs',
    platform: 'browser',
    target: 'es2020',
    external: ['vscode'],
    nodePaths: [path.resolve(nodeModules)],
    logLevel: 'warning',
  });
}

bundle(path.join(__dirname, 'extension.js'), path.join(dist, 'extension.js'));
fs.writeFileSync(
  path.join(dist, 'server-worker.js'),
  fs.readFileSync(moduleFile, 'utf8') + '\n;\n' +
    fs.readFileSync(path.join(__dirname, 'server-worker.js'), 'utf8'),
);
const manifestFile = path.join(extension, 'package.json');
const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
// Beside "main", in the order a reader expects.
const withBrowser = {};
for (const [key, value] of Object.entries(manifest)) {
  if (key === 'browser') continue;
  withBrowser[key] = value;
  if (key === 'main') withBrowser.browser = './dist/web/extension.js';
}
fs.writeFileSync(manifestFile, JSON.stringify(withBrowser, null, 2) + '\n');
if (suite && suiteOut) bundle(suite, suiteOut);

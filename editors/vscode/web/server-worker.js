// The worker that runs kalvo-lsp: its WebAssembly module (kalvo-lsp-web.js, put in front
// of this file by build.js) is handed each message the client posts and posts each message
// the server sends. A message {kalvoFiles: [[path, bytes or null], ...]} from the
// extension writes (or removes) files of the worker's file system instead.
/* global createKalvoLspModule */
'use strict';

const pending = [];
let server = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function writeFile(FS, path, bytes) {
  const parts = path.split('/').filter(Boolean);
  let folder = '';
  for (const part of parts.slice(0, -1)) {
    folder += '/' + part;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  }
  if (bytes === null) {
    if (FS.analyzePath(path).exists) FS.unlink(path);
  } else {
    FS.writeFile(path, bytes);
  }
}

function feed(m, message) {
  const body = encoder.encode(JSON.stringify(message));
  const pointer = m._malloc(body.length || 1);
  let sent;
  try {
    m.HEAPU8.set(body, pointer);
    const at = m._kalvo_lsp_feed(pointer, body.length);
    sent = decoder.decode(m.HEAPU8.slice(at, at + m._kalvo_lsp_sent_size()));
  } finally {
    m._free(pointer);
  }
  for (const text of sent.split('\0')) {
    if (text !== '') postMessage(JSON.parse(text));
  }
  if (m._kalvo_lsp_exit_status() >= 0) close();
}

function take(message) {
  if (message && message.kalvoFiles) {
    for (const [path, bytes] of message.kalvoFiles) writeFile(server.FS, path, bytes);
  } else {
    feed(server, message);
  }
}

onmessage = (event) => {
  if (server) take(event.data);
  else pending.push(event.data);
};

createKalvoLspModule({ print: () => {}, printErr: (text) => console.warn(text) }).then((m) => {
  server = m;
  for (const message of pending.splice(0)) take(message);
});

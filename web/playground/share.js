// What a share link carries: the synonym file, the source and the options, as JSON,
// compressed (deflate) and written in base64url behind "#v1=" in the URL fragment, which
// no server ever sees.
(function (root) {
  'use strict';

  const kPrefix = '#v1=';
  // Longer links are cut or refused on the way by many mail, chat and issue trackers.
  const kMaxLink = 32000;

  async function pipe(bytes, stream) {
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const chunks = [];
    const reader = stream.readable.getReader();
    for (;;) {
      const {value, done} = await reader.read();
      if (done) break;
      chunks.push(value);
    }
    const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters that base64url has not');
    const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4);
    const binary = atob(padded);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The fragment for `state` ({synonyms, source, options}), or an Error whose message tells
  // why there is none.
  async function encode(state) {
    const json = new TextEncoder().encode(JSON.stringify(state));
    const packed = await pipe(json, new CompressionStream('deflate'));
    const fragment = kPrefix + toBase64Url(packed);
    if (fragment.length > kMaxLink) {
      return new Error('The texts are too long for a link: it would take ' + fragment.length +
                       ' characters, and a link takes at most ' + kMaxLink +
                       '. Share the files instead.');
    }
    return fragment;
  }

  // The state a fragment carries; null for a fragment that carries none (empty or another
  // kind); an Error telling what is wrong with a damaged one.
  async function decode(fragment) {
    if (!fragment || fragment === '#') return null;
    if (!fragment.startsWith(kPrefix)) return null;
    if (fragment.length > kMaxLink) {
      return new Error('This link is ' + fragment.length + ' characters long, more than a ' +
                       'link may carry (' + kMaxLink + '); it was not made here.');
    }
    try {
      const bytes = await pipe(fromBase64Url(fragment.slice(kPrefix.length)),
                               new DecompressionStream('deflate'));
      const state = JSON.parse(new TextDecoder('utf-8', {fatal: true}).decode(bytes));
      if (typeof state !== 'object' || state === null || typeof state.source !== 'string' ||
          typeof state.synonyms !== 'string') {
        throw new Error('it does not hold a source and a synonym file');
      }
      return state;
    } catch (error) {
      return new Error('This link is damaged (' + (error.message || String(error)) +
                       '): was it cut short when it was copied? The page starts from the ' +
                       'example instead.');
    }
  }

  const api = {encode, decode, kMaxLink, kPrefix};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.KalvoShare = api;
})(typeof self !== 'undefined' ? self : this);

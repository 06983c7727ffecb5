// The playground's worker: kalvo and kalvo-check in the WebAssembly module, off the page's
// thread. The page builds it from worker-source.js, which holds the module, web/kalvo.js
// and this file, so that it starts from a page opened from disk too.
//
// Messages in: {id, source, synonyms, checkOptions}. Out: {ready, checks} once, then
// {id, result, milliseconds} for each, or {id, error}; the result's findings are left to
// the page (Kalvo.findingsOf of its checkReport).
/* global Kalvo, createKalvoModule */
'use strict';

const started = Kalvo.create(createKalvoModule);

// The checks that kalvo-check names in its help: [name, on by default, summary].
function checksOf(kalvo) {
  const help = new TextDecoder('latin1').decode(kalvo.run('kalvo-check', {args: ['--help']}).console);
  const checks = [];
  let inList = false;
  for (const line of help.split('\n')) {
    if (line.startsWith('Checks')) inList = true;
    else if (inList && line.trim() === '') break;
    else if (inList) {
      const match = /^  ([* ]) (\S+)\s+(.*)$/.exec(line);
      if (match) checks.push([match[2], match[1] === '*', match[3]]);
    }
  }
  return checks;
}

started.then(
    (kalvo) => postMessage({ready: true, checks: checksOf(kalvo)}),
    (error) => postMessage({ready: false, error: String(error)}));

onmessage = async (event) => {
  const {id, source, synonyms, checkOptions} = event.data;
  try {
    const kalvo = await started;
    const begin = performance.now();
    const result = kalvo.preprocess({source, synonyms, checkOptions, withFindings: false});
    // The byte arrays are handed over, not copied: the .for text of a long source is large.
    const bytes = [result.output, result.console, result.stderr].filter((b) => b && b.buffer);
    postMessage({id, result, milliseconds: performance.now() - begin},
                [...new Set(bytes.map((b) => b.buffer))]);
  } catch (error) {
    postMessage({id, error: String(error && error.stack || error)});
  }
};

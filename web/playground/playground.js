// The playground page: two editors, and what kalvo and kalvo-check make of them, worked
// out in a worker as one types. window.playground gives the tests the state and the last
// result.
/* global Kalvo, KalvoShare, KalvoTerminal, KalvoHighlight, kalvoWorkerSource */
'use strict';

(function () {
  const kExampleSynonyms = [
    '* One /target/synonym/ a line.',
    '/B2/1000000 + 2000000 + 3000000 + 4000000 + 5000000 + 6000000 + 70/',
    '/NPTS/10/',
    '',
  ].join('\n');
  const kExampleSource = [
    'C     TRAPS: EACH OF THE LAST THREE STATEMENTS COMPILES, AND NONE MEANS',
    '*:    what it seems to say (this line is dropped by kalvo).',
    '      PROGRAM TRAPS',
    '      REAL A, C, X',
    '      INTEGER J',
    '      A = 1; C = 2',
    '      X = A + B2 * C',
    '      J = 2;1 + 5',
    "      PRINT *, 'A;B', NPTS",
    '      END',
    '',
  ].join('\n');
  const kDelay = 120;

  const $ = (id) => document.getElementById(id);
  const started = performance.now();
  const state = {checks: [], checkStates: new Map(), lineLength: '72', showCrlf: false};
  // firstShownMs: when the first results were on the page, in ms from the start of the
  // navigation (the page's time origin), which is what a user waits for.
  const page = {state, result: null, readyMs: null, firstShownMs: null, runs: 0, ready: false};
  window.playground = page;

  const worker = new Worker(URL.createObjectURL(
      new Blob([kalvoWorkerSource], {type: 'text/javascript'})));
  let nextId = 0;
  let latestId = 0;
  let timer = 0;

  function showMessage(text, isError) {
    const box = $('message');
    box.textContent = text;
    box.className = isError ? 'error' : '';
    box.hidden = !text;
  }

  function checkOptions() {
    const options = [];
    for (const [name, on, defaultOn] of state.checks.map(
             ([n, d]) => [n, state.checkStates.has(n) ? state.checkStates.get(n) : d, d])) {
      if (on !== defaultOn) options.push((on ? '-W' : '-Wno-') + name);
    }
    if (state.lineLength !== '72') options.push('--line-length=' + state.lineLength);
    return options;
  }

  function currentState() {
    const options = {lineLength: state.lineLength, showCrlf: state.showCrlf,
                     checks: Object.fromEntries(state.checkStates)};
    return {synonyms: $('synonyms').value, source: $('source').value, options};
  }

  function applyState(shared) {
    $('synonyms').value = shared.synonyms;
    $('source').value = shared.source;
    const options = shared.options || {};
    state.lineLength = ['72', '80', '132', 'none'].includes(options.lineLength) ?
        options.lineLength : '72';
    state.showCrlf = options.showCrlf === true;
    state.checkStates = new Map(Object.entries(options.checks || {})
                                    .filter(([, on]) => typeof on === 'boolean'));
    $('line-length').value = state.lineLength;
    $('show-crlf').checked = state.showCrlf;
  }

  function renderChecks() {
    const box = $('checks');
    box.textContent = '';
    for (const [name, defaultOn, summary] of state.checks) {
      const label = document.createElement('label');
      label.title = summary;
      const input = document.createElement('input');
      input.type = 'checkbox';
      input.dataset.check = name;
      input.checked = state.checkStates.has(name) ? state.checkStates.get(name) : defaultOn;
      input.addEventListener('change', () => {
        state.checkStates.set(name, input.checked);
        schedule(0);
      });
      label.append(input, ' -W' + name);
      box.append(label);
    }
  }

  function marksFor(findings, file) {
    const marks = new Map();
    for (const finding of findings) {
      if (finding.file !== file) continue;
      if (marks.get(finding.line) !== 'error') marks.set(finding.line, finding.severity);
    }
    return marks;
  }

  function highlight() {
    const findings = page.result ? page.result.findings : [];
    $('source-editor').querySelector('pre').innerHTML =
        KalvoHighlight.source($('source').value, $('synonyms').value, marksFor(findings, 'prog.kvx'));
    $('synonyms-editor').querySelector('pre').innerHTML =
        KalvoHighlight.synonymFile($('synonyms').value, marksFor(findings, 'kalvo.syn'));
    syncScroll('source');
    syncScroll('synonyms');
  }

  function syncScroll(id) {
    const area = $(id);
    const pre = area.parentElement.querySelector('pre');
    pre.scrollTop = area.scrollTop;
    pre.scrollLeft = area.scrollLeft;
  }

  function latin1(bytes) {
    return new TextDecoder('latin1').decode(bytes);
  }

  function renderOutput() {
    const result = page.result;
    const out = $('output');
    if (!result) return;
    const text = result.output ? latin1(result.output) : '';
    if (state.showCrlf) {
      out.innerHTML = text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
                          .replace(/\r\n/g, '<span class="crlf">␍␊</span>\n')
                          .replace(/\r/g, '<span class="crlf">␍</span>');
    } else {
      out.textContent = text.replace(/\r\n/g, '\n');
    }
  }

  // What kalvo's stop says, and the exit status it gives.
  function renderStop(result, screen) {
    const stop = $('stop');
    const line = KalvoTerminal.stopLine(screen);
    stop.textContent = '— ' + line + ' (exit status ' + result.status + ')';
    stop.className = result.status === 0 ? 'stop' : 'stop failed';
  }

  function renderFindings(result) {
    const list = $('findings');
    list.textContent = '';
    $('finding-count').textContent =
        '(' + result.findings.length + (result.findings.length === 1 ? ' finding)' : ' findings)');
    if (result.findings.length === 0) {
      const item = document.createElement('li');
      item.className = 'none';
      item.textContent = result.checkStatus === 0 ? 'Nothing found.' : result.checkErrors;
      list.append(item);
    }
    for (const finding of result.findings) {
      const item = document.createElement('li');
      item.className = finding.severity;
      item.dataset.file = finding.file;
      item.dataset.line = finding.line;
      item.textContent = finding.file + ':' + finding.line + ':' + finding.column + ': ' +
          finding.severity + ': ' + finding.message + (finding.check ? ' [-W' + finding.check + ']' : '');
      // The notes (the fix, or the finding's second place) show when the pointer rests on it.
      item.title = finding.notes.map((note) => note.file + ':' + note.line + ':' + note.column +
                                     ': note: ' + note.message).join('\n');
      item.addEventListener('click', () => goTo(finding));
      list.append(item);
    }
  }

  function goTo(finding) {
    const area = $(finding.file === 'kalvo.syn' ? 'synonyms' : 'source');
    const lines = area.value.split('\n');
    let offset = 0;
    for (let i = 0; i < finding.line - 1 && i < lines.length; ++i) offset += lines[i].length + 1;
    const at = offset + Math.max(0, finding.column - 1);
    area.focus();
    area.setSelectionRange(at, at);
    const lineHeight = parseFloat(getComputedStyle(area).lineHeight) || 19;
    area.scrollTop = Math.max(0, (finding.line - 3) * lineHeight);
    syncScroll(area.id);
  }

  function show(result, milliseconds) {
    page.result = result;
    ++page.runs;
    if (page.firstShownMs === null) page.firstShownMs = performance.now();
    const screen = KalvoTerminal.screenOf(result.console);
    $('console').textContent = screen.join('\n');
    renderOutput();
    renderStop(result, screen);
    renderFindings(result);
    highlight();
    $('download').disabled = !result.output;
    $('status').textContent = 'kalvo and kalvo-check took ' + milliseconds.toFixed(1) + ' ms';
    $('options-summary').textContent = checkOptions().join(' ') || '(defaults)';
  }

  function run() {
    if (!page.ready) return;
    const id = ++nextId;
    latestId = id;
    page.pending = id;
    worker.postMessage({id, source: $('source').value, synonyms: $('synonyms').value,
                        checkOptions: checkOptions()});
  }

  function schedule(delay) {
    clearTimeout(timer);
    timer = setTimeout(run, delay);
  }

  worker.onmessage = (event) => {
    const data = event.data;
    if (data.ready !== undefined) {
      if (!data.ready) {
        showMessage('kalvo could not be started: ' + data.error, true);
        return;
      }
      state.checks = data.checks;
      renderChecks();
      page.ready = true;
      page.readyMs = performance.now() - started;
      document.body.dataset.ready = 'true';
      run();
      return;
    }
    if (data.id !== latestId) return;  // a later text is on its way
    page.pending = 0;
    if (data.error) {
      showMessage('kalvo failed inside the page: ' + data.error, true);
      return;
    }
    data.result.findings = Kalvo.findingsOf(data.result.checkReport);
    show(data.result, data.milliseconds);
  };
  worker.onerror = (event) => showMessage('kalvo could not be started: ' + event.message, true);

  for (const id of ['source', 'synonyms']) {
    $(id).addEventListener('input', () => {
      highlight();
      schedule(kDelay);
    });
    $(id).addEventListener('scroll', () => syncScroll(id));
    $(id).addEventListener('keydown', (event) => {
      if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
      // A tab is a character of the dialect (a tab in the label field), not a way out.
      event.preventDefault();
      document.execCommand('insertText', false, '\t');
    });
  }
  $('line-length').addEventListener('change', () => {
    state.lineLength = $('line-length').value;
    schedule(0);
  });
  $('show-crlf').addEventListener('change', () => {
    state.showCrlf = $('show-crlf').checked;
    renderOutput();
  });
  $('download').addEventListener('click', () => {
    if (!page.result || !page.result.output) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([page.result.output], {type: 'text/plain'}));
    link.download = 'prog.for';
    document.body.append(link);
    link.click();
    link.remove();
  });
  $('share').addEventListener('click', async () => {
    const fragment = await KalvoShare.encode(currentState());
    if (fragment instanceof Error) {
      showMessage(fragment.message, true);
      return;
    }
    history.replaceState(null, '', fragment);
    page.shared = location.href;
    try {
      await navigator.clipboard.writeText(location.href);
      showMessage('The link is in the address bar and on the clipboard.', false);
    } catch (error) {
      showMessage('The link is in the address bar.', false);
    }
  });

  async function load() {
    const shared = await KalvoShare.decode(location.hash);
    if (shared instanceof Error) {
      showMessage(shared.message, true);
      applyState({synonyms: kExampleSynonyms, source: kExampleSource});
    } else if (shared) {
      applyState(shared);
    } else {
      applyState({synonyms: kExampleSynonyms, source: kExampleSource});
    }
    if (state.checks.length > 0) renderChecks();
    highlight();
    page.loaded = true;
    run();
  }
  window.addEventListener('hashchange', load);
  load();
})();

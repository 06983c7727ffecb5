// The playground (build-wasm/playground) in Debian's chromium, headless, opened from disk
// and driven by puppeteer-core as a user would: typing a source with a trap, sharing a
// link and following it, a damaged link, pasting 10,000 lines, a run that stops, the
// download of prog.for. What kalvo and kalvo-check give there must be what the native
// programs give for the same files (KALVO_BINARY, KALVO_CHECK_BINARY; default build/).
//
//   node --test tests/web/playground_test.js
//
// KALVO_WEB_NODE_MODULES: where puppeteer-core is installed (tools/ci-web puts it in
// build-wasm/npm-web/node_modules); KALVO_CHROMIUM: the browser (/usr/bin/chromium). The
// screenshot of the example goes to build-wasm/playground-screenshot.png.
'use strict';

const assert = require('node:assert');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const root = path.resolve(__dirname, '../..');
const modules = path.resolve(root, process.env.KALVO_WEB_NODE_MODULES ||
                                       'build-wasm/npm-web/node_modules');
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const pageUrl = 'file://' + path.join(root, 'build-wasm/playground/index.html');
const kalvoBinary = process.env.KALVO_BINARY || path.join(root, 'build/kalvo');
const checkBinary = process.env.KALVO_CHECK_BINARY || path.join(root, 'build/kalvo-check');

// What the native programs give for `files` (name to text): prog.for's bytes, kalvo's
// exit status and kalvo-check's report with `checkOptions`.
function native(files, checkOptions = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvo-playground-'));
  try {
    for (const [name, text] of Object.entries(files)) {
      fs.writeFileSync(path.join(folder, name), text, 'latin1');
    }
    let status = 0;
    try {
      execFileSync(kalvoBinary, ['prog'], {cwd: folder, stdio: 'ignore'});
    } catch (error) {
      status = error.status;
    }
    let report;
    try {
      report = execFileSync(checkBinary, checkOptions.concat(['prog']), {cwd: folder});
    } catch (error) {
      report = error.stdout;
    }
    const forFile = path.join(folder, 'prog.for');
    return {
      output: fs.existsSync(forFile) ? fs.readFileSync(forFile) : null,
      status,
      report: report.toString('latin1'),
    };
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

let browser;
const requests = [];

async function openPage(url = pageUrl) {
  const page = await browser.newPage();
  await page.setViewport({width: 1300, height: 900});
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => requests.push('pageerror: ' + error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.playground && window.playground.result &&
                                 !window.playground.pending, {timeout: 20000});
  return page;
}

// Waits for the result of the page's texts as they are now.
async function settled(page, runsBefore) {
  await page.waitForFunction(
      (before) => window.playground.runs > before && !window.playground.pending,
      {timeout: 30000}, runsBefore);
}

async function replaceText(page, id, text) {
  const runs = await page.evaluate(() => window.playground.runs);
  await page.evaluate((id, text) => {
    const area = document.getElementById(id);
    area.value = text;
    area.dispatchEvent(new Event('input', {bubbles: true}));
  }, id, text);
  await settled(page, runs);
}

function pageResult(page) {
  return page.evaluate(() => {
    const r = window.playground.result;
    return {
      output: r.output ? Array.from(r.output) : null,
      status: r.status,
      report: r.checkReport,
      listed: Array.from(document.querySelectorAll('#findings li')).map((li) => li.textContent),
      notes: Array.from(document.querySelectorAll('#findings li')).map((li) => li.title),
      marked: Array.from(document.querySelectorAll('#source-editor .finding-warning, ' +
                                                   '#source-editor .finding-error'))
                  .map((line) => Number(line.dataset.n)),
      stop: document.getElementById('stop').textContent,
      console: document.getElementById('console').textContent,
      message: document.getElementById('message').hidden ? '' :
                                                           document.getElementById('message').textContent,
    };
  });
}

test.before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.KALVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
});

test.after(async () => {
  if (browser) await browser.close();
});

test('the example: its findings listed and marked, the .for text and the screenshot', async () => {
  const page = await openPage();
  const files = await page.evaluate(() => ({
    'kalvo.syn': document.getElementById('synonyms').value,
    'prog.kvx': document.getElementById('source').value,
  }));
  const want = native(files);
  const got = await pageResult(page);
  assert.deepStrictEqual(Buffer.from(got.output), want.output);
  assert.strictEqual(got.report, want.report);
  // Each finding is listed, with the note lines below it as its notes.
  const lines = want.report.trimEnd().split('\n');
  assert.deepStrictEqual(got.listed, lines.filter((line) => !/: note: /.test(line)));
  assert.deepStrictEqual(got.notes, [
    'prog.kvx:7:15: note: continue the statement on a continuation line: \'%\', five blanks ' +
        'and a mark in column 6',
    'prog.kvx:8:13: note: a label cannot follow \';\': give this statement a line of its own',
    '',
  ]);
  assert.deepStrictEqual(got.marked, [7, 8, 9]);
  assert.strictEqual(got.stop, '— Stop - Program terminated. (exit status 0)');
  assert.match(got.console, /^\nKalvo V1\.23 F-77 prepocessor\.\nSynonyms defined\.   \n/);
  await page.screenshot({path: path.join(root, 'build-wasm/playground-screenshot.png')});
  await page.close();
});

test('typing a source with a trap shows the finding and native kalvo\'s .for text', async () => {
  const page = await openPage();
  await replaceText(page, 'synonyms', '/NPTS/10/\n');
  await replaceText(page, 'source', '');
  const runs = await page.evaluate(() => window.playground.runs);
  await page.focus('#source');
  await page.keyboard.type('      N = NPTS\n      J = 2;1 + N\n      END\n');
  await settled(page, runs);
  const got = await pageResult(page);
  const want = native({'kalvo.syn': '/NPTS/10/\n', 'prog.kvx': '      N = NPTS\n      J = 2;1 + N\n      END\n'});
  assert.deepStrictEqual(Buffer.from(got.output), want.output);
  assert.deepStrictEqual(got.listed, [
    "prog.kvx:2:13: warning: the statement behind ';' begins with the digit '1', so the " +
        'compiler reads its line as a continuation line [-Wtab-continuation]',
  ]);
  assert.deepStrictEqual(got.marked, [2]);
  await page.close();
});

test('options change the check, and a share link carries texts and options', async () => {
  const page = await openPage();
  await replaceText(page, 'source', "      X = 1;2\n      PRINT *, 'A;B'\n");
  let runs = await page.evaluate(() => window.playground.runs);
  await page.evaluate(() => {
    document.querySelector('#options').open = true;
  });
  await page.click('input[data-check="split-in-string"]');
  await settled(page, runs);
  runs = await page.evaluate(() => window.playground.runs);
  await page.select('#line-length', '80');
  await settled(page, runs);
  const got = await pageResult(page);
  assert.strictEqual(got.report, native({'prog.kvx': "      X = 1;2\n      PRINT *, 'A;B'\n",
                                        'kalvo.syn': await page.$eval('#synonyms', (e) => e.value)},
                                       ['-Wno-split-in-string', '--line-length=80']).report);
  await page.click('#share');
  await page.waitForFunction(() => window.playground.shared);
  const link = await page.evaluate(() => window.playground.shared);
  assert.match(link, /#v1=[A-Za-z0-9_-]+$/);
  const texts = await page.evaluate(() => [document.getElementById('synonyms').value,
                                           document.getElementById('source').value]);
  await page.close();

  const followed = await openPage(link);
  const state = await followed.evaluate(() => ({
    texts: [document.getElementById('synonyms').value, document.getElementById('source').value],
    lineLength: document.getElementById('line-length').value,
    split: document.querySelector('input[data-check="split-in-string"]').checked,
    tab: document.querySelector('input[data-check="tab-continuation"]').checked,
  }));
  assert.deepStrictEqual(state, {texts, lineLength: '80', split: false, tab: true});
  assert.strictEqual((await pageResult(followed)).report, got.report);
  await followed.close();
});

test('a damaged or overlong link is refused with a message, and the example shown', async () => {
  const cases = [
    ['#v1=eJyrViquzMvPq8wtVrJS0', /^This link is damaged \(.*\): was it cut short when it was copied\?/],
    ['#v1=not*base64', /^This link is damaged \(it holds characters that base64url has not\)/],
    ['#v1=' + 'A'.repeat(40000), /^This link is 40004 characters long, more than a link may carry \(32000\)/],
  ];
  for (const [fragment, message] of cases) {
    const page = await openPage(pageUrl + fragment);
    const got = await pageResult(page);
    assert.match(got.message, message, fragment.slice(0, 40));
    assert.match(await page.$eval('#source', (e) => e.value), /PROGRAM TRAPS/);
    await page.close();
  }
});

// 10,000 lines of a program with 100 synonyms, as bench/ has them: statements that use the
// synonyms, comments, a ; now and then.
function largeProgram() {
  const synonyms = [];
  for (let i = 0; i < 100; ++i) synonyms.push('/SYN' + i + 'X/VALUE' + i + ' + ' + i + '/');
  const lines = [];
  for (let i = 0; i < 10000; ++i) {
    if (i % 10 === 0) lines.push('C     COMMENT LINE ' + i);
    else if (i % 7 === 0) lines.push('      A' + i + ' = SYN' + (i % 100) + 'X; B = ' + (i % 9));
    else lines.push('      X' + i + ' = SYN' + (i % 100) + 'X * Y' + i + ' + SYN' + ((i * 7) % 100) + 'X');
  }
  return {synonyms: synonyms.join('\n') + '\n', source: lines.join('\n') + '\n'};
}

test('10,000 lines pasted are processed in the worker, as native kalvo does', async () => {
  const page = await openPage();
  const {synonyms, source} = largeProgram();
  await replaceText(page, 'synonyms', synonyms);
  await replaceText(page, 'source', source);
  const got = await pageResult(page);
  const want = native({'kalvo.syn': synonyms, 'prog.kvx': source});
  assert.ok(Buffer.from(got.output).equals(want.output), 'the .for text of 10,000 lines');
  assert.strictEqual(got.report, want.report);
  // The module lives in the worker alone: the page's own thread has none of it.
  assert.strictEqual(await page.evaluate(() => typeof createKalvoModule), 'undefined');
  await page.click('#share');
  await page.waitForFunction(() => !document.getElementById('message').hidden);
  assert.match((await pageResult(page)).message,
               /^The texts are too long for a link: it would take \d+ characters, and a link takes at most 32000\./);
  await page.close();
});

test('a run that stops shows the stop and its code; the download is native kalvo\'s .for', async () => {
  const page = await openPage();
  const synonyms = '/LONGTEXT/' + '0'.repeat(200) + '/\n';
  const source = '      PRINT *, 1\n      X = LONGTEXT LONGTEXT\n      END\n';
  await replaceText(page, 'synonyms', synonyms);
  await replaceText(page, 'source', source);
  const got = await pageResult(page);
  const want = native({'kalvo.syn': synonyms, 'prog.kvx': source});
  assert.strictEqual(got.status, want.status);
  assert.strictEqual(got.stop, '— Return code 2000 (exit status 208)');
  assert.deepStrictEqual(got.marked, [2]);

  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvo-download-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.click('#download');
  const file = path.join(downloads, 'prog.for');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.ok(fs.readFileSync(file).equals(want.output), 'the downloaded prog.for');
  fs.rmSync(downloads, {recursive: true, force: true});
  await page.close();
});

test('the page fetched nothing from a network and raised no error', () => {
  const foreign = requests.filter((url) => !/^(file|data|blob):/.test(url));
  assert.deepStrictEqual(foreign, []);
});

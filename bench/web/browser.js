// The playground's figures in Debian's chromium, headless, for bench/web-compare:
//
//   node bench/web/browser.js NODE_MODULES PLAYGROUND_FOLDER CASE_FOLDER ROUNDS KALVO KALVO_CHECK
//
// CASE_FOLDER holds prog.kvx and kalvo.syn. Prints one JSON object:
//   nativeMs:     for each round, KALVO and then KALVO_CHECK on the case, one process
//                 each, standard output to /dev/null, run just before the round's worker;
//   readyMs:      for each round, a new browser opening PLAYGROUND_FOLDER/index.html from
//                 disk, the time from the start of the navigation until the example's
//                 first results are on the page;
//   workerMs:     for each round, kalvo and kalvo-check on the case inside the page's
//                 worker (the time the worker measures);
//   roundTripMs:  the same from the page's side, from posting the texts to holding the
//                 results (the copies of the texts and results both ways included);
//   outputSha256, reportSha256: of the last round's .for bytes and kalvo-check's report,
//                 for the comparison with the native programs.
'use strict';

const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const [modules, playground, caseFolder, roundsText, kalvo, check] = process.argv.slice(2);
if (!modules || !playground || !caseFolder || !kalvo || !check) {
  console.error('usage: node bench/web/browser.js NODE_MODULES PLAYGROUND_FOLDER CASE_FOLDER ROUNDS KALVO KALVO_CHECK');
  process.exit(2);
}
const rounds = Number(roundsText || 5);
const puppeteer = require(path.join(path.resolve(modules), 'puppeteer-core'));
const pageUrl = 'file://' + path.join(path.resolve(playground), 'index.html');

function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium will not start as root with its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.KALVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

async function pageReady() {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pageUrl);
    await page.waitForFunction(() => window.playground && window.playground.firstShownMs !== null,
                               {timeout: 30000});
    return await page.evaluate(() => window.playground.firstShownMs);
  } finally {
    await browser.close();
  }
}

// The native programs once on the case, standard output to /dev/null: milliseconds.
function nativeRound(kalvo, check) {
  const begin = performance.now();
  for (const program of [kalvo, check]) {
    const result = spawnSync(program, ['prog'], {cwd: caseFolder, stdio: ['ignore', 'ignore', 'inherit']});
    // kalvo-check ends with 1 when it found something.
    if (result.status !== 0 && !(program === check && result.status === 1)) {
      throw new Error(program + ' failed with status ' + result.status);
    }
  }
  return performance.now() - begin;
}

// The case through a worker of the page's own kind, round after round, each round right
// after a round of the native programs, so that both see the machine alike.
async function workerRounds(source, synonyms, kalvo, check) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pageUrl);
    await page.waitForFunction(() => window.playground && window.playground.ready);
    await page.evaluate((source, synonyms) => {
      /* global Kalvo, kalvoWorkerSource */
      const worker = new Worker(URL.createObjectURL(
          new Blob([kalvoWorkerSource], {type: 'text/javascript'})));
      let waiting = null;
      // The round trip ends as the page's does, with the findings read from the report.
      worker.onmessage = (event) => {
        if (event.data.ready !== undefined || !waiting) return;
        if (event.data.result) event.data.result.findings = Kalvo.findingsOf(event.data.result.checkReport);
        waiting([performance.now(), event.data]);
      };
      let id = 0;
      window.benchRound = () => new Promise((resolve, reject) => {
        const begin = performance.now();
        waiting = ([end, data]) => {
          if (data.error) return reject(new Error(data.error));
          window.benchLast = data.result;
          resolve({workerMs: data.milliseconds, roundTripMs: end - begin});
        };
        worker.postMessage({id: ++id, source, synonyms, checkOptions: []});
      });
    }, source, synonyms);
    const figures = {nativeMs: [], workerMs: [], roundTripMs: []};
    for (let round = 0; round < rounds; ++round) {
      figures.nativeMs.push(nativeRound(kalvo, check));
      const {workerMs, roundTripMs} = await page.evaluate(() => window.benchRound());
      figures.workerMs.push(workerMs);
      figures.roundTripMs.push(roundTripMs);
    }
    return Object.assign(figures, await page.evaluate(async () => {
      const last = window.benchLast;
      const hex = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)))
                                        .map((b) => b.toString(16).padStart(2, '0')).join('');
      return {
        outputSha256: await hex(last.output),
        reportSha256: await hex(new Uint8Array(Array.from(last.checkReport, (c) => c.charCodeAt(0)))),
        findings: last.findings.length,
      };
    }));
  } finally {
    await browser.close();
  }
}

async function main() {
  const source = fs.readFileSync(path.join(caseFolder, 'prog.kvx'), 'latin1');
  const synonyms = fs.readFileSync(path.join(caseFolder, 'kalvo.syn'), 'latin1');
  const readyMs = [];
  for (let round = 0; round < rounds; ++round) readyMs.push(await pageReady());
  const figures = await workerRounds(source, synonyms, kalvo, check);
  process.stdout.write(JSON.stringify(Object.assign({readyMs}, figures)) + '\n');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

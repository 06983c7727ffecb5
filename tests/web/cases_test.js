// The end-to-end cases of kalvo (tests/e2e/cases) and kalvo-check (tests/check/cases), in
// the folder format that tests/e2e/e2e_test.cc reads, run through the WebAssembly module
// (web/kalvo.js) under node: every case in one instance, byte for byte, and then all of
// them again in the opposite order, which must give the same results.
//
//   node --test tests/web/cases_test.js     (KALVO_WEB_MODULE: the module, default
//                                             build-wasm/kalvo-web.js)
//
// What the in-memory file system has not is emulated or the case says why it is skipped
// (a line "kalvo-web: reason" in its skip file): standard output on /dev/full is a device
// that takes no byte, a terminal is a flag kalvo-check is given, a watched file must not
// be opened for writing.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const Kalvo = require('../../web/kalvo.js');

const root = path.resolve(__dirname, '../..');
const modulePath = path.resolve(root, process.env.KALVO_WEB_MODULE || 'build-wasm/kalvo-web.js');
const suites = [
  {program: 'kalvo', folder: path.join(root, 'tests/e2e/cases')},
  {program: 'kalvo-check', folder: path.join(root, 'tests/check/cases')},
];

function readOr(file, otherwise) {
  return fs.existsSync(file) ? fs.readFileSync(file) : otherwise;
}

function lines(bytes) {
  const text = bytes.toString('latin1');
  const all = text.split('\n');
  if (all[all.length - 1] === '') all.pop();
  return all;
}

// The files below `folder` as web/kalvo.js lays them out and gives them back.
function tree(folder, prefix = '', into = {}) {
  if (!fs.existsSync(folder)) return into;
  for (const name of fs.readdirSync(folder).sort()) {
    const full = path.join(folder, name);
    const stat = fs.lstatSync(full);
    if (stat.isSymbolicLink()) {
      into[prefix + name] = {link: fs.readlinkSync(full)};
    } else if (stat.isDirectory()) {
      into[prefix + name] = {folder: true};
      tree(full, prefix + name + '/', into);
    } else {
      into[prefix + name] = new Uint8Array(fs.readFileSync(full));
    }
  }
  return into;
}

function skipReason(caseDir) {
  for (const line of lines(readOr(path.join(caseDir, 'skip'), Buffer.alloc(0)))) {
    const match = /^kalvo-web: *(.*)$/.exec(line);
    if (match) return match[1] || 'no reason given';
  }
  return '';
}

// Bytes made visible as in e2e_test.cc: control bytes spelled out, a new line after LF.
function visible(bytes) {
  let out = '';
  for (const c of bytes) {
    if (c === 13) out += '<CR>';
    else if (c === 10) out += '<LF>\n';
    else if (c === 9) out += '<TAB>';
    else if (c < 0x20 || c >= 0x7f) out += '<' + c.toString(16).toUpperCase().padStart(2, '0') + '>';
    else out += String.fromCharCode(c);
  }
  return out;
}

function describe(entry) {
  if (entry instanceof Uint8Array) return visible(entry);
  return JSON.stringify(entry);
}

// What one case gives through the module, in a form to compare.
function runCase(kalvo, program, caseDir) {
  const setup = {terminal: false, stdout: '', watched: [], workUri: '', modes: []};
  for (const line of lines(readOr(path.join(caseDir, 'setup'), Buffer.alloc(0)))) {
    const words = line.split(/\s+/).filter(Boolean);
    if (words[0] === 'stdout' && words[1] === 'terminal') setup.terminal = true;
    else if (words[0] === 'stdout' && words[1] === '/dev/full') setup.stdout = 'full';
    else if (words[0] === 'watch') setup.watched.push(words[1]);
    else if (words[0] === 'work-uri') setup.workUri = words[1];
    else if (words[0] === 'chmod') setup.modes.push([words[2], parseInt(words[1], 8)]);
    else throw new Error('setup line the module cannot stand in for: ' + line);
  }
  const input = tree(path.join(caseDir, 'input'));
  const openedForWriting = [];
  const FS = kalvo.FS;
  const open = FS.open;
  // Only the run itself counts, which works in its own folder: laying out the files and
  // reading them back happen in /.
  FS.open = function (file, flags) {
    if (FS.cwd() === '/') return open.apply(this, arguments);
    const name = typeof file === 'string' ? path.posix.basename(file) : '';
    const access = typeof flags === 'string' ? (flags === 'r' ? 0 : 1) : flags & 3;
    if (access !== 0 && setup.watched.includes(name)) openedForWriting.push(name);
    return open.apply(this, arguments);
  };
  let result;
  try {
    result = kalvo.run(program, {
      files: input,
      modes: setup.modes,
      args: lines(fs.readFileSync(path.join(caseDir, 'args'))),
      stdin: readOr(path.join(caseDir, 'stdin'), ''),
      stdout: setup.stdout,
      terminal: setup.terminal,
    });
  } finally {
    FS.open = open;
  }
  let console = Buffer.from(result.console).toString('latin1');
  if (setup.workUri) console = console.split('file://' + result.folder).join(setup.workUri);
  return {
    status: result.status,
    console: Buffer.from(console, 'latin1'),
    stderr: Buffer.from(result.stderr),
    files: result.files,
    times: result.times,
    input: input,
    openedForWriting: openedForWriting,
  };
}

function check(caseDir, got) {
  const expected = path.join(caseDir, 'expected');
  assert.strictEqual(got.status, Number(fs.readFileSync(path.join(expected, 'status'), 'latin1')),
                     'exit status');
  if (fs.existsSync(path.join(expected, 'console'))) {
    const want = fs.readFileSync(path.join(expected, 'console'));
    assert.ok(want.equals(got.console),
              'console\n--- expected\n' + visible(want) + '\n--- actual\n' + visible(got.console));
  }
  const wantError = readOr(path.join(expected, 'stderr'), Buffer.alloc(0));
  assert.ok(wantError.equals(got.stderr), 'standard error\n--- expected\n' + visible(wantError) +
                                              '\n--- actual\n' + visible(got.stderr));
  const changes = tree(path.join(expected, 'output'));
  const wantTree = Object.assign({}, got.input, changes);
  const faults = [];
  for (const [name, want] of Object.entries(wantTree)) {
    const have = got.files[name];
    if (have === undefined) faults.push('missing after the run: ' + name);
    else if (describe(have) !== describe(want)) {
      faults.push(name + '\n--- expected\n' + describe(want) + '\n--- actual\n' + describe(have));
    }
  }
  for (const name of Object.keys(got.files)) {
    if (!(name in wantTree)) faults.push('not expected after the run: ' + name);
  }
  for (const name of Object.keys(got.input)) {
    if (!(name in changes) && got.times[name] !== undefined &&
        got.times[name] !== Date.UTC(2000, 0, 1)) {
      faults.push('modification time changed: ' + name);
    }
  }
  if (got.openedForWriting.length > 0) {
    faults.push('opened for writing: ' + got.openedForWriting.join(', '));
  }
  assert.deepStrictEqual(faults, []);
}

const cases = [];
for (const suite of suites) {
  for (const name of fs.readdirSync(suite.folder).sort()) {
    const caseDir = path.join(suite.folder, name);
    if (fs.statSync(caseDir).isDirectory()) cases.push({program: suite.program, name, caseDir});
  }
}

let kalvo;
const firstPass = new Map();

test.before(async () => {
  kalvo = await Kalvo.create(require(modulePath));
});

for (const c of cases) {
  const reason = skipReason(c.caseDir);
  test(c.program + ' ' + c.name, {skip: reason || false}, () => {
    const got = runCase(kalvo, c.program, c.caseDir);
    firstPass.set(c.caseDir, got);
    check(c.caseDir, got);
  });
}

test('every case again in the opposite order gives the same results', () => {
  const differing = [];
  for (const c of cases.slice().reverse()) {
    if (!firstPass.has(c.caseDir)) continue;
    const again = runCase(kalvo, c.program, c.caseDir);
    const first = firstPass.get(c.caseDir);
    const same = again.status === first.status && again.console.equals(first.console) &&
        again.stderr.equals(first.stderr) &&
        JSON.stringify(Object.keys(again.files)) === JSON.stringify(Object.keys(first.files)) &&
        Object.keys(first.files).every((n) => describe(first.files[n]) === describe(again.files[n]));
    if (!same) differing.push(c.program + ' ' + c.name);
  }
  assert.deepStrictEqual(differing, []);
});

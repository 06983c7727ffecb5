// kalvo and kalvo-check in one WebAssembly module, for node, pages and workers.
//
//   const kalvo = await Kalvo.create(createKalvoModule);
//   kalvo.run('kalvo', {files: {'prog.kvx': bytes, 'kalvo.syn': bytes}, args: ['prog']})
//     -> {status, console, stderr, files}
//   kalvo.preprocess({source, synonyms, options}) -> what kalvo and kalvo-check make of a
//     source: the .for text, the console, the exit status, the findings
//   Kalvo.findingsOf(report) -> the findings of kalvo-check's report (also where the
//     module is not loaded: a page that gets the report from a worker)
//
// Each run gets a folder of its own in the module's memory, holding the files it is
// given, and it is removed behind the run: nothing of one run is there for the next.
(function (root) {
  'use strict';

  const kPrograms = {'kalvo': 0, 'kalvo-check': 1};
  const kStreams = '/kalvo-streams';
  const encoder = new TextEncoder();

  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (typeof value === 'string') return encoder.encode(value);
    throw new TypeError('file content must be a string or a Uint8Array');
  }

  // A device that takes no byte: every write fails for want of room, as on /dev/full. (The
  // module's errno numbers are WASI's: ENOSPC is 51.)
  function addFullDevice(FS) {
    const device = FS.makedev(64, 0);
    FS.registerDevice(device, {
      read: () => 0,
      write: () => {
        throw new FS.ErrnoError(51);
      },
    });
    FS.mkdev('/dev/full', 0o666, device);
  }

  function removeTree(FS, path) {
    const node = FS.lstat(path);
    if (FS.isDir(node.mode)) {
      for (const name of FS.readdir(path)) {
        if (name !== '.' && name !== '..') removeTree(FS, path + '/' + name);
      }
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // A time long past, given to every file laid out, so that a write in the same
  // millisecond still shows as a change.
  const kUntouched = Date.UTC(2000, 0, 1);

  // Every entry below `path`, by relative name: a Uint8Array for a file, {link: target}
  // for a symbolic link, {folder: true} for a folder; `times` gets each file's
  // modification time.
  function snapshot(FS, path, prefix, into, times) {
    for (const name of FS.readdir(path).sort()) {
      if (name === '.' || name === '..') continue;
      const full = path + '/' + name;
      const relative = prefix + name;
      const node = FS.lstat(full);
      if (FS.isLink(node.mode)) {
        // As written, not resolved as FS.readlink gives it.
        into[relative] = {link: FS.lookupPath(full, {follow: false}).node.link};
      } else if (FS.isDir(node.mode)) {
        into[relative] = {folder: true};
        snapshot(FS, full, relative + '/', into, times);
      } else {
        // A file the run could not read is read all the same.
        if ((node.mode & 0o400) === 0) FS.chmod(full, node.mode | 0o400);
        into[relative] = FS.readFile(full);
        times[relative] = node.mtime.getTime();
      }
    }
    return into;
  }

  // Lays out `files` below `folder`, values as snapshot gives them, and gives the files
  // named in `modes` ([name, mode] pairs) their modes.
  function layOut(FS, folder, files, modes) {
    for (const [name, value] of Object.entries(files)) {
      const full = folder + '/' + name;
      const parts = name.split('/');
      for (let i = 1; i < parts.length; ++i) {
        const parent = folder + '/' + parts.slice(0, i).join('/');
        if (!FS.analyzePath(parent).exists) FS.mkdir(parent);
      }
      const special = typeof value === 'object' && !(value instanceof Uint8Array) ? value : {};
      if (special.folder) {
        if (!FS.analyzePath(full).exists) FS.mkdir(full);
      } else if (special.link !== undefined) {
        FS.symlink(special.link, full);
      } else {
        FS.writeFile(full, bytesOf(value));
        FS.utime(full, kUntouched, kUntouched);
      }
    }
    // The in-memory file system takes a change of mode for a change of the content's time.
    for (const [name, mode] of modes) {
      FS.chmod(folder + '/' + name, mode);
      FS.utime(folder + '/' + name, kUntouched, kUntouched);
    }
  }

  // One finding of kalvo-check's report, as a line "FILE:LINE:COLUMN: SEVERITY: MESSAGE
  // [-WNAME]" gives it.
  function parseFinding(line) {
    const match = /^(.*?):(\d+):(\d+): (warning|error): (.*?)(?: \[-W([a-z0-9-]+)\])?$/.exec(line);
    if (!match) return null;
    return {
      file: match[1],
      line: Number(match[2]),
      column: Number(match[3]),
      severity: match[4],
      message: match[5],
      check: match[6] || '',
      notes: [],
    };
  }

  // A note line "FILE:LINE:COLUMN: note: MESSAGE" under a finding: its fix, or its second
  // place.
  function parseNote(line) {
    const match = /^(.*?):(\d+):(\d+): note: (.*)$/.exec(line);
    if (!match) return null;
    return {file: match[1], line: Number(match[2]), column: Number(match[3]), message: match[4]};
  }

  // The findings of kalvo-check's report, each with the notes under it.
  function findingsOf(report) {
    const findings = [];
    for (const line of report.split('\n')) {
      const finding = parseFinding(line);
      if (finding) {
        findings.push(finding);
        continue;
      }
      const note = parseNote(line);
      if (note && findings.length > 0) findings[findings.length - 1].notes.push(note);
    }
    return findings;
  }

  class Kalvo {
    constructor(module) {
      this.module = module;
      this.FS = module.FS;
      this.runs = 0;
      this.FS.mkdir(kStreams);
      addFullDevice(this.FS);
    }

    static async create(factory, options) {
      const module = await factory(Object.assign({print: () => {}, printErr: () => {}},
                                                 options || {}));
      return new Kalvo(module);
    }

    // program: 'kalvo' or 'kalvo-check'. options: files (name to content) and modes (see
    // layOut), args, stdin (content), stdout ('full' for a device that takes nothing), terminal.
    // Returns the exit status, the bytes of standard output (console) and error, and the
    // folder's files after the run (files, times: see snapshot) and its path (folder).
    run(program, options) {
      const FS = this.FS;
      const code = kPrograms[program];
      if (code === undefined) throw new Error('no such program: ' + program);
      const folder = '/run-' + ++this.runs;
      FS.mkdir(folder);
      try {
        layOut(FS, folder, options.files || {}, options.modes || []);
        FS.writeFile(kStreams + '/in', bytesOf(options.stdin || ''));
        const output = options.stdout === 'full' ? '/dev/full' : kStreams + '/out';
        const words = [kStreams + '/in', output, kStreams + '/err'].concat(options.args || []);
        const bytes = encoder.encode(words.map((word) => word + '\0').join(''));
        FS.chdir(folder);
        const m = this.module;
        const pointer = m._malloc(bytes.length);
        let status;
        try {
          m.HEAPU8.set(bytes, pointer);
          status = m._kalvo_web_run(code, pointer, bytes.length, options.terminal ? 1 : 0);
        } finally {
          m._free(pointer);
          FS.chdir('/');
        }
        const times = {};
        return {
          status: status,
          console: output === '/dev/full' ? new Uint8Array(0) : FS.readFile(output),
          stderr: FS.readFile(kStreams + '/err'),
          files: snapshot(FS, folder, '', {}, times),
          times: times,
          folder: folder,
        };
      } finally {
        removeTree(FS, folder);
      }
    }

    // What kalvo writes of `source` (the .kvx text) with `synonyms` (the kalvo.syn text;
    // null: no file), and what kalvo-check says of it with `checkOptions` (its options
    // before the name, such as -Wall or --line-length=80). `name`: the base name (prog).
    // withFindings false leaves the findings null, for Kalvo.findingsOf(checkReport) on
    // the other side of a worker: the report's text crosses much faster than its findings.
    preprocess({source, synonyms = null, checkOptions = [], name = 'prog', withFindings = true}) {
      const files = {[name + '.kvx']: source};
      if (synonyms !== null) files['kalvo.syn'] = synonyms;
      const kalvo = this.run('kalvo', {files: files, args: [name]});
      const check = this.run('kalvo-check', {files: files, args: checkOptions.concat([name])});
      const decoder = new TextDecoder('latin1');
      const report = decoder.decode(check.console);
      return {
        output: kalvo.files[name + '.for'] || null,
        console: kalvo.console,
        status: kalvo.status,
        stderr: kalvo.stderr,
        findings: withFindings ? findingsOf(report) : null,
        checkStatus: check.status,
        checkReport: report,
        checkErrors: decoder.decode(check.stderr),
      };
    }
  }

  Kalvo.parseFinding = parseFinding;
  Kalvo.findingsOf = findingsOf;
  if (typeof module === 'object' && module.exports) {
    module.exports = Kalvo;
  } else {
    root.Kalvo = Kalvo;
  }
})(typeof self !== 'undefined' ? self : this);

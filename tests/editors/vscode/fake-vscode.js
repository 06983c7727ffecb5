// The part of VS Code's extension API that editors/vscode/extension.js and
// vscode-languageclient use, enough to run the real client against kalvo-lsp in node:
// documents, settings, events, the diagnostic collections and the registered providers,
// which the test reads. What the client only registers and never calls here (code lens,
// colours and the like) is an inert stand-in.
'use strict';

const path = require('path');
const { pathToFileURL, fileURLToPath } = require('url');

// An object that takes any property, call or construction and gives itself again.
function inert() {
  const target = function () {};
  const handler = {
    get(_, key) {
      if (key === Symbol.iterator) return function* () {};
      if (key === Symbol.toPrimitive) return () => '';
      if (key === 'then') return undefined;
      if (key === 'dispose') return () => {};
      return proxy;
    },
    apply: () => proxy,
    construct: () => proxy,
  };
  const proxy = new Proxy(target, handler);
  return proxy;
}
const stand_in = inert();

class Disposable {
  constructor(callback) {
    this.callback = callback;
  }
  static from(...disposables) {
    return new Disposable(() => disposables.forEach((d) => d && d.dispose && d.dispose()));
  }
  dispose() {
    if (this.callback) this.callback();
    this.callback = undefined;
  }
}

class EventEmitter {
  constructor() {
    this.listeners = [];
    this.event = (listener, thisArgs, disposables) => {
      const entry = { listener, thisArgs };
      this.listeners.push(entry);
      const disposable = new Disposable(() => {
        this.listeners = this.listeners.filter((e) => e !== entry);
      });
      if (Array.isArray(disposables)) disposables.push(disposable);
      return disposable;
    };
  }
  fire(data) {
    for (const { listener, thisArgs } of [...this.listeners]) listener.call(thisArgs, data);
  }
  dispose() {
    this.listeners = [];
  }
}

class Uri {
  constructor(scheme, fsPath, text) {
    this.scheme = scheme;
    this.fsPath = fsPath;
    this.path = fsPath;
    this.text = text;
  }
  static file(fsPath) {
    return new Uri('file', fsPath, pathToFileURL(fsPath).href);
  }
  static parse(text) {
    const scheme = text.slice(0, text.indexOf(':'));
    return new Uri(scheme, scheme === 'file' ? fileURLToPath(text) : text, text);
  }
  static joinPath(base, ...parts) {
    return Uri.file(path.join(base.fsPath, ...parts));
  }
  with() {
    return this;
  }
  toString() {
    return this.text;
  }
  toJSON() {
    return this.text;
  }
}

class Position {
  constructor(line, character) {
    this.line = line;
    this.character = character;
  }
}

class Range {
  constructor(a, b, c, d) {
    if (a instanceof Position) {
      this.start = a;
      this.end = b;
    } else {
      this.start = new Position(a, b);
      this.end = new Position(c, d);
    }
  }
}

class Location {
  constructor(uri, range) {
    this.uri = uri;
    this.range = range;
  }
}

const DiagnosticSeverity = { Error: 0, Warning: 1, Information: 2, Hint: 3 };

class Diagnostic {
  constructor(range, message, severity) {
    this.range = range;
    this.message = message;
    this.severity = severity;
  }
}

class DiagnosticRelatedInformation {
  constructor(location, message) {
    this.location = location;
    this.message = message;
  }
}

class MarkdownString {
  constructor(value = '') {
    this.value = value;
  }
  appendMarkdown(text) {
    this.value += text;
    return this;
  }
  appendText(text) {
    this.value += text;
    return this;
  }
  appendCodeblock(code, language = '') {
    this.value += '\n```' + language + '\n' + code + '\n```\n';
    return this;
  }
}

class Hover {
  constructor(contents, range) {
    this.contents = Array.isArray(contents) ? contents : [contents];
    this.range = range;
  }
}

class CancellationError extends Error {}

class CancellationTokenSource {
  constructor() {
    const emitter = new EventEmitter();
    this.token = { isCancellationRequested: false, onCancellationRequested: emitter.event };
    this.emitter = emitter;
  }
  cancel() {
    this.token.isCancellationRequested = true;
    this.emitter.fire();
  }
  dispose() {}
}

// A document as the editor holds it: its text in lines, with the version counted up on
// each edit.
class TextDocument {
  constructor(fsPath, languageId, text) {
    this.uri = Uri.file(fsPath);
    this.fileName = fsPath;
    this.languageId = languageId;
    this.version = 1;
    this.isClosed = false;
    this.isDirty = false;
    this.isUntitled = false;
    this.eol = 1;
    this.text = text;
  }
  getText() {
    return this.text;
  }
  get lineCount() {
    return this.text.split('\n').length;
  }
  lineAt(line) {
    const text = this.text.split('\n')[typeof line === 'number' ? line : line.line];
    return { text, range: new Range(0, 0, 0, text.length) };
  }
  offsetAt(position) {
    const lines = this.text.split('\n');
    let offset = 0;
    for (let i = 0; i < position.line; i++) offset += lines[i].length + 1;
    return offset + position.character;
  }
  positionAt(offset) {
    const before = this.text.slice(0, offset).split('\n');
    return new Position(before.length - 1, before[before.length - 1].length);
  }
}

const events = {
  open: new EventEmitter(),
  change: new EventEmitter(),
  close: new EventEmitter(),
  save: new EventEmitter(),
  willSave: new EventEmitter(),
  configuration: new EventEmitter(),
  folders: new EventEmitter(),
};

// A tab for each open document, as VS Code has one for each document the user opened: the
// client pulls diagnostics for what is open in a tab.
class TabInputText {
  constructor(uri) {
    this.uri = uri;
  }
}
// What the test sets up and reads back.
const state = {
  documents: [],
  folders: [],
  settings: {},
  collections: new Map(),
  providers: new Map(),
  messages: [],
};

function register(kind) {
  return (selector, provider) => {
    state.providers.set(kind, provider);
    return new Disposable(() => state.providers.delete(kind));
  };
}

function matches(selector, document) {
  const selectors = Array.isArray(selector) ? selector : [selector];
  return selectors.some((s) =>
    typeof s === 'string'
      ? s === document.languageId
      : (!s.language || s.language === document.languageId) &&
        (!s.scheme || s.scheme === document.uri.scheme),
  )
    ? 10
    : 0;
}

function configuration(section) {
  const prefix = section ? section + '.' : '';
  return {
    get(key, fallback) {
      const value = state.settings[prefix + key];
      return value === undefined ? fallback : value;
    },
    has: (key) => state.settings[prefix + key] !== undefined,
    inspect: () => undefined,
    update: async () => {},
  };
}

function message(level) {
  return async (text) => {
    state.messages.push({ level, text });
    return undefined;
  };
}

const output = {
  name: 'kalvo-lsp',
  lines: [],
  append(text) {
    this.lines.push(text);
  },
  appendLine(text) {
    this.lines.push(text);
  },
  replace() {},
  clear() {},
  show() {},
  hide() {},
  dispose() {},
};

const api = {
  version: '1.82.0',
  Disposable,
  EventEmitter,
  Uri,
  TabInputText,
  TabInputTextDiff: class {},
  TabInputCustom: class {},
  TabInputNotebook: class {},
  TabInputNotebookDiff: class {},
  Position,
  Range,
  Location,
  Diagnostic,
  DiagnosticSeverity,
  DiagnosticRelatedInformation,
  DiagnosticTag: { Unnecessary: 1, Deprecated: 2 },
  MarkdownString,
  Hover,
  CancellationError,
  CancellationTokenSource,
  workspace: {
    get textDocuments() {
      return state.documents;
    },
    get workspaceFolders() {
      return state.folders;
    },
    getWorkspaceFolder: (uri) => state.folders.find((f) => uri.fsPath.startsWith(f.uri.fsPath)),
    getConfiguration: configuration,
    onDidOpenTextDocument: events.open.event,
    onDidChangeTextDocument: events.change.event,
    onDidCloseTextDocument: events.close.event,
    onDidSaveTextDocument: events.save.event,
    onWillSaveTextDocument: events.willSave.event,
    onDidChangeConfiguration: events.configuration.event,
    onDidChangeWorkspaceFolders: events.folders.event,
    onDidCreateFiles: new EventEmitter().event,
    onDidRenameFiles: new EventEmitter().event,
    onDidDeleteFiles: new EventEmitter().event,
    onWillCreateFiles: new EventEmitter().event,
    onWillRenameFiles: new EventEmitter().event,
    onWillDeleteFiles: new EventEmitter().event,
    createFileSystemWatcher: () => ({
      onDidCreate: new EventEmitter().event,
      onDidChange: new EventEmitter().event,
      onDidDelete: new EventEmitter().event,
      dispose() {},
    }),
    applyEdit: async () => true,
    notebookDocuments: [],
    onDidOpenNotebookDocument: new EventEmitter().event,
    onDidChangeNotebookDocument: new EventEmitter().event,
    onDidSaveNotebookDocument: new EventEmitter().event,
    onDidCloseNotebookDocument: new EventEmitter().event,
  },
  window: {
    createOutputChannel: () => output,
    showInformationMessage: message('info'),
    showWarningMessage: message('warning'),
    showErrorMessage: message('error'),
    activeTextEditor: undefined,
    visibleTextEditors: [],
    onDidChangeActiveTextEditor: new EventEmitter().event,
    onDidChangeVisibleTextEditors: new EventEmitter().event,
    tabGroups: {
      get all() {
        return [{ tabs: state.documents.map((d) => ({ input: new TabInputText(d.uri) })) }];
      },
      onDidChangeTabs: new EventEmitter().event,
    },
    withProgress: async (options, task) =>
      task({ report() {} }, new CancellationTokenSource().token),
    showTextDocument: async () => undefined,
  },
  languages: {
    match: matches,
    createDiagnosticCollection(name) {
      const entries = new Map();
      const collection = {
        name,
        entries,
        set(uri, diagnostics) {
          if (Array.isArray(uri)) {
            for (const [u, d] of uri) entries.set(u.toString(), d || []);
          } else {
            entries.set(uri.toString(), diagnostics || []);
          }
        },
        get: (uri) => entries.get(uri.toString()),
        has: (uri) => entries.has(uri.toString()),
        delete: (uri) => entries.delete(uri.toString()),
        clear: () => entries.clear(),
        forEach: (callback) => entries.forEach((d, u) => callback(Uri.parse(u), d, collection)),
        dispose: () => entries.clear(),
      };
      state.collections.set(name, collection);
      return collection;
    },
    registerHoverProvider: register('hover'),
    registerDefinitionProvider: register('definition'),
    registerReferenceProvider: register('references'),
    registerCodeActionsProvider: register('codeAction'),
    registerDocumentSymbolProvider: register('documentSymbol'),
    registerInlayHintsProvider: register('inlayHint'),
  },
  env: {
    appName: 'fake VS Code',
    language: 'en',
    machineId: 'test',
    openExternal: async () => true,
  },
  commands: {
    registerCommand: () => new Disposable(),
    executeCommand: async () => undefined,
  },
  // For the test.
  TextDocument,
  events,
  state,
  output,
};

// Anything else is a stand-in.
module.exports = new Proxy(api, {
  get(target, key) {
    if (key in target) return target[key];
    return stand_in;
  },
});
for (const section of ['workspace', 'window', 'languages']) {
  const real = api[section];
  api[section] = new Proxy(real, {
    get(target, key) {
      if (key in target) return target[key];
      return stand_in;
    },
  });
}

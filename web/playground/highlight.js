// The dialect's highlighting as HTML, a span a line: in a .kvx source the lines kalvo
// drops (*:), comment lines, the label and continuation fields, character constants, the
// statement marks ; and %, the synonyms' targets, keywords and numbers; in a synonym file
// the delimiters, targets and synonyms. Lines with a finding get the class of its
// severity, so the page can mark them.
(function (root) {
  'use strict';

  const kKeywords = new RegExp(
      '\\b(?:PROGRAM|SUBROUTINE|FUNCTION|BLOCK\\s*DATA|END\\s*IF|END\\s*DO|END|IF|THEN|' +
          'ELSE\\s*IF|ELSE|DO|CONTINUE|GO\\s*TO|CALL|RETURN|STOP|PAUSE|READ|WRITE|PRINT|' +
          'FORMAT|OPEN|CLOSE|COMMON|DIMENSION|EQUIVALENCE|EXTERNAL|INTRINSIC|DATA|PARAMETER|' +
          'IMPLICIT|NONE|SAVE|ENTRY|INTEGER|REAL|DOUBLE\\s*PRECISION|COMPLEX|LOGICAL|' +
          'CHARACTER)\\b',
      'iy');
  const kNumber = /\b[0-9]+(?:\.[0-9]*)?(?:[EDQ][+-]?[0-9]+)?\b/iy;

  function escape(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  function span(kind, text) {
    return text === '' ? '' : '<span class="' + kind + '">' + escape(text) + '</span>';
  }

  // The statement part of a source line, from column 7 on.
  function statement(text, targets) {
    let out = '';
    let plain = '';
    const flush = () => {
      out += escape(plain);
      plain = '';
    };
    for (let i = 0; i < text.length;) {
      const c = text[i];
      if (c === "'" || c === '"') {
        let end = i + 1;
        while (end < text.length && text[end] !== c) ++end;
        flush();
        out += span('string', text.slice(i, end + 1));
        i = end + 1;
        continue;
      }
      if (c === ';' || c === '%') {
        flush();
        out += span('mark', c);
        ++i;
        continue;
      }
      const target = targets.find((t) => text.startsWith(t, i));
      if (target) {
        flush();
        out += span('target', target);
        i += target.length;
        continue;
      }
      const startsWord = i === 0 || !/[A-Za-z0-9_]/.test(text[i - 1]);
      if (startsWord) {
        kKeywords.lastIndex = i;
        kNumber.lastIndex = i;
        const keyword = kKeywords.exec(text);
        const number = keyword ? null : kNumber.exec(text);
        const found = keyword || number;
        if (found) {
          flush();
          out += span(keyword ? 'keyword' : 'number', found[0]);
          i += found[0].length;
          continue;
        }
      }
      plain += c;
      ++i;
    }
    flush();
    return out;
  }

  function sourceLine(text, targets) {
    if (text.startsWith('*:')) return span('dropped', text);
    if (/^[Cc*!]/.test(text)) return span('comment', text);
    const label = text.slice(0, 5);
    const mark = text.slice(5, 6);
    const continuation = mark !== '' && mark !== ' ' && mark !== '0' && mark !== '\t' &&
        !label.includes('\t');
    if (label.includes('\t')) {
      const tab = text.indexOf('\t');
      return span('label', text.slice(0, tab)) + '\t' + statement(text.slice(tab + 1), targets);
    }
    return span('label', label) + (continuation ? span('continuation', mark) : escape(mark)) +
        statement(text.slice(6), targets);
  }

  function synonymLine(text) {
    if (text.trim() === '' || text.startsWith('*')) return span('comment', text);
    const delimiter = text[0];
    const second = text.indexOf(delimiter, 1);
    if (second < 0) return span('rejected', text);
    const third = text.indexOf(delimiter, second + 1);
    const end = third < 0 ? text.length : third;
    return span('mark', delimiter) + span('target', text.slice(1, second)) +
        span('mark', delimiter) + span('synonym', text.slice(second + 1, end)) +
        (third < 0 ? '' : span('mark', delimiter) + span('comment', text.slice(third + 1)));
  }

  // The targets that a synonym file defines, longest first so that a longer one wins.
  function targetsOf(synonyms) {
    const targets = [];
    for (const line of synonyms.split('\n')) {
      if (line === '' || line.startsWith('*')) continue;
      const second = line.indexOf(line[0], 1);
      if (second > 1) targets.push(line.slice(1, second));
    }
    return targets.sort((a, b) => b.length - a.length);
  }

  // HTML of `text`, a span a line; `marks` maps a line number (from 1) to the severity of
  // its findings.
  function toHtml(text, lineToHtml, marks) {
    const lines = text.split('\n');
    const out = [];
    for (let i = 0; i < lines.length; ++i) {
      const line = lines[i].replace(/\r$/, '');
      const severity = marks.get(i + 1);
      const kind = severity ? 'line finding-' + severity : 'line';
      out.push('<span class="' + kind + '" data-n="' + (i + 1) + '">' + lineToHtml(line) +
               '</span>');
    }
    // Block spans: a line each, with no line end between them.
    return out.join('');
  }

  function source(text, synonyms, marks) {
    const targets = targetsOf(synonyms);
    return toHtml(text, (line) => sourceLine(line, targets), marks || new Map());
  }

  function synonymFile(text, marks) {
    return toHtml(text, synonymLine, marks || new Map());
  }

  const api = {source, synonymFile, targetsOf};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.KalvoHighlight = api;
})(typeof self !== 'undefined' ? self : this);

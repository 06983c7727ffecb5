// The screen a terminal shows for console bytes: CR goes back to the start of the line,
// LF and FF move down a line (in the same column), BS one column back; other bytes are
// written over what stands at the cursor. Bytes are read as Latin-1, one a column.
(function (root) {
  'use strict';

  function screenOf(bytes) {
    const lines = [[]];
    let row = 0;
    let column = 0;
    for (const byte of bytes) {
      if (byte === 13) {
        column = 0;
      } else if (byte === 10 || byte === 12) {
        ++row;
        if (row === lines.length) lines.push([]);
      } else if (byte === 8) {
        if (column > 0) --column;
      } else {
        const line = lines[row];
        while (line.length < column) line.push(' ');
        line[column++] = String.fromCharCode(byte);
      }
    }
    return lines.map((line) => line.join(''));
  }

  // The text kalvo ends a run with: its last line that is not blank.
  function stopLine(screen) {
    for (let i = screen.length - 1; i >= 0; --i) {
      if (screen[i].trim() !== '') return screen[i].trim();
    }
    return '';
  }

  const api = {screenOf, stopLine};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.KalvoTerminal = api;
})(typeof self !== 'undefined' ? self : this);

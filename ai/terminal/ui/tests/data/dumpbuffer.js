// Dumps a terminal's active buffer: its size, the cursor, each line's text
// and, per cell, the characters, width, colour modes and colours and bold.
// Evaluated in the terminal page and required by headless-dump.js.
function dumpTerminalBuffer(term) {
  var b = term.buffer.active;
  var cell = b.getNullCell();
  var out = { cols: term.cols, rows: term.rows, cursorX: b.cursorX, cursorY: b.cursorY, length: b.length,
              lines: [], cells: [] };
  for (var y = 0; y < b.length; y++) {
    var line = b.getLine(y);
    out.lines.push(line.translateToString(true));
    var row = [];
    for (var x = 0; x < term.cols; x++) {
      line.getCell(x, cell);
      row.push([cell.getChars(), cell.getWidth(), cell.getFgColorMode(), cell.getFgColor(),
                cell.getBgColorMode(), cell.getBgColor(), cell.isBold() ? 1 : 0].join(':'));
    }
    out.cells.push(row.join(' '));
  }
  return out;
}
if (typeof module !== 'undefined') module.exports = dumpTerminalBuffer;

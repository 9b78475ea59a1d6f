// What the page's screen shows, read from the DOM that xterm.js renders (the
// text a screen reader reads): the rows as MemoryConsole::screen() gives them,
// trailing blanks and trailing empty rows dropped, the visible cursor's cell
// replaced by `cursorMark` when one is given. Runs in the page.
export function readScreen(cursorMark = '') {
  const rows = [...document.querySelectorAll('#screen .xterm-rows > div')];
  const lines = rows.map((row) => row.textContent.replace(/\u00a0/g, ' '));
  if (cursorMark) {
    rows.forEach((row, y) => {
      const cursor = row.querySelector('.xterm-cursor');
      if (!cursor) return;
      let x = 0;
      for (const node of row.childNodes) {
        if (node === cursor || node.contains(cursor)) break;
        x += node.textContent.length;
      }
      const line = lines[y].padEnd(x + 1, ' ');
      lines[y] = line.slice(0, x) + cursorMark + line.slice(x + 1);
    });
  }
  const trimmed = lines.map((line) => line.replace(/ +$/, ''));
  while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
  return trimmed.map((line) => `${line}\n`).join('');
}

// Resolves once the terminal has parsed everything written to it and the DOM
// renderer has drawn it (it draws on animation frames).
export function screenSettled(terminal) {
  return new Promise((resolve) => terminal.write('', resolve)).then(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The rows the terminal holds once it has parsed what was written, in the same
// form as readScreen() without the cursor: ahead of the DOM by up to a frame.
export function readBuffer() {
  const { terminal } = window.quellivax;
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let y = 0; y < terminal.rows; ++y) {
    // translateToString(true) drops the cells never written, not written blanks.
    lines.push(buffer.getLine(buffer.viewportY + y).translateToString(true).replace(/ +$/, ''));
  }
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.map((line) => `${line}\n`).join('');
}

// The game's screen for a screen reader. xterm.js draws its rows for the eye
// only (they are aria-hidden), so the rows are copied as text into an element
// of their own; and once the screen has stood still for a moment, the rows
// that changed are announced politely, once: a production tick's screen is one
// announcement. A screen that keeps changing (the repair banner's 41 frames)
// is announced once a moment into the changes, and then once they end.

// A tick writes its screen in two frames a beep (250 ms) apart and then stands
// for a second; the banner's frames are a beep apart for ten seconds.
export const QuietMs = 500;
export const BusyMs = 1000;

// The rows of `now` to announce after `before` was announced: those that are
// not blank and not one of `before`'s rows where a scroll (by any number of
// rows, or none) has moved it; the scroll that leaves the fewest is taken.
export function changedRows(before, now) {
  let fewest = null;
  for (let shift = 0; shift < Math.max(before.length, 1); ++shift) {
    const fresh = now.filter((row, y) => row.trim() !== '' && row !== (before[y + shift] ?? ''));
    if (fewest === null || fresh.length < fewest.length) fewest = fresh;
  }
  return fewest;
}

// The terminal's rows as text, trailing blanks dropped.
export function terminalRows(terminal) {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < terminal.rows; ++y) {
    rows.push(buffer.getLine(buffer.viewportY + y)?.translateToString(true).replace(/ +$/, '') ?? '');
  }
  return rows;
}

export class ScreenReader {
  // `mirror` gets the rows, `announcer` (a polite live region) what changed.
  constructor(terminal, mirror, announcer) {
    this.terminal = terminal;
    this.mirror = mirror;
    this.announcer = announcer;
    this.shown = [];      // the rows as the mirror shows them
    this.said = [];       // the rows as last announced
    this.announcing = true;
    this.quiet = null;    // the announcement once the screen stands still
    this.busy = null;     // the one while it keeps changing
    this.busySaid = false;
    terminal.onWriteParsed(() => this.changed());
    terminal.onResize(() => this.changed());
    this.changed();
  }

  changed() {
    const rows = terminalRows(this.terminal);
    while (this.mirror.children.length < rows.length) this.mirror.append(document.createElement('div'));
    while (this.mirror.children.length > rows.length) this.mirror.lastChild.remove();
    rows.forEach((row, y) => {
      if (this.shown[y] !== row) this.mirror.children[y].textContent = row;
    });
    this.shown = rows;
    clearTimeout(this.quiet);
    this.quiet = setTimeout(() => this.announce(true), QuietMs);
    if (this.busy === null && !this.busySaid) {
      this.busy = setTimeout(() => {
        this.busy = null;
        this.busySaid = true;
        this.announce(false);
      }, BusyMs);
    }
  }

  // `still`: the screen has stood still, which ends a run of changes.
  announce(still) {
    if (still) {
      clearTimeout(this.busy);
      this.busy = null;
      this.busySaid = false;
      this.quiet = null;
    }
    const fresh = changedRows(this.said, this.shown);
    this.said = this.shown;
    if (!this.announcing || fresh.length === 0) return;
    this.announcer.replaceChildren(...fresh.map((row) => {
      const line = document.createElement('div');
      line.textContent = row;
      return line;
    }));
  }

  // Off, nothing more is announced; on again, what changes from now on is.
  setAnnouncing(on) {
    this.announcing = on;
    if (!on) this.announcer.replaceChildren();
  }
}

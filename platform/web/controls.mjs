// The page's own controls around the game's screen: the on-screen keys, the
// keys typed beside the screen, the settings kept for the page's session, and
// the ending line's words. None of them knows the program: keys reach it as
// the terminal's typed data, as the keyboard's do.

// What an on-screen key types: the bytes the terminal sends for that key.
const KeyData = { Enter: '\r', Backspace: '\x7f' };

// Each button of `keypad` types its key (its data-key, else its name) into
// `terminal`, once a press:
// when the finger (or mouse button) is lifted over it, however long it was
// held and whatever else was typed meanwhile (a browser may turn either into
// no click at all); or when it is clicked by no pointer (Enter or Space on the
// focused key, a screen reader's activation). A press keeps the focus where
// it was, so that a keyboard goes on typing into the screen (and a phone's
// own keyboard stays as it was).
export function connectKeypad(keypad, terminal) {
  for (const button of keypad.querySelectorAll('button')) {
    const name = button.dataset.key ?? button.textContent;
    const data = KeyData[name] ?? name;
    let pressing = null;
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('contextmenu', (event) => event.preventDefault());
    button.addEventListener('pointerdown', (event) => {
      if (event.button === 0) pressing = event.pointerId;
    });
    button.addEventListener('pointercancel', () => {
      pressing = null;
    });
    button.addEventListener('pointerup', (event) => {
      if (event.pointerId !== pressing) return;
      pressing = null;
      const { left, top, right, bottom } = button.getBoundingClientRect();
      const over = event.clientX >= left && event.clientX <= right && event.clientY >= top && event.clientY <= bottom;
      if (over) terminal.input(data, true);
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) terminal.input(data, true);
    });
  }
}

// The keys a focused control acts on itself; any other key typed outside the
// screen is the game's.
function controlOwns(target, event) {
  if (event.key === 'Tab') return true;
  const control = target instanceof Element && target.closest('button, a[href], input, select, textarea, summary, [contenteditable]');
  return Boolean(control) && (event.key === 'Enter' || event.key === ' ');
}

// The keys the terminal types for the game: characters and the editor's keys.
// Shortcuts (with Ctrl, Alt or Meta) and function keys stay the browser's.
const GameKeys = new Set(['Enter', 'Backspace', 'Delete', 'Escape', 'Insert', 'Home', 'End',
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

// A game key pressed while the page, not the screen, has the focus (after a
// click beside the screen, say) moves the focus to the screen and is typed
// there, while `playing()`: a character as the terminal types it (xterm.js
// leaves a capital letter to the keypress that a handled key never gets), an
// editing key by the terminal's own handling of that key. A character made
// with AltGr (Ctrl and Alt on Windows) is a character.
export function routeStrayKeys(terminal, playing) {
  terminal.element.ownerDocument.addEventListener('keydown', (event) => {
    const textarea = terminal.textarea;
    if (!playing() || !textarea || event.defaultPrevented || terminal.element.contains(event.target)) return;
    const altGraph = event.getModifierState?.('AltGraph') === true;
    if (((event.ctrlKey || event.altKey) && !altGraph) || event.metaKey || event.isComposing) return;
    if (!(event.key.length === 1 || GameKeys.has(event.key)) || controlOwns(event.target, event)) return;
    event.preventDefault();
    terminal.focus();
    if (event.key.length === 1) {
      terminal.input(event.key, true);
      return;
    }
    const { key, code, keyCode, which, location, shiftKey, repeat } = event;
    textarea.dispatchEvent(new KeyboardEvent('keydown',
      { key, code, keyCode, which, location, shiftKey, repeat, bubbles: true, cancelable: true }));
  });
}

// Shift+Tab leaves the screen for the controls before it, as in any page;
// Tab alone still types into the game (it inserts blanks in an answer).
export function releaseBackTab(terminal) {
  terminal.attachCustomKeyEventHandler((event) => !(event.key === 'Tab' && event.shiftKey));
}

// A checkbox whose state is kept for the page's session; `apply` gets it now
// and at every change.
export function keptSetting(checkbox, name, apply) {
  const key = `quellivax.${name}`;
  try {
    const kept = sessionStorage.getItem(key);
    if (kept !== null) checkbox.checked = kept === 'on';
  } catch {
    // No storage for this page: the setting lasts as long as the page.
  }
  checkbox.addEventListener('change', () => {
    try {
      sessionStorage.setItem(key, checkbox.checked ? 'on' : 'off');
    } catch {
      // As above.
    }
    apply(checkbox.checked);
  });
  apply(checkbox.checked);
}

// The ending line's words for the game's final screen, given as its rows: the
// verdict lines the screen shows, each with the rule that gave it (both when
// the last minute also made the cookies), or that the player quit, with the
// cookies and minutes; null when the rows are not a final screen.
export function verdictOf(rows) {
  const top = rows.indexOf('GAME OVER !');
  if (top < 0) return null;
  const cookies = /^Your factory made\s*(\S+) cookies$/.exec(rows[top + 1] ?? '');
  const minutes = /^in\s*(\S+) minutes$/.exec(rows[top + 2] ?? '');
  if (!cookies || !minutes) return null;
  const said = rows.slice(top + 3);
  const verdicts = [];
  if (said.includes('You did it!')) verdicts.push('you did it (more than 499 cookies)');
  if (said.includes('you failed!')) verdicts.push('you failed (the 60 minutes are up)');
  if (verdicts.length === 0) verdicts.push('you quit');
  const count = (number, noun) => `${number} ${noun}${number === '1' ? '' : 's'}`;
  return `Game over: ${verdicts.join(' and ')}, with ${count(cookies[1], 'cookie')} in ${count(minutes[1], 'minute')}.`;
}

// The page's side of the browser platform: the xterm.js terminal that shows the
// game's screen and types its keys, the clock the program sleeps by, the beep's
// tone, the close request when the page is left, and the end of the game; and
// the site's page around it (startSite).
import { connectKeypad, keptSetting, releaseBackTab, routeStrayKeys, verdictOf } from './controls.mjs';
import { ScreenReader, terminalRows } from './reader.mjs';
import { Terminal } from './xterm.mjs';

// The Win32 console's colours, so that the screen looks as it does there.
const ConsoleTheme = {
  background: '#000000', foreground: '#c0c0c0', cursor: '#c0c0c0', cursorAccent: '#000000',
  black: '#000000', red: '#800000', green: '#008000', yellow: '#808000',
  blue: '#000080', magenta: '#800080', cyan: '#008080', white: '#c0c0c0',
  brightBlack: '#808080', brightRed: '#ff0000', brightGreen: '#00ff00', brightYellow: '#ffff00',
  brightBlue: '#0000ff', brightMagenta: '#ff00ff', brightCyan: '#00ffff', brightWhite: '#ffffff',
};

// The console's close request (CTRL_CLOSE_EVENT).
const CloseRequest = 2;
const ToneGain = 0.05;
// The tone's context runs only while it is needed: it is suspended once no
// tone has sounded and no key or tap has come for this long, longer than a
// working factory's wait between two beeps, so that each of its beeps finds
// it running; the player's next key or tap resumes it, before the beep that
// key leads to (a start or a repair comes only after a typed letter).
export const AudioIdleMs = 1500;

// What the module's calls reach (platform/web/WebPlatform.cpp names them).
export class Host {
  constructor(terminal) {
    this.terminal = terminal;
    this.encoder = new TextEncoder();
    this.input = [];        // pieces typed and not yet taken: {bytes, arrivedMs}
    this.wake = null;       // ends the sleep that waits for input
    this.timer = null;      // the sleep's timer
    this.audio = undefined; // the tone's context: undefined before the first beep, null when refused
    this.audioIdle = null;  // the timer that suspends it
    this.audioIdleAt = 0;   // when, by performance.now()
    this.module = null;
    this.ready = false;     // the module's runtime is up: its exports may be called
    this.finished = false;
    this.muted = false;     // the page's mute control: the beep's wait, no tone
    this.closeAnswer = null; // what the program answered its close request
    this.onFinish = () => {};
  }

  // --- the module's calls
  openScreen(columns, rows) {
    this.terminal.reset();
    if (this.terminal.cols !== columns || this.terminal.rows !== rows) this.terminal.resize(columns, rows);
  }

  write(bytes) { this.terminal.write(bytes); }

  takeInput(capacity) {
    const piece = this.input[0];
    if (piece === undefined) return null;
    if (piece.bytes.length <= capacity) {
      this.input.shift();
      return { bytes: piece.bytes, arrivedMs: piece.arrivedMs, ended: true };
    }
    const part = piece.bytes.subarray(0, capacity);
    piece.bytes = piece.bytes.subarray(capacity);
    return { bytes: part, arrivedMs: piece.arrivedMs, ended: false };
  }

  inputPending() { return this.input.length > 0; }

  // Ends at the deadline by performance.now(), which a timer may reach a
  // little early by; a negative `ms` sets no deadline and no timer. With
  // `wakeOnInput` it also ends when input arrives or the program is woken.
  sleep(ms, wakeOnInput) {
    if (this.finished) return new Promise(() => {});
    const deadline = performance.now() + ms;
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(this.timer);
        this.timer = null;
        this.wake = null;
        // A game that has ended stays asleep for good.
        if (!this.finished) resolve();
      };
      const check = () => {
        const left = deadline - performance.now();
        if (left > 0) this.timer = setTimeout(check, left);
        else done();
      };
      if (ms >= 0) this.timer = setTimeout(check, ms);
      if (wakeOnInput) this.wake = done;
    });
  }

  // The close request wakes the program from the page's own event, which
  // goes on to end the game: the sleep ends after it, and so stays asleep.
  wakeUp() {
    const wake = this.wake;
    if (wake !== null) queueMicrotask(() => this.wake === wake && wake());
  }

  // The wait is the clock's: a context that is suspended, refused or slow
  // neither holds the game up nor cuts the beep short.
  beep(frequency, ms) {
    try {
      this.tone(frequency, ms);
    } catch (error) {
      // No sound, the same wait.
    }
    return this.sleep(ms, false);
  }

  ended() { this.finish('ended'); }

  // --- the page's events
  typed(data) {
    this.resumeAudio();
    this.typedBytes(this.encoder.encode(data));
  }

  typedBytes(bytes) {
    if (this.finished || bytes.length === 0) return;
    this.input.push({ bytes, arrivedMs: performance.now() });
    if (this.wake !== null) this.wake();
  }

  // The page is being left: the console's close request, then the game ends,
  // as a console process ends after its close request.
  closeRequest() {
    if (this.finished || this.module === null) return;
    // Before the runtime is up there is no program to ask, and no handler.
    this.closeAnswer = this.ready && this.module._quellivax_control(CloseRequest) === 1;
    this.finish('closed');
  }

  finish(how) {
    if (this.finished) return;
    this.finished = true;
    clearTimeout(this.timer);
    this.timer = null;
    this.wake = null;
    this.input = [];
    clearTimeout(this.audioIdle);
    this.audioIdle = null;
    // A browser allows a page only a few audio contexts; another game makes its own.
    if (this.audio) this.audio.close().catch(() => {});
    this.onFinish(how);
  }

  // --- sound
  tone(frequency, ms) {
    if (this.muted) return;
    this.openAudio();
    const audio = this.audio;
    if (audio === null) return;
    // Before the player's first key the browser keeps the context suspended;
    // a tone then would sound late, so there is none.
    if (audio.state !== 'running') {
      this.resumeAudio();
      return;
    }
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = ToneGain;
    oscillator.connect(gain).connect(audio.destination);
    const start = audio.currentTime;
    oscillator.start(start);
    oscillator.stop(start + ms / 1000);
    this.idleAudioAfter(ms + AudioIdleMs);
  }

  // The context is made as the player first presses a key or touches the
  // page (it takes the browser tens of milliseconds, better spent then than
  // on the key's echo), or else at the first beep; a key or tap resumes it, as
  // a phone's browser lets it sound only when it is resumed then.
  openAudio() {
    if (this.audio !== undefined || this.muted || this.finished) return;
    this.audio = null;
    const Context = window.AudioContext || window.webkitAudioContext;
    try {
      if (Context) this.audio = new Context();
    } catch (error) {
      // Refused: no sound.
    }
    if (this.audio) this.idleAudioAfter(AudioIdleMs);
  }

  // A key or tap: the context, suspended, resumes now (a phone's browser lets
  // it sound only when it is resumed then), and is suspended again if nothing
  // sounds.
  resumeAudio() {
    const audio = this.audio;
    if (!audio || audio.state === 'closed') return;
    this.idleAudioAfter(AudioIdleMs);
    if (audio.state !== 'suspended') return;
    try {
      audio.resume().catch(() => {});
    } catch (error) {
      // Refused: no sound.
    }
  }

  // Suspends the context `ms` from now, unless something later asks for more.
  idleAudioAfter(ms) {
    const due = performance.now() + ms;
    if (this.audioIdle !== null && due <= this.audioIdleAt) return;
    clearTimeout(this.audioIdle);
    this.audioIdleAt = due;
    this.audioIdle = setTimeout(() => {
      this.audioIdle = null;
      const audio = this.audio;
      if (!audio) return;
      try {
        if (audio.state === 'running') {
          audio.suspend().catch(() => {});
        } else if (audio.state === 'suspended') {
          // One that never ran (no sound device, or no key yet to let it)
          // costs as much idle as one that runs: the next key makes another.
          this.audio = undefined;
          audio.close().catch(() => {});
        }
      } catch (error) {
        // Left as it is.
      }
    }, ms);
  }
}

// Held upright, a phone's screen gives the 80 columns too few pixels to be
// read: the screen then shows its columns no narrower than this (in CSS
// pixels), as many of them across the room as the game's own text takes (its
// widest line, the repair banner, has 40; and the cursor after it), and the
// room scrolls sideways to the rest, following the cursor.
export const MinCellPx = 8;
export const NarrowColumns = 41;

// The layout for `room`: narrow (upright on a touch screen alone, where the
// screen's columns would be narrower than MinCellPx) or whole.
function narrowFor(room, columns) {
  const style = getComputedStyle(room);
  const width = room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return touchOnly() && window.matchMedia('(orientation: portrait)').matches && width / columns < MinCellPx;
}

// The font size at which the terminal's screen fills the room it has, for the
// screen to keep its 80x25 cells whatever the window's size: the whole screen
// in the room, or, narrow, NarrowColumns of it across the room's width (and
// the 25 rows within its height).
function fitFont(terminal, room) {
  const narrow = narrowFor(room, terminal.cols);
  room.ownerDocument.documentElement.classList.toggle('narrow', narrow);
  const screen = terminal.element.querySelector('.xterm-screen');
  const style = getComputedStyle(room);
  const width = room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const height = room.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  if (!screen || width === 0 || height === 0) return;
  const wanted = narrow ? (width * terminal.cols) / NarrowColumns : width;
  // The rows' height grows in whole pixels, so a scaled size can overshoot:
  // the sizes seen to fit and to be too big bound the next.
  let fits = 0, tooBig = Infinity;
  for (let step = 0; step < 12; ++step) {
    const shown = screen.getBoundingClientRect();
    if (shown.width === 0 || shown.height === 0) return;
    const size = terminal.options.fontSize;
    const scale = Math.min(wanted / shown.width, height / shown.height);
    if (scale >= 1) fits = Math.max(fits, size);
    else tooBig = Math.min(tooBig, size);
    // Quarter pixels, so that a phone's narrow screen is filled edge to edge.
    let next = Math.floor(size * scale * 4) / 4;
    if (next >= tooBig) next = tooBig - 0.25;
    next = Math.max(4, fits, next);
    if (next === size) break;
    terminal.options.fontSize = next;
  }
  followCursor(terminal, room);
}

// Narrow, the room scrolls sideways to keep the cursor in view, with a
// column to spare after it; back in the first columns it is at its start.
function followCursor(terminal, room) {
  if (room.scrollWidth <= room.clientWidth) return;
  const screen = terminal.element.querySelector('.xterm-screen');
  const cell = screen.getBoundingClientRect().width / terminal.cols;
  const padding = parseFloat(getComputedStyle(room).paddingLeft);
  const left = padding + terminal.buffer.active.cursorX * cell;
  const view = room.clientWidth - 2 * padding;
  // The view nearest the start that shows the cursor and the column after it.
  const start = Math.max(0, left + 2 * cell - padding - view);
  if (room.scrollLeft < start || left - cell < room.scrollLeft + padding) room.scrollLeft = start;
}

const Endings = {
  ended: 'The game is over.',
  closed: 'The game was closed.',
  failed: 'The game stopped with an error.',
};

// A first guess of the size fitFont finds, from the room and the monospace
// font's cell (0.6 by 1.17 of its size), so that it seldom has to try another.
function guessFont(room) {
  const size = Math.min(room.clientWidth / (80 * 0.61), room.clientHeight / (25 * 1.18));
  return Number.isFinite(size) && size > 4 ? Math.floor(size * 4) / 4 : 16;
}

// The rows the terminal holds once it has parsed what was written to it.
function shownRows(terminal) {
  return new Promise((resolve) => terminal.write('', resolve)).then(() => terminalRows(terminal));
}

// A touch screen and no mouse: the page shows its keys (as page.css does).
function touchOnly() {
  return window.matchMedia('(any-pointer: coarse)').matches && !window.matchMedia('(any-pointer: fine)').matches;
}

// The text box that takes the keys, as a screen reader names it.
Terminal.strings.promptLabel = "The game's keyboard input";

// Builds the page's terminal in `room` and runs the program that `create` (an
// Emscripten module factory) makes on it; `ending` is where the page says that
// the game has ended, with its button to play again, which then has the focus.
export function startPage(create, room, ending) {
  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    // A line feed only moves down, as the renderer expects of this terminal.
    convertEol: false,
    cursorBlink: false,
    cursorStyle: 'underline',
    // Hollow while the screen has no focus, so that it shows where keys go.
    cursorInactiveStyle: 'outline',
    fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, "Liberation Mono", monospace',
    fontSize: guessFont(room),
    fontWeightBold: 'normal',
    theme: ConsoleTheme,
  });
  terminal.open(room);
  const page = { terminal, host: null, run: null };

  const refit = () => fitFont(terminal, room);
  window.addEventListener('resize', refit);
  if (document.fonts) document.fonts.ready.then(refit, () => {});
  terminal.onCursorMove(() => followCursor(terminal, room));

  terminal.onData((data) => page.host && page.host.typed(data));
  for (const type of ['pointerdown', 'keyup']) {
    document.addEventListener(type, () => page.host && page.host.openAudio(), { capture: true, passive: true });
  }
  routeStrayKeys(terminal, () => page.host !== null && !page.host.finished);
  releaseBackTab(terminal);
  // pagehide comes both when the page is unloaded and when it goes into the
  // back-forward cache; either way this game is over.
  window.addEventListener('pagehide', () => page.host && page.host.closeRequest());

  const text = ending.querySelector('.ending-text');
  const again = ending.querySelector('button');
  page.muted = false;
  page.onEnd = () => {};
  // Once, however many ways the button is pressed at once.
  const playAgain = () => {
    if (page.host !== null && page.host.finished && !ending.hidden) page.run();
  };
  again.addEventListener('click', playAgain);
  // Enter and Space on the button start the next game here, as a button's
  // own keys do (Enter as it goes down, Space as it comes up after going down
  // on it), rather than through the click a browser may or may not make of
  // them; a held key that ended the game does not start the next one.
  let spaceDown = false;
  again.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    if (event.repeat) return;
    if (event.key === ' ') spaceDown = true;
    else playAgain();
  });
  again.addEventListener('keyup', (event) => {
    if (event.key !== ' ') return;
    event.preventDefault();
    if (spaceDown) playAgain();
    spaceDown = false;
  });
  again.addEventListener('blur', () => {
    spaceDown = false;
  });

  page.run = () => {
    ending.hidden = true;
    const host = new Host(terminal);
    host.muted = page.muted;
    host.onFinish = async (how) => {
      const verdict = how === 'ended' ? verdictOf(await shownRows(terminal)) : null;
      if (page.host !== host) return;
      text.textContent = verdict ?? Endings[how];
      ending.hidden = false;
      page.onEnd(how, text.textContent);
      if (how !== 'closed') again.focus();
    };
    page.host = host;
    // The module is this object, with the program's exports added to it.
    const module = {
      host,
      onRuntimeInitialized: () => {
        host.ready = true;
      },
      onAbort: () => host.finish('failed'),
    };
    host.module = module;
    // On a touch screen alone, a focused screen would bring up the phone's
    // own keyboard over the page's keys.
    if (!touchOnly()) terminal.focus();
    return create(module);
  };
  page.run();
  // Fitted while the program's .wasm is fetched and compiled.
  refit();
  return page;
}

// The site's page in `document` (index.html): the game, the text of its
// screen for a screen reader, the on-screen keys and the two settings.
export function startSite(create, document) {
  const byId = (id) => document.getElementById(id);
  const page = startPage(create, byId('screen'), byId('ending'));
  page.reader = new ScreenReader(page.terminal, byId('screen-text'), byId('announcer'), byId('urgent'));
  // The final screen has said how the game went; an ending without one
  // (the program stopped) is said here.
  page.onEnd = (how, words) => how === 'failed' && page.reader.say([words]);
  byId('read-screen').addEventListener('click', () => page.reader.readAll());
  connectKeypad(byId('keys'), page.terminal);
  keptSetting(byId('mute'), 'mute', (on) => {
    page.muted = on;
    if (page.host) page.host.muted = on;
  });
  keptSetting(byId('announce'), 'announce', (on) => page.reader.setAnnouncing(on));
  return page;
}

// The game's screen for a screen reader. xterm.js draws its rows for the eye
// only (they are aria-hidden), so the rows are copied as text into an element
// of their own, readable at any time; and what changed in meaning is announced
// once, briefly, as a listener needs it: a new screen with its numbers and its
// question, a robot's danger and a breakdown at once (in a region that
// interrupts), the working factory's count only every few minutes, the repair
// banner once, the verdict once, and never the keys the player types (a screen
// reader echoes typing itself).

// While the factory works, its count and minute are said at the minutes that
// are a multiple of this.
export const CountEveryMinutes = 5;

// The terminal's rows as text, trailing blanks dropped.
export function terminalRows(terminal) {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < terminal.rows; ++y) {
    rows.push(buffer.getLine(buffer.viewportY + y)?.translateToString(true).replace(/ +$/, '') ?? '');
  }
  return rows;
}

// The rows of `now` that are new since `before`: each {y, row, was}, `was`
// being the row of `before` it stands in for, where a scroll (by any number
// of rows, or none) has moved `before`; the scroll that leaves the fewest new
// rows is taken. Blank rows are never new.
export function freshRows(before, now) {
  let fewest = null;
  for (let shift = 0; shift < Math.max(before.length, 1); ++shift) {
    const fresh = [];
    now.forEach((row, y) => {
      const was = before[y + shift] ?? '';
      if (row.trim() !== '' && row !== was) fresh.push({ y, row, was });
    });
    if (fewest === null || fresh.length < fewest.length) fewest = fresh;
  }
  return fewest;
}

const Questions = new Set(['INPUT SPEED (1-5)', 'ENTER S TO START OR Q TO QUIT.', 'ENTER R TO REPLACE BROKEN PART']);
const isPrompt = (row) => /^\?( |$)/.test(row);
const spaced = (row) => row.trim().replace(/\s+/g, ' ');
const valueOf = (pattern, row) => pattern.exec(row)?.[1] ?? null;

// What a screen of the game holds, from its rows: its kind (the stopped
// factory's screen, the working one, the final one, a screen of one line, or
// another: a blank one, or prompts that scrolled the rest away), each row's
// role, the robots with their status (or job), and the numbers.
export function readGameScreen(rows) {
  const shown = rows.map((row) => row.replace(/ +$/, ''));
  const roles = shown.map(() => 'other');
  const robots = [];
  const screen = { kind: 'other', roles, robots, cookies: null, minutes: null, notice: null, cost: null };
  const filled = shown.filter((row) => row !== '').length;
  if (filled === 0) screen.kind = 'blank';
  else if (shown[0] === 'QUELLIVAX' && shown[1] === 'SYSTEM: STOPPED') screen.kind = 'stopped';
  else if (shown[0] === 'SYSTEM: WORKING') screen.kind = 'working';
  else if (shown[0] === 'GAME OVER !') screen.kind = 'final';
  else if (filled === 1 && shown[0] !== '' && !isPrompt(shown[0])) screen.kind = 'line';
  let inRobots = false;
  let afterPrompt = false;
  shown.forEach((row, y) => {
    let role = 'other';
    if (row === '') {
      role = 'blank';
      inRobots = false;
    } else if (isPrompt(row)) {
      role = 'prompt';
    } else if (Questions.has(row)) {
      role = 'question';
    } else if (afterPrompt) {
      // An answer longer than its row goes on on the next.
      role = 'typed';
    } else if (row === 'ROBOT STATUS') {
      role = 'header';
      inRobots = true;
    } else if (inRobots && /^HIS .+ MUST BE REPLACED$/.test(row)) {
      role = 'notice';
      screen.notice = valueOf(/^HIS (.+) MUST BE REPLACED$/, row);
    } else if (inRobots && /^COST \(IN COOKIES\):/.test(row)) {
      role = 'cost';
      screen.cost = valueOf(/:\s*(\S+)$/, row);
    } else if (inRobots) {
      role = 'robot';
      const status = /^(\S+?)\s*-(.+)$/.exec(row);
      const job = /^(\S+)\s+(.+)$/.exec(row);
      robots.push(status ? { y, name: status[1], status: status[2].trim() }
        : { y, name: (job ?? [row, row])[1], job: job ? job[2].trim() : '' });
    } else if (/^COOKIES PRODUCED:/.test(row)) {
      role = 'cookies';
      screen.cookies = valueOf(/:\s*(\S+)$/, row);
    } else if (/^MINUTES (ELAPSED|LEFT):/.test(row)) {
      role = 'minutes';
      screen.minutes = valueOf(/:\s*(\S+)$/, row);
    } else if (row === 'QUELLIVAX') {
      role = 'title';
    } else if (/^SYSTEM: /.test(row)) {
      role = 'system';
    } else if (/^SPEED:/.test(row)) {
      role = 'speed';
    } else if (row === 'TO STOP PRESS S') {
      role = 'stop';
    } else if (row === 'GAME OVER !' || /^Your factory made/.test(row) || /^in\s*\S+ minutes$/.test(row)
      || row === 'You did it!' || row === 'you failed!') {
      role = 'result';
    }
    afterPrompt = role === 'prompt' || role === 'typed';
    roles[y] = role;
  });
  return screen;
}

// How a row is said: blanks run together, a robot as "NAME: STATUS".
function rowWords(screen, rows, y) {
  const robot = screen.robots.find((entry) => entry.y === y);
  if (robot) return `${robot.name}: ${robot.status ?? robot.job}`;
  return spaced(rows[y]);
}

const plural = (number, noun) => `${number} ${noun}${number === '1' ? '' : 's'}`;

// What a listener is told as the screen changes, from its rows alone: given
// each screen as it is drawn, `next` says what to announce, if anything:
// {urgent, lines}. It follows the game whether or not its words are spoken,
// so that turned on again it speaks the next change, not the ones it missed.
export class Announcer {
  constructor() {
    this.said = [];            // the rows last read (a blank screen is not read)
    this.robots = new Map();   // each robot's status as last shown
    this.counted = null;       // the minute whose count was last said
    this.repair = null;        // {robot, part, cost} of the breakdown being repaired
    this.bannerSaid = false;
  }

  next(rows) {
    const screen = readGameScreen(rows);
    if (screen.kind === 'blank') return null;
    const fresh = freshRows(this.said, rows);
    this.said = rows;
    const isFresh = (y) => fresh.some((entry) => entry.y === y);
    const words = (y) => rowWords(screen, rows, y);
    const rowsWith = (...roles) => rows.map((_, y) => y).filter((y) => roles.includes(screen.roles[y]));
    const message = (lines, urgent = false) => (lines.length > 0 ? { urgent, lines } : null);

    if (screen.kind === 'working') {
      const changed = screen.robots.filter((robot) => this.robots.get(robot.name) !== robot.status);
      this.noteRobots(screen);
      const minute = screen.minutes;
      if (isFresh(0)) {
        // A start: the factory, its speed and how to stop it; the robots only
        // where they need the player (their statuses were just heard).
        this.counted = minute;
        const lines = rows.map((_, y) => y).filter((y) => ['system', 'speed', 'stop', 'other'].includes(screen.roles[y])
          || (screen.roles[y] === 'robot' && screen.robots.find((robot) => robot.y === y).status !== 'OK'));
        return message(lines.map(words));
      }
      // A robot in danger is what the player stops the factory for: at once,
      // before the count.
      const lines = changed.map((robot) => words(robot.y));
      if (minute !== null && Number(minute) % CountEveryMinutes === 0 && minute !== this.counted) {
        this.counted = minute;
        lines.push(`${plural(screen.cookies ?? '?', 'cookie')}, ${plural(minute, 'minute')}`);
      }
      return message(lines, changed.length > 0);
    }

    if (screen.kind === 'line' && this.repair !== null) {
      // The repair banner's frames: said once, with what is being repaired.
      if (this.bannerSaid) return null;
      this.bannerSaid = true;
      const { robot, part, cost } = this.repair;
      return message([`REPLACING PART: ${part} of ${robot}, ${plural(cost, 'cookie')}. PLEASE WAIT`]);
    }

    if ((screen.kind === 'stopped' || screen.kind === 'final') && isFresh(0)) {
      // A new screen, once, whole: what to act on first (a breakdown, at
      // once), then the rest with its numbers, then the question.
      this.noteRobots(screen);
      const broken = screen.robots.find((robot) => robot.status === 'BROKEN');
      this.repair = broken ? { robot: broken.name, part: screen.notice, cost: screen.cost } : null;
      this.bannerSaid = false;
      const first = broken ? [broken.y, ...rowsWith('notice', 'cost')] : [];
      const rest = rowsWith('system', 'robot', 'cookies', 'minutes', 'result', 'other').filter((y) => !first.includes(y));
      return message([...first, ...rest, ...rowsWith('question').slice(-1)].map(words), broken !== undefined);
    }

    // An answer taken: a prompt where there was none. The question it brings
    // is said; none brings the question again, as the answer was refused.
    const prompted = fresh.some(({ row, was }) => isPrompt(row) && !isPrompt(was));
    const questions = fresh.filter(({ y }) => screen.roles[y] === 'question').map(({ y }) => words(y));
    if (prompted && questions.length === 0) {
      const asked = rowsWith('question').pop();
      if (asked !== undefined) questions.push(words(asked));
    }
    const others = fresh.filter(({ y }) => screen.roles[y] === 'other').map(({ y }) => words(y));
    return message([...others, ...(prompted ? questions.slice(-1) : [])]);
  }

  noteRobots(screen) {
    for (const robot of screen.robots) this.robots.set(robot.name, robot.status ?? 'OK');
  }
}

export class ScreenReader {
  // `mirror` gets the rows; `announcer` (a polite live region) and `urgent`
  // (an assertive one) what is announced.
  constructor(terminal, mirror, announcer, urgent) {
    this.terminal = terminal;
    this.mirror = mirror;
    this.announcer = announcer;
    this.urgent = urgent;
    this.shown = [];      // the rows as the mirror shows them
    this.announcing = true;
    this.listener = new Announcer();
    terminal.onWriteParsed(() => this.changed());
    terminal.onResize(() => this.changed());
    this.changed();
  }

  // A frame is one write, parsed whole before this is called: the screen as
  // the program left it before its wait.
  changed() {
    const rows = terminalRows(this.terminal);
    while (this.mirror.children.length < rows.length) this.mirror.append(document.createElement('div'));
    while (this.mirror.children.length > rows.length) this.mirror.lastChild.remove();
    rows.forEach((row, y) => {
      if (this.shown[y] !== row) this.mirror.children[y].textContent = row;
    });
    this.shown = rows;
    const said = this.listener.next(rows);
    if (said !== null) this.say(said.lines, said.urgent);
  }

  say(lines, urgent = false) {
    if (this.announcing) this.speak(lines, urgent ? this.urgent : this.announcer);
  }

  speak(lines, region) {
    region.replaceChildren(...lines.map((text) => {
      const line = document.createElement('div');
      line.textContent = text;
      return line;
    }));
  }

  // The whole screen, now, as it stands: asked for, it is read whatever the
  // setting for announcing changes.
  readAll() {
    this.speak(this.shown.filter((row) => row.trim() !== '').map(spaced), this.announcer);
  }

  // Off, nothing is announced; on again, the next change is.
  setAnnouncing(on) {
    this.announcing = on;
    if (!on) {
      this.announcer.replaceChildren();
      this.urgent.replaceChildren();
    }
  }
}

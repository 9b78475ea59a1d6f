// The page's own pure steps under Node: the ending line's words for a final
// screen, which rows of a changed screen are new, and what a listener is told
// as the game's screens follow one another.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { verdictOf } from '../../platform/web/controls.mjs';
import { Announcer, CountEveryMinutes, freshRows } from '../../platform/web/reader.mjs';

test('the ending line says the verdict lines the final screen shows, with their rules', () => {
  const final = (...rows) => ['GAME OVER !', ...rows, '? ', ''];
  const won = 'you did it (more than 499 cookies)';
  const failed = 'you failed (the 60 minutes are up)';
  const cases = [
    [final('Your factory made 505 cookies', 'in 21 minutes', 'You did it!'),
      `Game over: ${won}, with 505 cookies in 21 minutes.`],
    [final('Your factory made 300 cookies', 'in 60 minutes', 'you failed!'),
      `Game over: ${failed}, with 300 cookies in 60 minutes.`],
    // Both limits crossed in the same tick: the screen says both, in its order.
    [final('Your factory made 503.9998 cookies', 'in 60 minutes', 'You did it!', 'you failed!'),
      `Game over: ${won} and ${failed}, with 503.9998 cookies in 60 minutes.`],
    [final('Your factory made 499.5 cookies', 'in 27 minutes', 'You did it!'),
      `Game over: ${won}, with 499.5 cookies in 27 minutes.`],
    // q at the start: neither line.
    [final('Your factory made 0 cookies', 'in 0 minutes'), 'Game over: you quit, with 0 cookies in 0 minutes.'],
    [final('Your factory made 1 cookies', 'in 1 minutes'), 'Game over: you quit, with 1 cookie in 1 minute.'],
    [final('Your factory made 2 cookies', 'in 2 minutes'), 'Game over: you quit, with 2 cookies in 2 minutes.'],
    // A repair can cost more cookies than were made.
    [final('Your factory made-40 cookies', 'in 7 minutes'), 'Game over: you quit, with -40 cookies in 7 minutes.'],
    [final('Your factory made 2.5 cookies', 'in 3 minutes', 'you failed!'),
      `Game over: ${failed}, with 2.5 cookies in 3 minutes.`],
    // Not a final screen: no words of its own.
    [['INPUT SPEED (1-5)', '?'], null],
    [['GAME OVER !'], null],
    [final('Your factory made cookies', 'in 3 minutes'), null],
    [[], null],
  ];
  for (const [rows, words] of cases) assert.equal(verdictOf(rows), words, rows.join(' | '));
});

test('the new rows of a screen are those a scroll did not only move', () => {
  const screen = (...rows) => [...rows, ...Array(6 - rows.length).fill('')];
  const cases = [
    ['nothing read yet: every row that is not blank', [], screen('A', '', 'B'), ['0 A', '2 B']],
    ['the same screen again', screen('A', 'B'), screen('A', 'B'), []],
    ['a tick redrawn: its changed numbers', screen('WORKING', 'COOKIES 5', 'MINUTES 1', 'STOP'),
      screen('WORKING', 'COOKIES 10', 'MINUTES 2', 'STOP'), ['1 COOKIES 10 (was COOKIES 5)', '2 MINUTES 2 (was MINUTES 1)']],
    ['a line added below', screen('Q1', '? 5'), screen('Q1', '? 5', 'Q2', '?'), ['2 Q2', '3 ?']],
    ['a cleared screen has nothing new', screen('A', 'B'), screen(), []],
    ['a row emptied in place is nothing new', screen('A', 'B'), screen('A', ''), []],
    ['a full screen scrolled up by two', ['1', '2', '3', '4', '5', '6'], ['3', '4', '5', '6', '7', '8'], ['4 7', '5 8']],
    ['scrolled by one, its last row edited', ['1', '2', '3', '4', '5', '? 5'], ['2', '3', '4', '5', '? 55', 'Q'],
      ['4 ? 55 (was ? 5)', '5 Q']],
  ];
  for (const [name, before, now, fresh] of cases) {
    assert.deepEqual(freshRows(before, now).map(({ y, row, was }) => `${y} ${row}${was ? ` (was ${was})` : ''}`), fresh, name);
  }
});

// The game's screens, as the page's terminal holds them (25 rows).
const Robots = ['PLUVASK', 'DAXIL', 'MORVE', 'TULKI'];
const Jobs = ['MIXES DOUGH', 'ROLLS DOUGH', 'CUTS COOKIES', 'PUTS COOKIES IN OVEN'];
const full = (rows) => [...rows, ...Array(25 - rows.length).fill('')];
const stopped = ({ statuses = null, cookies = 0, left = 60, broken = null } = {}) => [
  'QUELLIVAX', 'SYSTEM: STOPPED', 'ROBOT STATUS',
  ...Robots.flatMap((name, r) => {
    if (statuses === null) return [`${name.padEnd(14)} ${Jobs[r]}`];
    const line = `${name.padEnd(14)}-${statuses[r] ?? 'OK'}`;
    return statuses[r] === 'BROKEN' ? [line, `HIS ${broken.part} MUST BE REPLACED`, `COST (IN COOKIES): ${broken.cost}`] : [line];
  }),
  '', `COOKIES PRODUCED: ${cookies < 0 ? '' : ' '}${cookies}`, `MINUTES LEFT: ${left < 0 ? '' : ' '}${left}`,
];
const working = ({ speed = 5, statuses = [], cookies = 0, minutes = 0 } = {}) => full([
  'SYSTEM: WORKING', `SPEED:  ${speed}`, '', 'ROBOT STATUS', ...Robots.map((name, r) => `${name}-${statuses[r] ?? 'OK'}`), '',
  `COOKIES PRODUCED:  ${cookies}`, `MINUTES ELAPSED: ${minutes}`, 'TO STOP PRESS S',
]);
const Banner = '.....REPLACING PART......PLEASE WAIT....';
const Danger = 'MALFUNCTION DANGER';

// Feeds `steps` ([rows, what the listener is told: null, or its lines, with
// "!" before the first when it interrupts]) to one announcer, in order.
function listen(steps, announcer = new Announcer()) {
  steps.forEach(([rows, told], step) => {
    const said = announcer.next(full(rows));
    const heard = said === null ? null : [...said.lines.map((line, n) => (n === 0 && said.urgent ? `!${line}` : line))];
    assert.deepEqual(heard, told, `step ${step}:\n${rows.filter(Boolean).join('\n')}`);
  });
  return announcer;
}

test('a new screen is read once, whole, with its numbers and its question; typed keys never', () => {
  const first = [...stopped(), 'INPUT SPEED (1-5)'];
  const asked = [...first, 'ENTER S TO START OR Q TO QUIT.'];
  const refused = [...first, '? 7', 'INPUT SPEED (1-5)'];
  listen([
    [[], null],
    [[...first, '?'], ['SYSTEM: STOPPED', ...Robots.map((name, r) => `${name}: ${Jobs[r]}`), 'COOKIES PRODUCED: 0',
      'MINUTES LEFT: 60', 'INPUT SPEED (1-5)']],
    // Typing, erasing and typing again: the screen reader's own echo says it.
    [[...first, '? 7'], null],
    [[...first, '?'], null],
    [[...first, '? 7'], null],
    // Refused: the question again; an empty answer brings only the prompt,
    // and so the question it still asks.
    [[...refused, '?'], ['INPUT SPEED (1-5)']],
    [[...refused, '?', '?'], ['INPUT SPEED (1-5)']],
    [[...refused, '?', '? 5'], null],
    [[...refused, '?', '? 5', 'ENTER S TO START OR Q TO QUIT.', '?'], ['ENTER S TO START OR Q TO QUIT.']],
    // An answer longer than its row goes on on the next, and the next: still typed.
    [[...refused, '?', '? 5', 'ENTER S TO START OR Q TO QUIT.', `? ${'x'.repeat(78)}`, 'COOKIES PRODUCED: 9'], null],
    [[...refused, '?', '? 5', 'ENTER S TO START OR Q TO QUIT.', `? ${'x'.repeat(78)}`, 'COOKIES PRODUCED: 9'.padEnd(80, 'x'),
      'TO STOP PRESS S'], null],
    [[...refused, '?', '? 5', 'ENTER S TO START OR Q TO QUIT.', `? ${'x'.repeat(78)}`, 'x'.repeat(80), 'xxx'], null],
  ]);
  // Answers that scrolled the status screen away: the new question still.
  const announcer = listen([[[...asked, '?'], ['SYSTEM: STOPPED', ...Robots.map((name, r) => `${name}: ${Jobs[r]}`),
    'COOKIES PRODUCED: 0', 'MINUTES LEFT: 60', 'ENTER S TO START OR Q TO QUIT.']]]);
  const many = [...asked, ...Array(10).fill(['? x', 'ENTER S TO START OR Q TO QUIT.']).flat()];
  // And once more on the full screen, which scrolls by the answer's two rows.
  listen([[[...many.slice(-24), '?'], ['ENTER S TO START OR Q TO QUIT.']], [[...many.slice(-24), '? x'], null],
    [[...many.slice(-22), '? x', 'ENTER S TO START OR Q TO QUIT.', '?'], ['ENTER S TO START OR Q TO QUIT.']],
    [[...many.slice(-22), '? x', 'ENTER S TO START OR Q TO QUIT.', '? s'], null]], announcer);
});

test(`while the factory works, only a change of state and the count every ${CountEveryMinutes} minutes`, () => {
  const steps = [[working({ minutes: 3, cookies: 75 }), ['SYSTEM: WORKING', 'SPEED: 5', 'TO STOP PRESS S']]];
  // The count at its minutes, not the one before or after; the blank screen
  // of each tick's beep says nothing.
  for (let minutes = 4; minutes <= 11; ++minutes) {
    const statuses = minutes >= 9 ? [, , Danger] : [];
    const told = [];
    if (minutes === 9) told.push(`!MORVE: ${Danger}`);
    if (minutes % 5 === 0) told.push(`${minutes * 25} cookies, ${minutes} minutes`);
    steps.push([[], null], [working({ minutes, cookies: minutes * 25, statuses }), told.length > 0 ? told : null]);
  }
  // Two robots at once, and the count with them: the dangers first, at once.
  steps.push([working({ minutes: 15, cookies: 375, statuses: [Danger, Danger, Danger] }),
    [`!PLUVASK: ${Danger}`, `DAXIL: ${Danger}`, '375 cookies, 15 minutes']]);
  const announcer = listen(steps);
  // Stopped, then started again: the start is read, a danger from before the
  // stop is not news, and the count waits for its next minute.
  listen([
    [[...stopped({ statuses: [Danger, Danger, Danger], cookies: 400, left: 44 }), 'INPUT SPEED (1-5)', '?'],
      ['SYSTEM: STOPPED', `PLUVASK: ${Danger}`, `DAXIL: ${Danger}`, `MORVE: ${Danger}`, 'TULKI: OK', 'COOKIES PRODUCED: 400',
        'MINUTES LEFT: 44', 'INPUT SPEED (1-5)']],
    [working({ speed: 1, minutes: 16, cookies: 400, statuses: [Danger, Danger, Danger] }),
      ['SYSTEM: WORKING', 'SPEED: 1', `PLUVASK: ${Danger}`, `DAXIL: ${Danger}`, `MORVE: ${Danger}`, 'TO STOP PRESS S']],
    [working({ speed: 1, minutes: 20, cookies: 500, statuses: [Danger, Danger, Danger] }), ['500 cookies, 20 minutes']],
    // At a count's minute once more (a redrawn screen): said once.
    [working({ speed: 1, minutes: 20, cookies: 500, statuses: [Danger, Danger, Danger] }), null],
    [working({ speed: 1, minutes: 21, cookies: 505, statuses: [Danger, Danger, Danger] }), null],
  ], announcer);
  // The count with fractions, a negative count and a first minute.
  listen([
    [working({ speed: 2.5, minutes: 4, cookies: -15 }), ['SYSTEM: WORKING', 'SPEED: 2.5', 'TO STOP PRESS S']],
    [working({ speed: 2.5, minutes: 5, cookies: -2.5 }), ['-2.5 cookies, 5 minutes']],
    // One cookie is one, not ones; nor is a minus one.
    [working({ speed: 2.5, minutes: 10, cookies: 1 }), ['1 cookie, 10 minutes']],
    [working({ speed: 2.5, minutes: 15, cookies: -1 }), ['-1 cookies, 15 minutes']],
  ]);
});

test('a breakdown at once with its part and cost, the banner once, the verdict once', () => {
  const broken = { part: 'WING NUT', cost: 240 };
  const repair = [...stopped({ statuses: [Danger, , 'BROKEN'], cookies: 225, left: 50, broken }), 'ENTER R TO REPLACE BROKEN PART'];
  const steps = [
    [working({ minutes: 9, cookies: 225, statuses: [, , Danger] }), ['SYSTEM: WORKING', 'SPEED: 5', `MORVE: ${Danger}`,
      'TO STOP PRESS S']],
    [[], null],
    [[...repair, '?'], ['!MORVE: BROKEN', 'HIS WING NUT MUST BE REPLACED', 'COST (IN COOKIES): 240', 'SYSTEM: STOPPED',
      `PLUVASK: ${Danger}`, 'DAXIL: OK', 'TULKI: OK', 'COOKIES PRODUCED: 225', 'MINUTES LEFT: 50', 'ENTER R TO REPLACE BROKEN PART']],
    [[...repair, '?', '?'], ['ENTER R TO REPLACE BROKEN PART']],
    [[...repair, '?', '? r'], null],
  ];
  // 41 frames: the first says what is replaced, the others nothing.
  for (let k = 41; k >= 1; --k) {
    steps.push([[Banner.slice(-Math.min(k, Banner.length))], k === 41 ? ['REPLACING PART: WING NUT of MORVE, 240 cookies. PLEASE WAIT'] : null]);
  }
  steps.push(
    [[...stopped({ statuses: [], cookies: -15, left: 50 }), 'INPUT SPEED (1-5)', '?'],
      ['SYSTEM: STOPPED', ...Robots.map((name) => `${name}: OK`), 'COOKIES PRODUCED: -15', 'MINUTES LEFT: 50', 'INPUT SPEED (1-5)']],
    // A screen of one line that is no banner, after the repair: read as it is.
    [['SOMETHING ELSE'], ['SOMETHING ELSE']],
    [['GAME OVER !', 'Your factory made 503.9998 cookies', 'in 60 minutes', 'You did it!', 'you failed!', '?'],
      ['GAME OVER !', 'Your factory made 503.9998 cookies', 'in 60 minutes', 'You did it!', 'you failed!']],
    [['GAME OVER !', 'Your factory made 503.9998 cookies', 'in 60 minutes', 'You did it!', 'you failed!', '? x'], null],
    // The next game's first screen, read whole again.
    [[], null],
    [[...stopped(), 'INPUT SPEED (1-5)', '?'], ['SYSTEM: STOPPED', ...Robots.map((name, r) => `${name}: ${Jobs[r]}`),
      'COOKIES PRODUCED: 0', 'MINUTES LEFT: 60', 'INPUT SPEED (1-5)']],
  );
  listen(steps);
  // A banner with no breakdown before it is no banner: read as it is, each time.
  listen([[[Banner], [Banner]], [[Banner.slice(1)], [Banner.slice(1)]]]);
});

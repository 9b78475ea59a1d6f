// The page's own pure steps under Node: the ending line's words for a final
// screen, and which rows of a changed screen are announced.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { verdictOf } from '../../platform/web/controls.mjs';
import { changedRows } from '../../platform/web/reader.mjs';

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

test('an announcement holds the rows that changed, not those a scroll only moved', () => {
  const screen = (...rows) => [...rows, ...Array(6 - rows.length).fill('')];
  const cases = [
    ['nothing said yet: every row that is not blank', [], screen('A', '', 'B'), ['A', 'B']],
    ['the same screen again', screen('A', 'B'), screen('A', 'B'), []],
    ['a tick redrawn: its changed numbers', screen('WORKING', 'COOKIES 5', 'MINUTES 1', 'STOP'),
      screen('WORKING', 'COOKIES 10', 'MINUTES 2', 'STOP'), ['COOKIES 10', 'MINUTES 2']],
    ['a line added below', screen('Q1', '? 5'), screen('Q1', '? 5', 'Q2', '?'), ['Q2', '?']],
    ['a cleared screen says nothing', screen('A', 'B'), screen(), []],
    ['a full screen scrolled up by two', ['1', '2', '3', '4', '5', '6'], ['3', '4', '5', '6', '7', '8'], ['7', '8']],
    ['scrolled by one, its last row edited', ['1', '2', '3', '4', '5', '? 5'], ['2', '3', '4', '5', '? 55', 'Q'],
      ['? 55', 'Q']],
  ];
  for (const [name, before, now, said] of cases) assert.deepEqual(changedRows(before, now), said, name);
});

// The page on a phone, in Chromium and in Firefox: a touch screen and no
// mouse, upright (390x844) and on its side (844x390). The game's keys, where
// they are, the screen large enough to read upright and following the cursor,
// axe-core's check at both sizes, a whole game played by taps alone, and taps
// as fingers and pointers really give them. Every test ends with no error on
// the page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  answer, bufferOf, chromiumOnly, engine, FirstScreen, openBrowser, openPage, playToEnd, promptOf, shotsDir, suiteBrowser,
  verdictFor, virtualTime, waitFor, waitForScreen,
} from './browser.mjs';

const KeyNames = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.', 's', 'q', 'r', 'Backspace', 'Enter'];
const Upright = { width: 390, height: 844 };
const OnItsSide = { width: 844, height: 390 };

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const session = suiteBrowser({ touch: true });

// The page on a phone of `size`, at its first prompt; `beforeLoad` runs in
// the page before its scripts.
async function openPhone(size, beforeLoad, on = session) {
  const opened = await openPage(on, size);
  // Chromium is told of the touch screen by the viewport, Firefox by its
  // settings (openBrowser).
  await opened.page.setViewport({ ...size, isMobile: true, hasTouch: true, isLandscape: size.width > size.height });
  if (beforeLoad) await opened.page.evaluateOnNewDocument(beforeLoad);
  await opened.page.goto(`${on.origin}/`);
  await waitForScreen(opened.page, FirstScreen);
  return opened;
}

async function keyButton(page, name) {
  const [button] = await page.$$(`xpath/.//section[@id="keys"]//button[text()="${name}"]`);
  assert.ok(button, `no key ${name}`);
  return button;
}

// Taps `text`, a key a character, then Enter.
async function tapAnswer(page, text) {
  for (const key of text) await (await keyButton(page, key)).tap();
  await (await keyButton(page, 'Enter')).tap();
}

// Where the screen and the keys are, against the window, and how large a
// column of the screen is.
function layout() {
  const box = (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  };
  const keys = [...document.querySelectorAll('#keys button')];
  const screen = document.querySelector('#screen .xterm-screen');
  const room = document.querySelector('#screen');
  const { terminal } = window.quellivax;
  return {
    window: { width: document.documentElement.clientWidth, height: window.innerHeight },
    scrollWidth: document.documentElement.scrollWidth,
    narrow: document.documentElement.classList.contains('narrow'),
    cell: screen.getBoundingClientRect().width / terminal.cols,
    screen: box(screen),
    room: { ...box(room), scrollLeft: room.scrollLeft, scrollWidth: room.scrollWidth, clientWidth: room.clientWidth,
      paddingRight: parseFloat(getComputedStyle(room).paddingRight) },
    ending: box(document.querySelector('#ending')),
    keys: keys.map(box),
    names: keys.map((button) => button.dataset.key ?? button.textContent),
    shown: getComputedStyle(document.querySelector('#keys')).display !== 'none',
    focus: document.activeElement.tagName,
    cursor: terminal.buffer.active.cursorX,
  };
}

const inside = (box, { width, height }) => box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;

test('upright, the screen is large enough to read, the keys under it, all in the window', async (t) => {
  const { page, errors } = await openPhone(Upright);
  const seen = await page.evaluate(layout);
  t.diagnostic(`${engine} upright: a column ${seen.cell.toFixed(2)} CSS px, screen ${JSON.stringify(seen.screen)}`);
  assert.equal(seen.shown, true);
  assert.deepEqual(seen.names, KeyNames);
  // Nothing brought up the phone's own keyboard.
  assert.equal(seen.focus, 'BODY');
  assert.equal(seen.scrollWidth, seen.window.width);
  assert.equal(seen.narrow, true);
  assert.ok(seen.cell >= 8, `a column of ${seen.cell} px`);
  // The 25 rows and the ending line in the window; the game's own text (41
  // columns, the banner and the cursor after it) across the room's width,
  // within its padding.
  assert.ok(seen.screen.top >= 0 && seen.screen.bottom <= seen.ending.top && seen.ending.bottom <= seen.window.height,
    JSON.stringify(seen));
  assert.equal(seen.room.scrollLeft, 0);
  assert.ok(seen.screen.left + 41 * seen.cell <= seen.room.right - seen.room.paddingRight + 0.5,
    JSON.stringify({ screen: seen.screen, cell: seen.cell, room: seen.room }));
  for (const key of seen.keys) {
    assert.ok(inside(key, seen.window) && key.top >= seen.screen.bottom, JSON.stringify(key));
    assert.ok(key.bottom - key.top >= 44 && key.right - key.left >= 44, JSON.stringify(key));
  }
  await page.screenshot({ path: join(shotsDir, `phone-upright-${engine}.png`) });
  assert.deepEqual(errors, []);
  await page.close();
});

test('upright, the screen follows the cursor to every column and back', async () => {
  const { page, errors } = await openPhone(Upright);
  // Typed with the phone's keyboard: a long answer to the end of its row.
  const at = async () => page.evaluate(layout);
  // The cursor's column and the one after it, where there is one.
  const cursorShown = (seen) => {
    const left = seen.screen.left + seen.cursor * seen.cell;
    const columns = seen.cursor < 79 ? 2 : 1;
    return left >= seen.room.left - 0.5 && left + columns * seen.cell <= seen.room.right + 0.5;
  };
  for (const [typed, column] of [['x'.repeat(30), 32], ['x'.repeat(20), 52], ['x'.repeat(27), 79]]) {
    await page.evaluate((text) => window.quellivax.terminal.input(text, true), typed);
    await waitForScreen(page, `? ${'x'.repeat(column - 2)}\n`);
    const seen = await at();
    assert.equal(seen.cursor, column);
    assert.ok(cursorShown(seen), `the cursor at column ${column}: ${JSON.stringify(seen)}`);
  }
  // Every column is in reach: the room scrolls to the last.
  const widest = await at();
  assert.ok(widest.room.scrollWidth >= 80 * widest.cell, JSON.stringify(widest.room));
  assert.ok(widest.room.scrollLeft > 0 && widest.screen.left + 80 * widest.cell <= widest.room.right + 1, JSON.stringify(widest));
  await page.screenshot({ path: join(shotsDir, `phone-upright-long-answer-${engine}.png`) });
  // The answer taken, the cursor is back at the first column, and so is the room.
  await page.evaluate(() => window.quellivax.terminal.input('\r', true));
  await waitForScreen(page, /\nINPUT SPEED \(1-5\)\n\?\n$/);
  const back = await at();
  assert.equal(back.room.scrollLeft, 0);
  assert.ok(cursorShown(back));
  assert.deepEqual(errors, []);
  await page.close();
});

// Headless Firefox pans nothing for touches it is given, not even a plain
// scrolling box; Chromium pans as a phone does.
const pans = engine === 'chromium' ? {} : { skip: 'headless Firefox does not pan for the touches a test gives it' };

test('upright, a swipe across the screen shows the columns past its edge', pans, async () => {
  const { page, errors } = await openPhone(Upright);
  const room = await (await page.$('#screen')).boundingBox();
  const y = room.y + room.height / 2;
  await page.touchscreen.touchStart(room.x + 300, y);
  for (let x = 300; x >= 60; x -= 20) await page.touchscreen.touchMove(room.x + x, y);
  await page.touchscreen.touchEnd();
  const seen = await page.evaluate(layout);
  assert.ok(seen.room.scrollLeft > 200, JSON.stringify(seen.room));
  // A swipe is no tap: the phone's keyboard stays down.
  assert.equal(seen.focus, 'BODY');
  assert.deepEqual(errors, []);
  await page.close();
});

test('on its side, the screen and the keys both fit in the window', async (t) => {
  const { page, errors } = await openPhone(OnItsSide);
  await tapAnswer(page, '3');
  await waitForScreen(page, '? 3\nENTER S TO START OR Q TO QUIT.\n?');
  const seen = await page.evaluate(layout);
  t.diagnostic(`${engine} on its side: a column ${seen.cell.toFixed(2)} CSS px, screen ${JSON.stringify(seen.screen)}`);
  assert.equal(seen.shown, true);
  assert.equal(seen.narrow, false);
  assert.ok(inside(seen.screen, seen.window), JSON.stringify(seen));
  for (const key of seen.keys) {
    assert.ok(inside(key, seen.window), JSON.stringify(key));
    assert.ok(key.left >= seen.screen.right, 'the keys beside the screen');
  }
  await page.screenshot({ path: join(shotsDir, `phone-on-its-side-${engine}.png`) });
  assert.deepEqual(errors, []);
  await page.close();
});

test('upright, the screen is narrowed only where the 80 columns would be narrower than 8 px', async () => {
  // The room is the window less its 7 px each side: 640 px give 8 px a column.
  const cases = [[653, 1000, true], [654, 1000, false], [655, 1000, false], [1000, 653, false]];
  for (const [width, height, narrow] of cases) {
    const { page, errors } = await openPhone({ width, height });
    const seen = await page.evaluate(layout);
    assert.equal(seen.narrow, narrow, `${width}x${height}`);
    if (narrow) assert.ok(seen.cell >= 8, `${width}x${height}: ${seen.cell}`);
    else assert.ok(inside(seen.screen, seen.window), `${width}x${height}: ${JSON.stringify(seen.screen)}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

for (const [name, size] of [['upright', Upright], ['on its side', OnItsSide]]) {
  test(`axe-core finds nothing, violated or unresolved, ${name}, from the first screen to the ending`, async (t) => {
    const { page, errors } = await openPhone(size);
    const check = async (state) => {
      await page.evaluate(axeSource);
      const result = await page.evaluate(async () => {
        const found = await window.axe.run(document);
        const named = (list) => list.map((v) => `${v.impact ?? ''} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        return { passed: found.passes.length, violations: named(found.violations), unresolved: named(found.incomplete) };
      });
      t.diagnostic(`${engine} ${size.width}x${size.height}, ${state}: ${result.passed} checks passed, ` +
        `violations: ${result.violations.join('; ') || 'none'}, unresolved: ${result.unresolved.join('; ') || 'none'}`);
      assert.deepEqual(result.violations, [], state);
      assert.deepEqual(result.unresolved, [], state);
    };
    await check('first screen');
    await tapAnswer(page, '1');
    await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
    await tapAnswer(page, 's');
    await waitForScreen(page, 'TO STOP PRESS S');
    await check('working screen');
    await (await keyButton(page, 's')).tap();
    await waitForScreen(page, FirstScreen);
    await tapAnswer(page, '5');
    await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
    await tapAnswer(page, 'q');
    await waitForScreen(page, 'GAME OVER !');
    await check('final screen');
    await tapAnswer(page, '');
    await waitFor(page, 'the ending line', () => !document.querySelector('#ending').hidden);
    await check('ending');
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('taps in bursts, a key held, and the keyboard with the keys at once: each key once', async () => {
  const { page, errors } = await openPhone(Upright);
  // Taps as fast as the browser takes them, none waiting for the screen.
  const one = await keyButton(page, '1');
  for (let tap = 0; tap < 30; ++tap) await one.tap();
  await waitForScreen(page, `\n? ${'1'.repeat(30)}\n`);
  const backspace = await keyButton(page, 'Backspace');
  for (let tap = 0; tap < 30; ++tap) await backspace.tap();
  await waitForScreen(page, /\nINPUT SPEED \(1-5\)\n\?\n$/);
  // A finger resting on a key for a second types it once.
  const seven = await (await keyButton(page, '7')).boundingBox();
  await page.touchscreen.touchStart(seven.x + seven.width / 2, seven.y + seven.height / 2);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.touchscreen.touchEnd();
  await waitForScreen(page, /\n\? 7\n$/);
  // A finger that slides off the key before it lifts types nothing.
  const eight = await (await keyButton(page, '8')).boundingBox();
  await page.touchscreen.touchStart(eight.x + eight.width / 2, eight.y + eight.height / 2);
  await page.touchscreen.touchMove(eight.x + eight.width / 2, eight.y - 60);
  await page.touchscreen.touchEnd();
  // The taps left the focus where it was: no phone keyboard came up.
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
  // A keyboard and taps together: every key arrives, in some order.
  const taps = ['2', '3', '4', '5', '6'];
  await Promise.all([
    (async () => {
      for (const key of taps) await (await keyButton(page, key)).tap();
    })(),
    page.keyboard.type('89.0q'),
  ]);
  const typed = /\n\? (\S{11})\n$/.exec(await waitForScreen(page, /\n\? \S{11}\n$/))[1];
  assert.deepEqual([...typed].sort(), [...'723456' + '89.0q'].sort());
  assert.equal(typed[0], '7');
  assert.equal(typed.replace(/[^23456]/g, ''), '23456');
  assert.equal(typed.replace(/[^89.0q]/g, ''), '89.0q');
  assert.deepEqual(errors, []);
  await page.close();
});

// Pointer events on a key as a browser gives them, where a test cannot
// produce them for real: `events` is a list of [type, button name, where
// ('in', 'left edge', 'right edge', 'top edge', 'bottom edge', 'outside'),
// pointerId, button].
function pointerOn(events) {
  for (const [type, name, where, pointerId, button = 0] of events) {
    const key = [...document.querySelectorAll('#keys button')].find((element) => element.textContent === name);
    const { left, top, right, bottom } = key.getBoundingClientRect();
    const middle = { x: (left + right) / 2, y: (top + bottom) / 2 };
    const at = {
      in: middle, 'left edge': { ...middle, x: left }, 'right edge': { ...middle, x: right }, 'top edge': { ...middle, y: top },
      'bottom edge': { ...middle, y: bottom }, 'past the right edge': { ...middle, x: right + 1 }, 'above the top edge': { ...middle, y: top - 1 },
    }[where];
    key.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerId, pointerType: 'touch', isPrimary: pointerId === 1, button, clientX: at.x, clientY: at.y,
    }));
  }
}

test('a key is typed when the finger lifts over it, edges included; not when it leaves, cancels or is no finger', async () => {
  const { page, errors } = await openPhone(Upright);
  const cases = [
    ['lifted on the left edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'left edge', 1]], '1'],
    ['lifted on the right edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'right edge', 1]], '1'],
    ['lifted on the top edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'top edge', 1]], '1'],
    ['lifted on the bottom edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'bottom edge', 1]], '1'],
    ['lifted a pixel past the right edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'past the right edge', 1]], ''],
    ['lifted a pixel above the top edge', [['pointerdown', '1', 'in', 1], ['pointerup', '1', 'above the top edge', 1]], ''],
    // The browser took the touch for a scroll.
    ['cancelled', [['pointerdown', '1', 'in', 1], ['pointercancel', '1', 'in', 1], ['pointerup', '1', 'in', 1]], ''],
    // A second button (a stylus's, a mouse's) is no press.
    ['pressed with the second button', [['pointerdown', '1', 'in', 1, 2], ['pointerup', '1', 'in', 1, 2]], ''],
    ['lifted with no press', [['pointerup', '1', 'in', 1]], ''],
    // Two fingers on two keys at once: each key once, as each lifts.
    ['two fingers at once', [['pointerdown', '1', 'in', 1], ['pointerdown', '2', 'in', 2], ['pointerup', '2', 'in', 2],
      ['pointerup', '1', 'in', 1]], '21'],
    ['a finger pressed on one key and lifted on another', [['pointerdown', '1', 'in', 1], ['pointerup', '2', 'in', 1]], ''],
  ];
  for (const [name, events, typed] of cases) {
    await page.evaluate(pointerOn, events);
    await page.evaluate(() => window.quellivax.terminal.input('|', true));
    await waitForScreen(page, `\n? ${typed}|\n`, { timeout: 3000 }).catch((error) => {
      throw new Error(`${name}: ${error.message}`);
    });
    await page.evaluate(() => window.quellivax.terminal.input('\x1b', true));
    await waitForScreen(page, /\nINPUT SPEED \(1-5\)\n\?\n$/);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// A phone with a keyboard joined to it: the game played by taps, and then
// the keyboard's key on "Play again", which the ending gave the focus.
for (const key of ['Enter', ' ']) {
  test(`played by taps, "Play again" takes the keyboard's ${key === ' ' ? 'Space' : key} and plays again, once`, async () => {
    const { page, errors } = await openPhone(Upright);
    await tapAnswer(page, '5');
    await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
    await tapAnswer(page, 'q');
    await waitForScreen(page, 'GAME OVER !');
    await tapAnswer(page, '');
    await waitFor(page, 'the focus on "Play again"', () => document.activeElement === document.querySelector('#ending button'));
    await page.evaluate(() => {
      window.runs = 0;
      const run = window.quellivax.run;
      window.quellivax.run = () => {
        window.runs += 1;
        return run();
      };
    });
    await page.keyboard.press(key);
    await waitForScreen(page, /^QUELLIVAX\n[^]*INPUT SPEED \(1-5\)\n\?\n$/);
    assert.equal(await page.$eval('#ending', (element) => element.hidden), true);
    assert.equal(await page.evaluate(() => window.runs), 1);
    // The next game takes its taps as the first did.
    await tapAnswer(page, '2');
    await waitForScreen(page, '? 2\nENTER S TO START OR Q TO QUIT.\n?');
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('a touch screen with a mouse too: no on-screen keys, the screen whole and focused', async (t) => {
  if (engine === 'chromium') {
    t.skip("Chromium's emulation gives a touch screen alone, without a fine pointer beside it");
    return;
  }
  const both = await openBrowser({ touch: 'and mouse' });
  t.after(() => both.close());
  const { page, errors } = await openPhone(Upright, null, both);
  const seen = await page.evaluate(layout);
  assert.deepEqual([seen.shown, seen.narrow, seen.focus], [false, false, 'TEXTAREA']);
  await answer(page, '5');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
  assert.deepEqual(errors, []);
  await page.close();
});

// A phone's WebAudio, as Chromium's headless one (always running) is not:
// a context sounds only when made or resumed while a tap or key is handled.
function phoneAudio() {
  const during = () => ['click', 'touchend', 'pointerup', 'keydown'].includes(window.event?.type);
  window.tones = [];
  window.AudioContext = class {
    constructor() {
      this.state = during() ? 'running' : 'suspended';
      this.currentTime = 0;
      this.destination = {};
    }
    resume() {
      if (during()) this.state = 'running';
      return Promise.resolve();
    }
    suspend() {
      this.state = 'suspended';
      return Promise.resolve();
    }
    close() {
      this.state = 'closed';
      return Promise.resolve();
    }
    createGain() {
      return { gain: { value: 1 }, connect: (next) => next };
    }
    createOscillator() {
      const tone = { frequency: 0, state: this.state };
      window.tones.push(tone);
      return {
        frequency: { set value(v) { tone.frequency = v; } },
        connect: (next) => next,
        start: () => {},
        stop: () => {},
      };
    }
  };
}

test('a whole game played by taps alone, upright', chromiumOnly, async () => {
  const { page, errors } = await openPhone(Upright, phoneAudio);
  const clock = await virtualTime(page);
  let shot = false;
  const final = await playToEnd(page, clock, (text) => clock.during(() => tapAnswer(page, text)), async (buffer) => {
    if (shot || !buffer.startsWith('SYSTEM: WORKING')) return;
    await clock.settle();
    await clock.during(() => page.screenshot({ path: join(shotsDir, `phone-working-${engine}.png`) }));
    shot = true;
  });
  assert.notEqual(final, null, 'the game never ended');
  const rows = final.split('\n');
  const cookies = /^Your factory made *(-?\d+) cookies$/.exec(rows[1])[1];
  const minutes = /^in *(\d+) minutes$/.exec(rows[2])[1];
  await clock.during(() => tapAnswer(page, ''));
  await clock.run(100);
  assert.equal(await page.$eval('#ending .ending-text', (element) => element.textContent),
    `Game over: ${verdictFor(Number(cookies), Number(minutes))}, with ${cookies} cookies in ${minutes} minutes.`);
  // Every tick's beep sounded (a repair beeps more): the first tap made the
  // tone's context, and each tap after a prompt's idle resumed it.
  const tones = await page.evaluate(() => window.tones);
  assert.ok(tones.length >= Number(minutes), `${tones.length} tones in ${minutes} ticks`);
  assert.deepEqual(tones.filter((tone) => tone.state !== 'running' || tone.frequency !== 1000), []);
  // The ending's button, tapped, starts another game.
  await clock.during(async () => (await page.$('#ending button')).tap());
  for (let step = 0; step < 50 && promptOf(await bufferOf(page)) !== 'INPUT SPEED (1-5)'; ++step) await clock.run(100);
  assert.equal(promptOf(await bufferOf(page)), 'INPUT SPEED (1-5)');
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
  assert.deepEqual(errors, []);
  await page.close();
});

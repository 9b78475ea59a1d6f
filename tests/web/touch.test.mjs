// The page on a phone, in Chromium and in Firefox: a touch screen and no
// mouse, upright (390x844) and on its side (844x390). The game's keys, where
// they are, a whole game played by taps alone, and taps as no player should
// send them. Every test ends with no error on the page.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  bufferOf, chromiumOnly, engine, FirstScreen, openPage, playToEnd, promptOf, shotsDir, suiteBrowser, verdictFor,
  virtualTime, waitForScreen,
} from './browser.mjs';

const KeyNames = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.', 's', 'q', 'r', 'Backspace', 'Enter'];
const Upright = { width: 390, height: 844 };
const OnItsSide = { width: 844, height: 390 };

const session = suiteBrowser({ touch: true });

// The page on a phone of `size`, at its first prompt; `beforeLoad` runs in
// the page before its scripts.
async function openPhone(size, beforeLoad) {
  const opened = await openPage(session, size);
  // Chromium is told of the touch screen by the viewport, Firefox by its
  // settings (openBrowser).
  await opened.page.setViewport({ ...size, isMobile: true, hasTouch: true, isLandscape: size.width > size.height });
  if (beforeLoad) await opened.page.evaluateOnNewDocument(beforeLoad);
  await opened.page.goto(`${session.origin}/`);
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

// Where the screen and the keys are, against the window.
function layout() {
  const box = (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  };
  const keys = [...document.querySelectorAll('#keys button')];
  return {
    window: { width: window.innerWidth, height: window.innerHeight },
    scrollWidth: document.documentElement.scrollWidth,
    screen: box(document.querySelector('#screen .xterm-screen')),
    keys: keys.map(box),
    names: keys.map((button) => button.textContent),
    shown: getComputedStyle(document.querySelector('#keys')).display !== 'none',
    focus: document.activeElement.tagName,
  };
}

const inside = (box, { width, height }) => box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;

test('upright, the keys are under the screen, whose 80 columns fill the width', async () => {
  const { page, errors } = await openPhone(Upright);
  const seen = await page.evaluate(layout);
  assert.equal(seen.shown, true);
  assert.deepEqual(seen.names, KeyNames);
  // Nothing brought up the phone's own keyboard.
  assert.equal(seen.focus, 'BODY');
  assert.equal(seen.scrollWidth, seen.window.width);
  assert.ok(seen.screen.right - seen.screen.left >= 0.95 * seen.window.width, JSON.stringify(seen.screen));
  for (const key of seen.keys) {
    assert.ok(inside(key, seen.window) && key.top >= seen.screen.bottom, JSON.stringify(key));
    assert.ok(key.bottom - key.top >= 44 && key.right - key.left >= 44, JSON.stringify(key));
  }
  await page.screenshot({ path: join(shotsDir, `phone-upright-${engine}.png`) });
  assert.deepEqual(errors, []);
  await page.close();
});

test('on its side, the screen and the keys both fit in the window', async () => {
  const { page, errors } = await openPhone(OnItsSide);
  await tapAnswer(page, '3');
  await waitForScreen(page, '? 3\nENTER S TO START OR Q TO QUIT.\n?');
  const seen = await page.evaluate(layout);
  assert.equal(seen.shown, true);
  assert.ok(inside(seen.screen, seen.window), JSON.stringify(seen));
  for (const key of seen.keys) {
    assert.ok(inside(key, seen.window), JSON.stringify(key));
    assert.ok(key.left >= seen.screen.right, 'the keys beside the screen');
  }
  await page.screenshot({ path: join(shotsDir, `phone-on-its-side-${engine}.png`) });
  assert.deepEqual(errors, []);
  await page.close();
});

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
  // tone's context.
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

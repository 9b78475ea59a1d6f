// The page for a player without a mouse or without sight, in Chromium and in
// Firefox: what the page says it is, axe-core's check, the keyboard alone from
// the first screen to the next game, keys typed beside the screen, the
// screen's text and its announcements, the mute control, and the page opened
// where its program cannot load. Every test ends with no error on the page.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import {
  answer, chromiumOnly, engine, FirstScreen, openGame, openPage, screenOf, shotsDir, siteDir, suiteBrowser, virtualTime,
  waitForScreen,
} from './browser.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const { serve } = await import('../../platform/web/serve.mjs');

const session = suiteBrowser();

// axe-core's violations on the page as it is now, of any impact, with the
// number of its checks that passed.
async function axeCheck(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return {
      passed: result.passes.length,
      violations: result.violations.map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
    };
  });
}

// From the first prompt to the game's end by quitting: a speed, then q.
async function quitGame(page) {
  await answer(page, '5');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
  await answer(page, 'q');
  await waitForScreen(page, 'GAME OVER !');
}

const activeElement = (page) => page.evaluate(() => {
  const element = document.activeElement;
  return element.id || element.className || element.tagName;
});

test('the page says what it is', async () => {
  const { page, errors } = await openGame(session);
  const said = await page.evaluate(() => ({
    title: document.title,
    heading: document.querySelector('h1')?.textContent,
    how: [...document.querySelectorAll('#how li')].map((item) => item.textContent.trim()),
    description: document.querySelector('meta[name=description]')?.content ?? '',
    icon: document.querySelector('link[rel=icon]')?.href ?? '',
    noscript: document.querySelector('noscript')?.textContent ?? '',
  }));
  assert.equal(said.title, 'Quellivax');
  assert.equal(said.heading, 'Quellivax');
  assert.equal(said.how.length, 3);
  assert.match(said.how[0], /speed from 1 to 5/);
  assert.match(said.description, /cookie/);
  assert.match(said.noscript, /JavaScript/);
  // The icon is the site's own picture.
  const icon = await page.evaluate(async (href) => {
    const response = await fetch(href);
    return { type: response.headers.get('content-type'), body: await response.text() };
  }, said.icon);
  assert.equal(icon.type, 'image/svg+xml');
  assert.match(icon.body, /^<svg /);
  assert.deepEqual(errors, []);
  await page.close();
});

test('axe-core finds no violation on the first screen, a working screen and the ending', async (t) => {
  const { page, errors } = await openGame(session);
  const checks = {};
  checks['first screen'] = await axeCheck(page);
  await answer(page, '1');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
  await answer(page, 's');
  await waitForScreen(page, 'TO STOP PRESS S');
  checks['working screen'] = await axeCheck(page);
  await page.keyboard.press('s');
  await waitForScreen(page, FirstScreen);
  await quitGame(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('#ending').hidden);
  checks.ending = await axeCheck(page);
  for (const [name, check] of Object.entries(checks)) {
    t.diagnostic(`${engine}, ${name}: ${check.passed} checks passed, violations: ${check.violations.join('; ') || 'none'}`);
    assert.deepEqual(check.violations, [], name);
    assert.ok(check.passed > 10, name);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

for (const key of ['Enter', ' ']) {
  test(`keyboard alone: the ending's button takes the focus and ${key === ' ' ? 'Space' : key} plays again`, async () => {
    const { page, errors } = await openGame(session);
    await quitGame(page);
    // The key that ends the game held down: its repeats do not start the next.
    await page.keyboard.down('Enter');
    await page.waitForFunction(() => document.activeElement === document.querySelector('#ending button'));
    await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    const ending = await page.evaluate(() => {
      const button = document.querySelector('#ending button');
      const style = getComputedStyle(button);
      return {
        hidden: document.querySelector('#ending').hidden,
        text: document.querySelector('#ending .ending-text').textContent,
        outline: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`,
      };
    });
    assert.deepEqual(ending, {
      hidden: false,
      text: 'Game over: you quit, with 0 cookies in 0 minutes.',
      outline: 'solid 3px rgb(255, 255, 0)',
    });
    if (key === 'Enter') await page.screenshot({ path: join(shotsDir, `ending-${engine}.png`) });
    await page.keyboard.press(key);
    await waitForScreen(page, /^QUELLIVAX\n[^]*INPUT SPEED \(1-5\)\n\?\n$/);
    assert.equal(await page.$eval('#ending', (element) => element.hidden), true);
    assert.equal(await activeElement(page), 'xterm-helper-textarea');
    // The new game takes its keys as the first did.
    await answer(page, '2');
    await waitForScreen(page, '? 2\nENTER S TO START OR Q TO QUIT.\n?');
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('keys typed beside the screen reach the game; the screen shows where keys go', async () => {
  const { page, errors } = await openGame(session);
  const look = () => page.evaluate(() => ({
    border: getComputedStyle(document.querySelector('#screen .xterm-screen')).outlineColor,
    hollow: document.querySelector('#screen .xterm-cursor')?.classList.contains('xterm-cursor-outline') ?? null,
  }));
  const focused = await look();
  assert.deepEqual(focused, { border: 'rgb(255, 255, 0)', hollow: false });
  // A click on the page's text below the heading takes the focus away.
  await page.click('#how li');
  assert.equal(await activeElement(page), 'BODY');
  await page.waitForFunction(() => document.querySelector('#screen .xterm-cursor-outline'));
  assert.deepEqual(await look(), { border: 'rgb(64, 64, 64)', hollow: true });
  await page.keyboard.type('5x');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Delete');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('3');
  assert.equal(await activeElement(page), 'xterm-helper-textarea');
  await page.keyboard.press('Enter');
  await waitForScreen(page, '? 3\nENTER S TO START OR Q TO QUIT.\n?');
  // Shift+Tab leaves the screen for the control before it; a key typed there
  // is the game's, and the focus goes back with it. Space stays the control's.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await activeElement(page), 'announce');
  await page.keyboard.press(' ');
  assert.equal(await page.$eval('#announce', (box) => box.checked), false);
  await page.keyboard.press(' ');
  await page.keyboard.type('s');
  assert.equal(await activeElement(page), 'xterm-helper-textarea');
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'TO STOP PRESS S');
  assert.deepEqual(errors, []);
  await page.close();
});

// The text the page gives assistive technology for its screen, from the
// accessibility tree where the browser shows it (Chromium), else from the DOM.
async function screenText(page) {
  if (engine !== 'chromium') {
    return page.$eval('#screen-text', (element) =>
      [...element.children].map((row) => row.textContent).filter((row) => row !== '').join('\n'));
  }
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const find = (node) => (node.name === "The game's screen, 80 by 25 characters" ? node : node.children?.map(find).find(Boolean));
  const region = find(tree);
  assert.ok(region, 'no region for the screen in the accessibility tree');
  assert.equal(region.role, 'region');
  const texts = [];
  const walk = (node) => {
    if (node.role === 'StaticText') texts.push(node.name);
    node.children?.forEach(walk);
  };
  walk(region);
  return texts.join('\n');
}

test("the screen's text is in the accessibility tree from the first screen on", async (t) => {
  const { page, errors } = await openGame(session);
  const screen = (await screenOf(page)).replace(/\n$/, '');
  const text = await screenText(page);
  t.diagnostic(`${engine}: the screen's text for assistive technology:\n${text}`);
  // The tree leaves out the blank rows.
  assert.equal(text, screen.split('\n').filter((row) => row !== '').join('\n'));
  // The rows xterm.js draws stay hidden from it; its text box has a name.
  const input = await page.evaluate(() => ({
    hidden: document.querySelector('#screen .xterm-rows').closest('[aria-hidden=true]') !== null,
    label: document.querySelector('#screen textarea').getAttribute('aria-label'),
  }));
  assert.deepEqual(input, { hidden: true, label: "The game's keyboard input" });
  await answer(page, '7');
  await waitForScreen(page, '? 7\nINPUT SPEED (1-5)\n?');
  await page.waitForFunction(() => document.querySelector('#screen-text').textContent.includes('? 7'));
  assert.deepEqual(errors, []);
  await page.close();
});

// Records what the announcer says, with the page's time.
function recordAnnouncements() {
  window.announced = [];
  const announcer = document.querySelector('#announcer');
  new MutationObserver(() => {
    const rows = [...announcer.children].map((row) => row.textContent);
    if (rows.length > 0) window.announced.push({ at: performance.now(), rows });
  }).observe(announcer, { childList: true });
}

test('a working factory is announced once a tick, with what changed', chromiumOnly, async () => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  await clock.run(1000);
  // The first screen, once, whole.
  let announced = await page.evaluate(() => window.announced);
  assert.equal(announced.length, 1);
  assert.deepEqual(announced[0].rows.slice(0, 3), ['QUELLIVAX', 'SYSTEM: STOPPED', 'ROBOT STATUS']);
  await answer(page, '1');
  await clock.run(1000);
  await answer(page, 's');
  await clock.run(20000);
  announced = (await page.evaluate(() => window.announced)).slice(1);
  const ticks = announced.filter(({ rows }) => rows.some((row) => row.startsWith('MINUTES ELAPSED:')));
  // A tick is a beep (250 ms) and a second: 16 in 20 s.
  assert.ok(ticks.length >= 15 && ticks.length <= 16, `${ticks.length} ticks announced`);
  // After the first, each says only its numbers, once.
  ticks.slice(1).forEach(({ rows }, n) => {
    assert.deepEqual(rows, [`COOKIES PRODUCED:  ${5 * (n + 1)}`, `MINUTES ELAPSED: ${n + 1}`]);
  });
  // No announcement but the answers' echoes and the ticks.
  assert.ok(announced.length <= ticks.length + 3, JSON.stringify(announced.slice(0, 5)));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a screen that keeps changing is announced a moment in and at its end', chromiumOnly, async () => {
  // The repair banner's way: 41 frames a beep apart, each clearing the
  // screen; then the next screen stands. Written straight to the screen.
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  await clock.run(1000);
  const banner = '.....REPLACING PART......PLEASE WAIT....';
  await page.evaluate((text) => {
    const { terminal } = window.quellivax;
    let k = 41;
    const frame = () => {
      terminal.write(`\x1b[2J\x1b[H${text.slice(Math.max(0, text.length - k))}\r\n`);
      if (--k >= 1) setTimeout(frame, 250);
      else setTimeout(() => terminal.write('\x1b[2J\x1b[HROBOT STATUS\r\nPLUVASK-OK\r\n'), 250);
    };
    frame();
  }, banner);
  await clock.run(15000);
  const announced = (await page.evaluate(() => window.announced)).slice(1);
  assert.equal(announced.length, 2, JSON.stringify(announced));
  assert.ok(banner.endsWith(announced[0].rows[0]) && announced[0].rows[0].includes('PLEASE WAIT'), announced[0].rows[0]);
  assert.deepEqual(announced[1].rows, ['ROBOT STATUS', 'PLUVASK-OK']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('announcements turned off and on mid-game: no key lost, the minutes keep their pace', chromiumOnly, async () => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  await answer(page, '1');
  await clock.run(500);
  await answer(page, 's');
  // 10 s of the factory with the setting flipped 40 times; then the factory
  // is stopped by s.
  for (let flip = 0; flip < 40; ++flip) {
    await page.evaluate(() => document.querySelector('#announce').click());
    await clock.run(250);
  }
  assert.equal(await page.$eval('#announce', (box) => box.checked), true);
  // Back in the screen, 0.5 s in, a tick's second ends with s pressed.
  await page.focus('#screen textarea');
  await page.keyboard.press('s');
  await clock.run(2000);
  const screen = await clock.settle();
  // 10.5 s: 8 whole ticks of 1.25 s, the 9th's second cut short by the s.
  assert.match(screen, /\nMINUTES LEFT: +51\n/, screen);
  const silent = await page.evaluate(() => window.announced.filter(({ rows }) => rows.length === 0));
  assert.deepEqual(silent, []);
  assert.deepEqual(errors, []);
  await page.close();
});

// Counts the tones the page starts, through the browser's own WebAudio.
function countTones() {
  window.tones = [];
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    window.tones.push({ frequency: this.frequency.value, state: this.context.state });
    return start.apply(this, args);
  };
}

test('the page hidden while a tick is announced goes on announcing', async () => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  await answer(page, '1');
  await answer(page, 's');
  await waitForScreen(page, 'MINUTES ELAPSED: 1');
  // Another tab in front, while the tick's announcement waits for its quiet.
  const other = await session.browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.bringToFront();
  await other.close();
  const shown = await page.evaluate(() => window.announced.length);
  const screen = await waitForScreen(page, /MINUTES ELAPSED: \d+\n/);
  const minutes = Number(/MINUTES ELAPSED: (\d+)/.exec(screen)[1]);
  await waitForScreen(page, `MINUTES ELAPSED: ${minutes + 2}\n`);
  const later = (await page.evaluate(() => window.announced)).slice(shown);
  assert.ok(later.some(({ rows }) => rows.includes(`MINUTES ELAPSED: ${minutes + 1}`)), JSON.stringify(later));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the mute control keeps the beep silent and is kept for the session', async () => {
  const { page, errors } = await openPage(session);
  await page.evaluateOnNewDocument(countTones);
  await page.goto(`${session.origin}/`);
  await waitForScreen(page, FirstScreen);
  await page.click('#mute');
  // Loaded again in the tab, the page keeps the setting (a new load, not a
  // reload, which a browser may answer with the form's state of its own);
  // the next tab's session has its own.
  await page.goto(`${session.origin}/?again`);
  await waitForScreen(page, FirstScreen);
  assert.equal(await page.$eval('#mute', (box) => box.checked), true);
  await page.focus('#screen textarea');
  await answer(page, '1');
  await answer(page, 's');
  await waitForScreen(page, 'MINUTES ELAPSED: 1');
  // Muted, the page never even asks for an audio context.
  assert.deepEqual(await page.evaluate(() => [window.tones, window.quellivax.host.audio === undefined]), [[], true]);
  // Unmuted mid-game, the next tick beeps.
  await page.click('#mute');
  await waitForScreen(page, 'MINUTES ELAPSED: 3');
  const sound = await page.evaluate(() => ({ asked: window.quellivax.host.audio !== undefined, tones: window.tones }));
  assert.equal(sound.asked, true);
  // Headless Firefox on a machine without a sound device never starts its
  // audio context, and so plays no tone; Chromium's does.
  if (engine === 'chromium') {
    assert.ok(sound.tones.length >= 1, `${sound.tones.length} tones`);
    assert.deepEqual(sound.tones.map((tone) => `${tone.frequency} ${tone.state}`), sound.tones.map(() => '1000 running'));
  }
  // Muted again mid-game, with a context that plays: the ticks go on, silent.
  await page.click('#mute');
  const silentFrom = await page.evaluate(() => window.tones.length);
  await waitForScreen(page, 'MINUTES ELAPSED: 5');
  assert.equal(await page.evaluate(() => window.tones.length), silentFrom);
  // The next game of a muted page is muted too.
  await page.goto(`${session.origin}/?next`);
  await waitForScreen(page, FirstScreen);
  await quitGame(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement === document.querySelector('#ending button'));
  await page.keyboard.press('Enter');
  await waitForScreen(page, /^QUELLIVAX\n[^]*INPUT SPEED \(1-5\)\n\?\n$/);
  await answer(page, '1');
  await answer(page, 's');
  await waitForScreen(page, 'MINUTES ELAPSED: 1');
  assert.deepEqual(await page.evaluate(() => [window.tones, window.quellivax.host.audio === undefined]), [[], true]);
  const other = await openGame(session);
  assert.equal(await other.page.$eval('#mute', (box) => box.checked), false);
  await other.page.close();
  assert.deepEqual(errors, []);
  await page.close();
});

test('opened from disk, the page says how to serve it', async () => {
  const { page, errors } = await openPage(session);
  await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
  await page.waitForFunction(() => !document.querySelector('#notice').hidden);
  const notice = await page.$eval('#notice', (element) => element.textContent);
  assert.match(notice, /serve this folder over HTTP, e\.g\. make web-serve/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a program that cannot be had is said so', async (t) => {
  // The page alone, served without its program and scripts.
  const folder = mkdtempSync(join(tmpdir(), 'quellivax-page-only-'));
  copyFileSync(join(siteDir, 'index.html'), join(folder, 'index.html'));
  const server = await serve({ '/': folder });
  t.after(() => {
    server.close();
    rmSync(folder, { recursive: true, force: true });
  });
  const { page, errors } = await openPage(session);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => !document.querySelector('#notice').hidden);
  assert.match(await page.$eval('#notice', (element) => element.textContent), /could not be loaded/);
  // The browser's own word on the missing files, and nothing else.
  const missing = readdirSync(siteDir).filter((file) => file !== 'index.html');
  assert.deepEqual(errors.filter((error) => !missing.some((file) => error.includes(`/${file}`)) && !/status of 404/.test(error)), []);
  await page.close();
});

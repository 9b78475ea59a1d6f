// The browser tests' shared steps: the site and the test pages served on the
// loopback address, headless Chromium or Firefox started through
// puppeteer-core (Firefox over WebDriver BiDi), a page whose errors are
// collected, and reading and waiting for its screen.
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

// The tests' npm packages are installed here (npm ci in tests/web).
import puppeteer from 'puppeteer-core';

import { readBuffer, readScreen } from './screen.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const { serve } = await import(join(root, 'platform', 'web', 'serve.mjs'));

export const buildDir = resolve(process.env.QUELLIVAX_WEB_BUILD || join(root, 'build-web'));
export const siteDir = join(buildDir, 'site');
export const pagesDir = join(buildDir, 'tests', 'web', 'pages');
// Where the tests leave their screenshots.
export const shotsDir = join(buildDir, 'screenshots');
mkdirSync(shotsDir, { recursive: true });

// QUELLIVAX_BROWSER picks the engine: chromium (the default) or firefox.
export const engine = process.env.QUELLIVAX_BROWSER || 'chromium';
if (engine !== 'chromium' && engine !== 'firefox') throw new Error(`QUELLIVAX_BROWSER=${engine}: chromium or firefox`);

// The first of `names` on PATH.
function onPath(names) {
  for (const name of names) {
    for (const folder of (process.env.PATH || '').split(delimiter)) {
      const file = join(folder || '.', name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // Not in this folder.
      }
    }
  }
  return null;
}

// The browser's program: CHROMIUM or FIREFOX names it, else it is found on PATH.
export const browserPath = engine === 'chromium'
  ? process.env.CHROMIUM || onPath(['chromium', 'chromium-browser'])
  : process.env.FIREFOX || onPath(['firefox-esr', 'firefox']);

// What needs Chromium's DevTools protocol (its virtual time, the page's
// freezing, the accessibility tree) runs in Chromium only: a test's options.
export const chromiumOnly = engine === 'chromium' ? {} : { skip: "needs Chromium's DevTools protocol" };

// Chromium's own connections (updates, sync, QUIC probes) are refused on a
// machine without a network and then slow it down; these switch them off.
function chromiumArguments(userDataDir) {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// A touch screen and no mouse, as Firefox is told it (Chromium's pages are
// told it by their viewport's hasTouch): its pointer capabilities, coarse
// (1); with a mouse too, the mouse is the primary pointer, fine (2) and able
// to hover (4).
const FirefoxTouchPrefs = { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1, 'dom.w3c_touch_events.enabled': 1 };
const FirefoxTouchAndMousePrefs = { 'ui.primaryPointerCapabilities': 6, 'ui.allPointerCapabilities': 7, 'dom.w3c_touch_events.enabled': 1 };

// The served site and a fresh browser; `close()` ends both. With `touch`,
// Firefox has a touch screen for its only pointer; with `touch: 'and mouse'`,
// a touch screen and a mouse.
export async function openBrowser({ touch = false } = {}) {
  if (!browserPath) throw new Error(`no ${engine} on PATH (or set ${engine === 'chromium' ? 'CHROMIUM' : 'FIREFOX'})`);
  const server = await serve({ '/': siteDir, '/tests/': pagesDir });
  const userDataDir = mkdtempSync(join(tmpdir(), `quellivax-${engine}-`));
  // A call the page never answers fails the test in this time, not in minutes.
  const common = { executablePath: browserPath, headless: true, protocolTimeout: 30000 };
  const browser = await puppeteer.launch(engine === 'chromium'
    ? { ...common, args: chromiumArguments(userDataDir) }
    : { ...common, browser: 'firefox', userDataDir,
      extraPrefsFirefox: touch === 'and mouse' ? FirefoxTouchAndMousePrefs : touch ? FirefoxTouchPrefs : {} });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    browser,
    origin,
    server,
    async close() {
      await browser.close();
      server.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// One browser for a whole test file, opened before its first test and closed
// after its last: the session returned has it from the first test on. The
// game's first screen is looked for once first: a page that never shows it
// fails the whole file at once, not each test by its own deadline in turn.
export function suiteBrowser(options) {
  const session = {};
  before(async () => {
    Object.assign(session, await openBrowser(options));
    const { page } = await openGame(session);
    await page.close();
  });
  after(() => session.close?.());
  return session;
}

// A new page that collects its errors: uncaught exceptions, console errors and
// failed requests. Every test ends by expecting `errors` to be empty.
export async function openPage(session, { width = 1024, height = 768 } = {}) {
  const page = await session.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => {
    // Firefox, loading a page from its history, asks for /favicon.ico before
    // it has read the page's own icon, and drops that request when it has.
    const dropped = new URL(request.url()).pathname === '/favicon.ico' && request.failure()?.errorText === 'NS_BINDING_ABORTED';
    if (!dropped) errors.push(`request failed: ${request.url()}`);
  });
  await page.setViewport({ width, height });
  return { page, errors };
}

export const FirstScreen = 'INPUT SPEED (1-5)\n?';

// The game's page at its first prompt.
export async function openGame(session, options) {
  const opened = await openPage(session, options);
  await opened.page.goto(`${session.origin}/`);
  await waitForScreen(opened.page, FirstScreen);
  return opened;
}

// Types a line as a player does: the keys, then Enter.
export async function answer(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// The prompt the game waits at, from what the terminal holds: the last line
// is "?" and the line before it says what is asked.
export function promptOf(buffer) {
  const rows = buffer.replace(/\n$/, '').split('\n');
  if (rows[rows.length - 1] !== '?') return null;
  return rows[rows.length - 2] ?? '';
}

// The answers of a whole game at speed 5, by the prompt that asks for each.
const GameAnswers = {
  'INPUT SPEED (1-5)': '5',
  'ENTER S TO START OR Q TO QUIT.': 's',
  'ENTER R TO REPLACE BROKEN PART': 'r',
};

// Plays a game to its final screen under `clock` (virtualTime) and returns
// what the terminal then holds, or null if it never ended: each prompt is
// answered by `give(answer)`; `look(buffer)` sees every other screen.
export async function playToEnd(page, clock, give, look = async () => {}) {
  for (let step = 0; step < 400; ++step) {
    await clock.run(1000);
    const buffer = await bufferOf(page);
    if (buffer.startsWith('GAME OVER !')) return buffer;
    const asked = promptOf(buffer);
    if (asked === null) {
      await look(buffer);
    } else {
      if (!(asked in GameAnswers)) throw new Error(`an unexpected prompt:\n${buffer}`);
      await give(GameAnswers[asked]);
    }
  }
  return null;
}

// The verdict the ending line names for a game that ended with `cookies` in
// `minutes`, by the game's rule: more than 499 cookies is won, more than 59
// minutes failed, and a tick can cross both.
export function verdictFor(cookies, minutes) {
  const verdicts = [cookies > 499 && 'you did it (more than 499 cookies)',
    minutes > 59 && 'you failed (the 60 minutes are up)'].filter(Boolean);
  return verdicts.length > 0 ? verdicts.join(' and ') : 'you quit';
}

// `promise`, or a failure after `ms` that says what was waited for: a wait
// that a break would make endless ends by its own deadline.
export function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${ms} ms for ${what}, in vain`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Waits until `condition(arg)`, run in the page, is true; fails after
// `timeout` naming `what` it waited for.
export async function waitFor(page, what, condition, arg, { timeout = 10000 } = {}) {
  try {
    return await page.waitForFunction(condition, { timeout }, arg);
  } catch (error) {
    throw new Error(`waited ${timeout} ms for ${what}, in vain (${error.message.split('\n')[0]})`);
  }
}

export async function screenOf(page, cursorMark = '') {
  return page.evaluate(readScreen, cursorMark);
}

// Waits until the screen holds `text` (a string or a RegExp) and returns it.
export async function waitForScreen(page, text, { timeout = 10000, cursorMark = '' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const screen = await screenOf(page, cursorMark);
    if (typeof text === 'string' ? screen.includes(text) : text.test(screen)) return screen;
    if (Date.now() > deadline) throw new Error(`the screen never showed ${text}; it shows:\n${screen}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The keys puppeteer presses for a key event that types no character, by
// its virtual key, and for the control characters the scenarios type.
const KeyNames = {
  vk: { 0x25: 'ArrowLeft', 0x26: 'ArrowUp', 0x27: 'ArrowRight', 0x28: 'ArrowDown', 0x24: 'Home', 0x23: 'End', 0x2e: 'Delete' },
  ch: { 8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape' },
};

export function keyName(key) {
  if (key.vk !== undefined) return KeyNames.vk[key.vk];
  return KeyNames.ch[key.ch] ?? String.fromCharCode(key.ch);
}

export async function bufferOf(page) {
  return page.evaluate(readBuffer);
}

// Chromium's virtual time for `page`: the page's clock and timers run only
// through budgets, as fast as the page can go, so an hour of game takes
// seconds. Once started, the page's time stands still between budgets.
export async function virtualTime(page) {
  const cdp = await page.createCDPSession();
  const clock = {
    // Lets `ms` of the page's time pass; a page that never lets it (one that
    // keeps its thread busy) fails by a deadline of ours.
    async run(ms) {
      const expired = new Promise((resolve) => cdp.once('Emulation.virtualTimeBudgetExpired', resolve));
      await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: ms });
      await within(expired, 20000 + ms, `${ms} ms of the page's virtual time to pass`);
    },
    // Lets time pass in small steps until the DOM shows what the terminal
    // holds: xterm.js draws the DOM on animation frames, after the parse.
    async settle(cursorMark = '') {
      for (let step = 0; step < 100; ++step) {
        const [buffer, screen] = await Promise.all([bufferOf(page), screenOf(page)]);
        if (buffer === screen) return screenOf(page, cursorMark);
        await clock.run(20);
      }
      throw new Error('the page never drew what its terminal holds');
    },
    // Lets time pass while `action` runs: a screenshot or a click waits for
    // animation frames, which only time brings.
    async during(action) {
      let finished = false;
      const running = action().finally(() => {
        finished = true;
      });
      while (!finished) await clock.run(20);
      return running;
    },
  };
  return clock;
}

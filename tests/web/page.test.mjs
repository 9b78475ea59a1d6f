// The game's page in headless Chromium: its screens read from the DOM that
// xterm.js draws, keys pressed as a player presses them, a whole game under
// Chromium's virtual time, the close request, the beep, a resized window, and
// input no player should send. Every test ends with no error on the page.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  answer, bufferOf, chromiumOnly, engine, FirstScreen, openGame as openGameIn, openPage, playToEnd, promptOf, screenOf,
  shotsDir, suiteBrowser, verdictFor, virtualTime, waitFor, waitForScreen,
} from './browser.mjs';

const session = suiteBrowser();
const openGame = (options) => openGameIn(session, options);

function lines(screen) {
  return screen.split('\n');
}

// The terminal platform's first screen: the native program in an 80x25 tmux
// window, its rows and its cursor, in the form readScreen gives.
function terminalFirstScreen(binary) {
  const socket = `quellivax-web-${process.pid}`;
  const tmux = (...args) => execFileSync('tmux', ['-L', socket, ...args], { encoding: 'utf8' });
  tmux('-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25', '-s', 'game', 'env', 'TERM=xterm-256color', binary);
  try {
    const deadline = Date.now() + 10000;
    let rows = '';
    while (!rows.includes(FirstScreen)) {
      if (Date.now() > deadline) throw new Error(`the terminal never showed the first prompt:\n${rows}`);
      spawnSync('sleep', ['0.05']);
      rows = tmux('capture-pane', '-p', '-t', 'game');
    }
    const [x, y] = tmux('display-message', '-p', '-t', 'game', '#{cursor_x} #{cursor_y}').trim().split(' ').map(Number);
    const marked = rows.split('\n').slice(0, 25);
    const line = (marked[y] ?? '').padEnd(x + 1, ' ');
    marked[y] = line.slice(0, x) + '_' + line.slice(x + 1);
    const trimmed = marked.map((row) => row.replace(/ +$/, ''));
    while (trimmed.length > 0 && trimmed[trimmed.length - 1] === '') trimmed.pop();
    return trimmed.map((row) => `${row}\n`).join('');
  } finally {
    spawnSync('tmux', ['-L', socket, 'kill-server']);
  }
}

test('the first screen is the terminal\'s first screen', async (t) => {
  const { page, errors } = await openGame();
  const shown = await screenOf(page, '_');
  await page.screenshot({ path: join(shotsDir, 'first-screen.png') });
  assert.equal(await page.evaluate(() => [window.quellivax.terminal.cols, window.quellivax.terminal.rows].join('x')),
    '80x25');
  const binary = process.env.QUELLIVAX_TERMINAL_BINARY;
  const haveTmux = spawnSync('tmux', ['-V']).status === 0;
  if (!binary || !existsSync(binary) || !haveTmux) {
    t.skip('no terminal build (QUELLIVAX_TERMINAL_BINARY) or no tmux to compare with');
  } else {
    assert.equal(shown, terminalFirstScreen(binary));
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('an edited answer is asked again, then taken', async () => {
  const { page, errors } = await openGame();
  // Each frame the page writes, as the terminal is given it.
  await page.evaluate(() => {
    const { host } = window.quellivax;
    window.frameSizes = [];
    const write = host.write.bind(host);
    host.write = (bytes) => {
      window.frameSizes.push(bytes.length);
      write(bytes);
    };
  });
  await page.keyboard.type('abc');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('X');
  await waitForScreen(page, '? aX_c', { cursorMark: '_' });
  await page.keyboard.press('Home');
  await page.keyboard.press('Delete');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  // "Xb" is no speed: the question comes again. F5 and Page Up insert nothing.
  await waitForScreen(page, '? Xb\nINPUT SPEED (1-5)\n?');
  await page.keyboard.type('5');
  await page.keyboard.press('F5');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('Enter');
  const screen = await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n? _', { cursorMark: '_' });
  assert.match(screen, /\n\? Xb\nINPUT SPEED \(1-5\)\n\? 5\nENTER S TO START OR Q TO QUIT\.\n\? _\n$/);
  // A key's frame brings the screen up to date from the last: its echo and
  // its cursor, not the frames before it again.
  const sizes = await page.evaluate(() => window.frameSizes);
  assert.ok(sizes.length >= 12 && Math.max(...sizes) < 80, JSON.stringify(sizes));
  assert.deepEqual(errors, []);
  await page.close();
});

test('speed and start give the working screen; s stops it and shows the status form', async () => {
  const { page, errors } = await openGame();
  await answer(page, '1');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.');
  await answer(page, 's');
  const working = await waitForScreen(page, 'TO STOP PRESS S');
  const workingRows = lines(working);
  assert.deepEqual(workingRows.slice(0, 9), [
    'SYSTEM: WORKING', 'SPEED:  1', '', 'ROBOT STATUS', 'PLUVASK-OK', 'DAXIL-OK', 'MORVE-OK', 'TULKI-OK', '',
  ]);
  assert.match(workingRows[9], /^COOKIES PRODUCED: +\d+$/);
  assert.match(workingRows[10], /^MINUTES ELAPSED: +\d+$/);
  await page.keyboard.press('s');
  const stopped = await waitForScreen(page, FirstScreen);
  const rows = lines(stopped);
  assert.deepEqual(rows.slice(0, 8), [
    'QUELLIVAX', 'SYSTEM: STOPPED', 'ROBOT STATUS',
    ...['PLUVASK', 'DAXIL', 'MORVE', 'TULKI'].map((name) => `${name.padEnd(14)}-OK`), '',
  ]);
  // The ticks that ran made 5 cookies each at speed 1 and took a minute each.
  const cookies = Number(/^COOKIES PRODUCED: +(\d+)$/.exec(rows[8])[1]);
  const left = Number(/^MINUTES LEFT: +(\d+)$/.exec(rows[9])[1]);
  assert.ok(cookies >= 5, rows[8]);
  assert.equal(60 - left, cookies / 5);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a whole game runs to its final screen under virtual time', chromiumOnly, async () => {
  const { page, errors } = await openGame();
  const clock = await virtualTime(page);
  const started = Date.now();
  const final = await playToEnd(page, clock, (text) => answer(page, text));
  assert.notEqual(final, null, 'the game never ended');
  const screen = await clock.settle('_');
  await clock.during(() => page.screenshot({ path: join(shotsDir, 'final-screen.png') }));
  const rows = lines(screen);
  assert.equal(rows[0], 'GAME OVER !');
  const cookies = Number(/^Your factory made *(-?\d+) cookies$/.exec(rows[1])[1]);
  const minutes = Number(/^in *(\d+) minutes$/.exec(rows[2])[1]);
  assert.ok(cookies > 499 || minutes > 59, screen);
  assert.equal(rows[3], cookies > 499 ? 'You did it!' : 'you failed!');
  assert.equal(rows[rows.length - 2], '? _');
  // An hour of game time at most, in far less of ours.
  assert.ok(Date.now() - started < 60000);

  // Enter ends the game; the page says so outside the game's screen and
  // offers another game, which starts afresh.
  await page.keyboard.press('Enter');
  await clock.run(100);
  // What the game wrote last is on the screen: the empty answer's line ended.
  // Only the cursor moves, which settle() does not compare: the page's own
  // wait for the terminal's parse and its drawing.
  await clock.during(() => page.evaluate(async () => {
    const { screenSettled } = await import('/tests/screen.mjs');
    await screenSettled(window.quellivax.terminal);
  }));
  assert.match(await screenOf(page, '_'), /\n(You did it!|you failed!)\n\?\n_\n$/);
  const ending = await page.$eval('#ending', (element) => ({ hidden: element.hidden, text: element.textContent }));
  assert.equal(ending.hidden, false);
  assert.equal(ending.text.replace(/\s+/g, ' '),
    `Game over: ${verdictFor(cookies, minutes)}, with ${cookies} cookies in ${minutes} minutes. Play again`);
  assert.equal(await page.evaluate(() => document.querySelector('#screen').contains(document.querySelector('#ending'))),
    false);
  await clock.during(() => page.click('#ending button'));
  for (let step = 0; step < 50 && promptOf(await bufferOf(page)) !== 'INPUT SPEED (1-5)'; ++step) await clock.run(100);
  assert.equal(promptOf(await bufferOf(page)), 'INPUT SPEED (1-5)');
  assert.equal(await page.$eval('#ending', (element) => element.hidden), true);
  assert.deepEqual(errors, []);
  await page.close();
});

test('leaving the page is the close request: the handler is called, the game ends', async () => {
  const { page, errors } = await openGame();
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
  const state = await page.evaluate(() => ({
    answer: window.quellivax.host.closeAnswer,
    ending: document.querySelector('#ending').hidden ? null : document.querySelector('#ending').textContent,
  }));
  // The game's handler took the request (it queues the Alt+F4 key).
  assert.equal(state.answer, true);
  assert.match(state.ending, /The game was closed\./);
  // The game draws no more: a key typed now changes nothing.
  const before = await screenOf(page);
  await page.keyboard.type('5');
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.equal(await screenOf(page), before);

  // A real departure and return: the page comes back from the cache or loads
  // anew, either way without an error.
  await page.goto('about:blank');
  // Not goBack(): in Firefox it waits for a navigation event that a page
  // restored from the cache does not give. The way back is taken after the
  // call returns: taken within it, it could end the call's own page first.
  await page.evaluate(() => {
    setTimeout(() => history.back(), 0);
  });
  await page.waitForFunction(() => window.quellivax?.host);
  assert.deepEqual(errors, []);
  await page.close();
});

// Stands in for WebAudio before the page loads: `mode` 'running' plays,
// 'suspended' never resumes, 'refused' throws on construction. Records every
// tone it is asked for with the nodes it is connected through, and every
// resume and close of the context.
function fakeAudio(mode) {
  window.tones = [];
  window.audioCalls = { resumes: [], closes: 0 };
  const node = (fields) => ({
    ...fields,
    outputs: [],
    connect(next) {
      this.outputs.push(next);
      return next;
    },
  });
  // How loud a node sounds at the speakers, full scale being 1: each path to
  // them, through the gains on it.
  const loudness = (at) => (at.kind === 'speakers'
    ? 1
    : at.outputs.reduce((sum, next) => sum + loudness(next), 0) * (at.gain?.value ?? 1));
  window.toneRecords = () => window.tones.map((tone) => ({
    type: tone.type, frequency: tone.frequency.value, start: tone.startAt, stop: tone.stopAt, loudness: loudness(tone),
  }));
  window.AudioContext = class {
    constructor() {
      window.audioCalls.made = (window.audioCalls.made ?? 0) + 1;
      if (mode === 'refused') throw new DOMException('no audio here', 'NotAllowedError');
      this.state = mode;
      this.currentTime = 0;
      this.destination = node({ kind: 'speakers' });
    }
    resume() {
      // Browsers let a page's sound start only while it handles the player's key.
      const event = window.event;
      window.audioCalls.resumes.push({ onKey: event?.isTrusted === true && event.type.startsWith('key') });
      return new Promise(() => {});
    }
    close() {
      window.audioCalls.closes += 1;
      this.state = 'closed';
      return Promise.resolve();
    }
    suspend() {
      window.audioCalls.suspends = (window.audioCalls.suspends ?? 0) + 1;
      this.state = 'suspended';
      return Promise.resolve();
    }
    createGain() {
      return node({ kind: 'gain', gain: { value: 1 } });
    }
    createOscillator() {
      const tone = node({
        kind: 'oscillator',
        frequency: { value: 440 },
        startAt: null,
        stopAt: null,
        start(at = 0) { this.startAt = at; },
        stop(at = 0) { this.stopAt = at; },
      });
      window.tones.push(tone);
      return tone;
    }
  };
}

// Every beep's wait, measured by the page's clock around the page's beep, and
// the screen the player sees while it sounds: what the terminal holds once it
// has taken everything written before the beep.
async function recordBeeps() {
  const { readBuffer } = await import('/tests/screen.mjs');
  window.beeps = [];
  const { host } = window.quellivax;
  const beep = host.beep.bind(host);
  host.beep = (frequency, ms) => {
    const started = performance.now();
    let screen = null;
    host.terminal.write('', () => {
      screen = readBuffer();
    });
    return beep(frequency, ms).then(() => window.beeps.push({ frequency, ms, took: performance.now() - started, screen }));
  };
}

for (const mode of ['running', 'suspended', 'refused', 'the browser\'s own']) {
  test(`a beep lasts 250 ms by the clock (audio ${mode})`, chromiumOnly, async () => {
    const opened = await openPage(session);
    const { page, errors } = opened;
    if (mode !== 'the browser\'s own') await page.evaluateOnNewDocument(fakeAudio, mode);
    await page.goto(`${session.origin}/`);
    await waitForScreen(page, FirstScreen);
    await page.evaluate(recordBeeps);
    const clock = await virtualTime(page);
    await answer(page, '1');
    await clock.run(200);
    await answer(page, 's');
    await clock.run(3000);
    const beeps = await page.evaluate(() => window.beeps);
    assert.ok(beeps.length >= 2, `${beeps.length} beeps`);
    for (const beep of beeps) {
      assert.equal(beep.frequency, 1000);
      assert.equal(beep.ms, 250);
      assert.ok(beep.took >= 250 && beep.took < 260, `a beep took ${beep.took} ms`);
      // Each tick beeps on the screen it has just cleared.
      assert.equal(beep.screen, '');
    }
    const tones = await page.evaluate(() => window.toneRecords?.() ?? null);
    if (mode === 'running') {
      assert.ok(tones.length >= 2);
      for (const tone of tones) {
        // A square wave, at once (the context's time stands at 0), for 250 ms.
        assert.deepEqual([tone.type, tone.frequency, tone.start, tone.stop], ['square', 1000, 0, 0.25]);
        // Quiet: through the gain only, at a tenth of full scale at most.
        assert.ok(tone.loudness > 0 && tone.loudness <= 0.1, `a tone at ${tone.loudness} of full scale`);
      }
    } else if (mode !== 'the browser\'s own') {
      assert.deepEqual(tones, []);
    }
    if (mode === 'suspended') {
      // The player's next key asks the suspended context to resume.
      const asked = await page.evaluate(() => window.audioCalls.resumes.length);
      await page.keyboard.press('s');
      const resumes = await page.evaluate(() => window.audioCalls.resumes);
      assert.ok(resumes.slice(asked).some((resume) => resume.onKey), JSON.stringify(resumes));
    }
    // Leaving the page closes the context, of which a page may have only a few.
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
    if (mode === 'running' || mode === 'suspended') assert.equal(await page.evaluate(() => window.audioCalls.closes), 1);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// A sound device's WebAudio, as a headless browser's is not: a context runs
// from the moment it is made, takes 20 ms to run again after a resume, and
// records what it is asked, with the page's time.
function slowAudio() {
  window.audioLog = [];
  document.addEventListener('keydown', () => { window.lastKeyAt = performance.now(); }, true);
  const log = (what, context) => window.audioLog.push({ what, at: performance.now(), state: context.state });
  window.AudioContext = class {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
      log('made', this);
    }
    resume() {
      log('resume', this);
      return new Promise((resolve) => setTimeout(() => {
        if (this.state === 'suspended') this.state = 'running';
        log('running', this);
        resolve();
      }, 20));
    }
    suspend() {
      this.state = 'suspended';
      log('suspend', this);
      return Promise.resolve();
    }
    close() {
      this.state = 'closed';
      log('close', this);
      return Promise.resolve();
    }
    createGain() {
      return { gain: { value: 1 }, connect: (next) => next };
    }
    createOscillator() {
      const context = this;
      return {
        type: '', frequency: { value: 0 }, connect: (next) => next,
        start(at) { log(`tone ${at}`, context); },
        stop(at) { log(`stop ${at}`, context); },
      };
    }
  };
}

test('the sound idles suspended at a prompt and runs for every beep, none late or short', chromiumOnly, async () => {
  const opened = await openPage(session);
  const { page, errors } = opened;
  await page.evaluateOnNewDocument(slowAudio);
  await page.goto(`${session.origin}/`);
  await waitForScreen(page, FirstScreen);
  await page.evaluate(recordBeeps);
  const clock = await virtualTime(page);
  const log = () => page.evaluate(() => window.audioLog.map(({ what, at, state }) => ({ what, at, state })));
  await answer(page, '5');
  const typed = await page.evaluate(() => window.lastKeyAt);
  await clock.run(1400);
  assert.deepEqual((await log()).map(({ what }) => what), ['made']);
  // 1.5 s after the last key, at the prompt: suspended.
  await clock.run(200);
  // (The page's clock is coarsened to a tenth of a millisecond, with jitter.)
  const idled = (await log()).at(-1);
  assert.equal(idled.what, 'suspend');
  assert.ok(idled.at - typed >= 1499 && idled.at - typed < 1510, `suspended ${idled.at - typed} ms after the key`);
  // The start: its letter resumes the context, which runs before the Enter
  // a player types after it; every tick's tone starts at once and lasts the
  // beep, and the context runs on between the ticks.
  await page.keyboard.type('s');
  await clock.run(100);
  await page.keyboard.press('Enter');
  await clock.run(6000);
  const working = await log();
  const tones = working.filter(({ what }) => what.startsWith('tone'));
  const beeps = await page.evaluate(() => window.beeps);
  assert.ok(tones.length >= 4 && tones.length === beeps.length, `${tones.length} tones, ${beeps.length} beeps`);
  for (const tone of tones) assert.deepEqual([tone.what, tone.state], ['tone 0', 'running']);
  assert.deepEqual(working.filter(({ what }) => what.startsWith('stop')).map(({ what }) => what), tones.map(() => 'stop 0.25'));
  // Suspended once, at the prompt; resumed by the letter (as it goes down
  // and as it is typed), before the Enter.
  const calls = working.slice(1).filter(({ what }) => !/^(tone|stop)/.test(what));
  assert.match(calls.map(({ what }) => what).join(' '), /^suspend( resume)+( running)+$/);
  assert.ok(calls.at(-1).at < tones[0].at, JSON.stringify(calls));
  // Stopped: 1.5 s after the last tone ended, suspended again. The stop's
  // key comes just after a tick's tone has begun, so that the tone's end,
  // not the key, is the later of the two.
  const toneCount = async () => (await log()).filter(({ what }) => what.startsWith('tone')).length;
  const tonesBefore = await toneCount();
  for (let step = 0; step < 200 && await toneCount() === tonesBefore; ++step) await clock.run(10);
  assert.ok(await toneCount() > tonesBefore, 'no tick sounded its tone');
  await page.keyboard.press('s');
  for (let step = 0; step < 50 && promptOf(await bufferOf(page)) !== 'INPUT SPEED (1-5)'; ++step) await clock.run(100);
  const lastTone = (await log()).filter(({ what }) => what.startsWith('tone')).at(-1);
  await clock.run(2500);
  const after = (await log()).filter(({ at }) => at > lastTone.at);
  const suspended = after.find(({ what }) => what === 'suspend');
  assert.ok(suspended, JSON.stringify(after));
  // At the later of 1.5 s after the tone's end and 1.5 s after the stop's key.
  const due = Math.max(lastTone.at + 1750, await page.evaluate(() => window.lastKeyAt) + 1500);
  assert.ok(suspended.at >= due - 1 && suspended.at < due + 10, `suspended at ${suspended.at}, due at ${due}`);
  assert.deepEqual(errors, []);
  await page.close();
});

// The context is made by the player's first gesture; a lone key (its keyup
// makes it) or a click beside the screen leads to no tone and no more keys,
// and the context made then must still be suspended once idle.
for (const [gesture, make] of [
  ['one key', (page) => page.keyboard.press('5')],
  ['a click beside the screen', (page) => page.mouse.click(2, 2)],
]) {
  test(`a sound context made by ${gesture} alone is suspended once idle`, chromiumOnly, async () => {
    const { page, errors } = await openPage(session);
    await page.evaluateOnNewDocument(slowAudio);
    await page.goto(`${session.origin}/`);
    await waitForScreen(page, FirstScreen);
    const clock = await virtualTime(page);
    await make(page);
    await clock.run(1600);
    const log = await page.evaluate(() => window.audioLog.map(({ what, at }) => ({ what, at })));
    assert.deepEqual(log.map(({ what }) => what), ['made', 'suspend']);
    const idle = log[1].at - log[0].at;
    assert.ok(idle >= 1499 && idle < 1510, `suspended ${idle} ms after it was made`);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('a sound context that never runs is closed once idle; the next key makes another', chromiumOnly, async () => {
  const { page, errors } = await openPage(session);
  await page.evaluateOnNewDocument(fakeAudio, 'suspended');
  await page.goto(`${session.origin}/`);
  await waitForScreen(page, FirstScreen);
  const clock = await virtualTime(page);
  const calls = () => page.evaluate(() => ({ ...window.audioCalls, resumes: window.audioCalls.resumes.length,
    kept: window.quellivax.host.audio === undefined ? 'none' : window.quellivax.host.audio.state }));
  await answer(page, '5');
  await clock.run(1400);
  assert.deepEqual(await calls(), { made: 1, resumes: 1, closes: 0, kept: 'suspended' });
  await clock.run(200);
  assert.deepEqual(await calls(), { made: 1, resumes: 1, closes: 1, kept: 'none' });
  await page.keyboard.press('s');
  assert.deepEqual(await calls(), { made: 2, resumes: 1, closes: 1, kept: 'suspended' });
  assert.deepEqual(errors, []);
  await page.close();
});

test("the browser's own sound: suspended at an idle prompt, running for the beep after the next keys", chromiumOnly, async () => {
  const { page, errors } = await openPage(session);
  await page.evaluateOnNewDocument(countTones);
  await page.goto(`${session.origin}/`);
  await waitForScreen(page, FirstScreen);
  await answer(page, '5');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
  await waitFor(page, 'the sound to idle', () => window.quellivax.host.audio?.state === 'suspended', undefined, { timeout: 5000 });
  await page.keyboard.type('s');
  await new Promise((resolve) => setTimeout(resolve, 150));
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'MINUTES ELAPSED: 1\n');
  const tones = await page.evaluate(() => window.tones);
  assert.ok(tones.length >= 2, JSON.stringify(tones));
  assert.deepEqual(tones.map(({ state }) => state), tones.map(() => 'running'));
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

test('an unchanged reload takes only the validators from the server', async () => {
  // A browser context of its own: nothing cached from the tests before.
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  // The bodies the server sends (a connection may have been open before).
  let bodies = 0;
  const count = (request, response) => {
    const end = response.end;
    response.end = function ended(body, ...rest) {
      if (body && typeof body !== 'function') bodies += body.length;
      return end.call(this, body, ...rest);
    };
  };
  session.server.on('request', count);
  const sent = () => bodies;
  const statuses = [];
  page.on('response', (response) => statuses.push(`${response.status()} ${new URL(response.url()).pathname}`));
  await page.goto(`${session.origin}/`);
  await waitForScreen(page, FirstScreen);
  const first = sent();
  statuses.length = 0;
  await page.reload();
  await waitForScreen(page, FirstScreen);
  const again = sent() - first;
  session.server.off('request', count);
  // The site is over 500 KB, some 150 compressed; again, nothing.
  assert.ok(first > 100000, `${first} bytes at first`);
  assert.equal(again, 0, `${again} bytes again: ${statuses.join(', ')}`);
  assert.ok(statuses.some((status) => status.startsWith('304 ')), statuses.join(', '));
  assert.deepEqual(statuses.filter((status) => !/^(304|200) /.test(status)), []);
  assert.deepEqual(errors, []);
  await context.close();
});

// The terminal's input is taken in pieces of 256 bytes. What arrived at once
// and fits in a piece ends with it, so that a lone Esc at its end is the Esc
// key at once; cut, the piece's end is no end of what arrived.
test('a lone Esc at the end of what arrived is taken at once, at a piece\'s size and either side of it', chromiumOnly, async () => {
  const { page, errors } = await openGame();
  const clock = await virtualTime(page);
  for (const size of [255, 256, 257, 511, 512, 513]) {
    await page.evaluate((count) => {
      window.quellivax.host.typedBytes(new TextEncoder().encode(`${'x'.repeat(count - 1)}\x1b`));
    }, size);
    // Before the escape wait (50 ms) is over: the line is cleared already.
    await clock.run(10);
    assert.match(await bufferOf(page), /\nINPUT SPEED \(1-5\)\n\?\n$/, `${size} bytes`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

const RepairBanner = '.....REPLACING PART......PLEASE WAIT....';

test('a repair shows each frame of its banner while it beeps; a key typed meanwhile waits', chromiumOnly, async () => {
  const { page, errors } = await openGame();
  await page.evaluate(recordBeeps);
  const clock = await virtualTime(page);
  await answer(page, '5');
  await clock.run(100);
  await answer(page, 's');
  // At speed 5 a robot is worn out by the tenth tick and breaks down before
  // the game's twenty ticks are over, all but for certain.
  const asked = async () => promptOf(await bufferOf(page));
  for (let tick = 0; tick < 30 && await asked() !== 'ENTER R TO REPLACE BROKEN PART'; ++tick) await clock.run(1000);
  assert.equal(await asked(), 'ENTER R TO REPLACE BROKEN PART', await bufferOf(page));
  const ticks = (await page.evaluate(() => window.beeps)).length;
  await answer(page, 'r');
  await clock.run(2000);
  // Typed as the terminal types it: a key event from outside, sent while the
  // page's time stands still, holds up a timer due soon after by tens of ms.
  await page.evaluate(() => window.quellivax.terminal.input('3', true));
  await clock.run(12000);

  // 41 frames, each the banner's last characters (all of it while there are
  // more than it has), one at each beep, each beep its whole 250 ms.
  const beeps = (await page.evaluate(() => window.beeps)).slice(ticks);
  const frames = [];
  for (let k = 41; k >= 1; --k) frames.push(`${RepairBanner.slice(-Math.min(k, RepairBanner.length))}\n`);
  assert.deepEqual(beeps.map((beep) => beep.screen), frames);
  for (const beep of beeps) assert.ok(beep.took >= 250 && beep.took < 260, `a beep took ${beep.took} ms`);
  // Then the stopped factory asks for a speed, the key typed during the frames
  // already on the line.
  assert.match(await bufferOf(page), /\nINPUT SPEED \(1-5\)\n\? 3\n$/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a resized window keeps the screen at 80x25 cells, the font scaled to fit', async () => {
  const { page, errors } = await openGame({ width: 1024, height: 768 });
  const geometry = () => page.evaluate(() => {
    const { terminal } = window.quellivax;
    const shown = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    const room = document.querySelector('#screen');
    const style = getComputedStyle(room);
    return {
      cells: `${terminal.cols}x${terminal.rows}`,
      rows: document.querySelectorAll('#screen .xterm-rows > div').length,
      fontSize: terminal.options.fontSize,
      right: shown.right,
      bottom: shown.bottom,
      width: window.innerWidth,
      height: window.innerHeight,
      // How much of its room the screen fills, across and down.
      across: shown.width / (room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)),
      down: shown.height / (room.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)),
    };
  });
  const sizes = {};
  for (const [width, height] of [[1024, 768], [480, 320], [1600, 1000], [300, 900]]) {
    await page.setViewport({ width, height });
    await page.waitForFunction((w) => window.innerWidth === w, {}, width);
    await new Promise((resolve) => setTimeout(resolve, 100));
    const seen = await geometry();
    // The title and the settings: each whole in the window and within the
    // line of the page that holds them (a short window gives them one).
    const cut = await page.evaluate(() => {
      const line = document.querySelector('header').getBoundingClientRect();
      return [...document.querySelectorAll('header h1, header button, header label')].map((element) => {
        const { top, bottom, right } = element.getBoundingClientRect();
        return { name: element.id || element.textContent.trim(), inside: top >= line.top && bottom <= line.bottom && right <= window.innerWidth };
      }).filter(({ inside }) => !inside);
    });
    assert.deepEqual(cut, [], `${width}x${height}`);
    assert.equal(seen.cells, '80x25');
    assert.equal(seen.rows, 25);
    assert.ok(seen.right <= seen.width && seen.bottom <= seen.height, JSON.stringify(seen));
    // Fitted: as large as its room lets it be, a font step short at most.
    assert.ok(seen.across <= 1 && seen.down <= 1 && Math.max(seen.across, seen.down) > 0.9, JSON.stringify(seen));
    sizes[`${width}x${height}`] = seen.fontSize;
  }
  assert.ok(sizes['480x320'] < sizes['1024x768'] && sizes['1024x768'] < sizes['1600x1000'], JSON.stringify(sizes));
  assert.ok(sizes['300x900'] < sizes['1024x768'], JSON.stringify(sizes));
  // The game goes on at the new size.
  await answer(page, '5');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.');
  assert.deepEqual(errors, []);
  await page.close();
});

// After bad input the game still takes an answer: Esc clears the line, and
// the speed it asks for leads to the next question.
async function stillPlays(page) {
  await page.keyboard.press('Escape');
  await answer(page, '5');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?', { timeout: 30000 });
}

test('a 1 MB paste is taken without a hang', async () => {
  const { page, errors } = await openGame();
  await page.evaluate(() => window.quellivax.terminal.paste('x'.repeat(1 << 20)));
  // The key queue keeps the newest 511 keys; the line holds them.
  await waitForScreen(page, /\? x{78}\nx{80}\n/, { timeout: 30000 });
  await stillPlays(page);
  assert.deepEqual(errors, []);
  await page.close();
});

// The terminal's input is taken in pieces of 256 bytes: a key's sequence cut
// by a piece's end is still that key, its Esc not one of its own, however
// late the program takes it: a paste that comes while the program sleeps
// without waiting for keys (a beep, the end of a tick's second) is read only
// when that sleep is over, long after the escape wait (50 ms) is.
test('an arrow key cut in two by a long paste is still the arrow key, read at once or late', async () => {
  for (const lateMs of [0, 200]) {
    const { page, errors } = await openGame();
    await waitFor(page, 'the program asleep at the first prompt', () => window.quellivax.host.wake !== null);
    await page.evaluate(async (ms) => {
      const { host } = window.quellivax;
      const wake = host.wake;
      // Unread for `ms`, as while the program sleeps with no wake on input.
      host.wake = null;
      host.typedBytes(new TextEncoder().encode(`${'x'.repeat(255)}\x1b[Dy`));
      await new Promise((resolve) => { setTimeout(resolve, ms); });
      wake();
    }, lateMs);
    // Left moves back over the last x; a lone Esc would have cleared the line.
    await waitForScreen(page, /\n\? x{78}\nx{80}\nx{80}\nx{16}yx\n/)
      .catch((error) => { throw new Error(`read ${lateMs} ms late: ${error.message}`); });
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// Bytes that wait for more are settled by the clock when no piece marks the
// end of what arrived (a terminal that may type a key's bytes apart): a lone
// Esc is the Esc key once the escape wait is over, even when a slow frame
// holds the page until after that moment, as the program begins to wait.
test('a lone Esc whose settling is already due as the wait begins is still taken by its time', async () => {
  const { page, errors } = await openGame();
  await page.evaluate(() => {
    const { host } = window.quellivax;
    const take = host.takeInput.bind(host);
    host.takeInput = (capacity) => {
      const piece = take(capacity);
      return piece && { ...piece, ended: false };
    };
    // The frame that echoes the x holds the page past the Esc's settling.
    const write = host.write.bind(host);
    host.write = (bytes) => {
      write(bytes);
      if (!window.stallNextFrame) return;
      window.stallNextFrame = false;
      const until = performance.now() + 120;
      while (performance.now() < until) { /* a slow frame */ }
    };
    host.typedBytes(new TextEncoder().encode('12'));
  });
  await waitForScreen(page, '\n? 12\n');
  await page.evaluate(() => {
    window.stallNextFrame = true;
    window.quellivax.host.typedBytes(new TextEncoder().encode('x\x1b'));
  });
  // The Esc clears the line; a wait that missed its settling would sleep on
  // until the next key.
  await waitForScreen(page, /\nINPUT SPEED \(1-5\)\n\?\n$/, { timeout: 5000 })
    .catch((error) => { throw new Error(`the lone Esc never settled: ${error.message}`); });
  assert.equal(await page.evaluate(() => window.stallNextFrame), false, 'no frame held the page');
  assert.deepEqual(errors, []);
  await page.close();
});

test('every byte, broken UTF-8 and unknown sequences are taken without harm', async () => {
  const { page, errors } = await openGame();
  await page.evaluate(() => {
    const { host, terminal } = window.quellivax;
    const every = new Uint8Array(256).map((_, i) => i);
    host.typedBytes(every);
    for (let i = 0; i < 256; ++i) host.typedBytes(new Uint8Array([i]));
    let text = '';
    for (let i = 0; i < 256; ++i) text += String.fromCharCode(i);
    terminal.paste(text);
    const broken = [[0xc3], [0xe2, 0x82], [0xff, 0xfe, 0xfd], [0xc0, 0xaf], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80],
      [0xe2, 0x28, 0xa1], [0x80, 0x80, 0x80]];
    for (const bytes of broken) host.typedBytes(new Uint8Array(bytes));
    const unknown = ['\x1b[999~', '\x1b[1;99Z', '\x1bO5', `\x1b[${'9'.repeat(1000)}m`, '\x1b]0;title\x07', '\x1b[[Z',
      '\x1b[<0;1;1M', '\x1bP1$r\x1b\\', '\x1b[200~pasted\x1b[201~', '\x1b'.repeat(100)];
    for (const sequence of unknown) terminal.input(sequence, true);
  });
  await stillPlays(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page hidden, frozen and shown again goes on', chromiumOnly, async () => {
  const { page, errors } = await openGame();
  const cdp = await page.createCDPSession();
  const visibility = () => page.evaluate(() => document.visibilityState);
  await page.keyboard.type('5');
  // Another tab in front hides the page; then the browser freezes it, as it
  // freezes pages long in the background: its timers stop.
  const other = await session.browser.newPage();
  await other.bringToFront();
  assert.equal(await visibility(), 'hidden');
  await new Promise((resolve) => setTimeout(resolve, 200));
  await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await cdp.send('Page.setWebLifecycleState', { state: 'active' });
  await page.bringToFront();
  assert.equal(await visibility(), 'visible');
  await other.close();
  await page.keyboard.press('Enter');
  await waitForScreen(page, '? 5\nENTER S TO START OR Q TO QUIT.\n?');
  assert.deepEqual(errors, []);
  await page.close();
});

// The page's waits: at a prompt the game sleeps with no deadline, so the page
// sets no timer for it; in a tick's one-second wait a key that comes by the
// wait's last test (900 ms) ends it at once, and one that comes after it
// leaves the wait its second. Timed by the page's clock under virtual time.
test('a prompt waits with no timer; a tick\'s wait ends early only up to its last test', chromiumOnly, async () => {
  const { page, errors } = await openGame();
  await page.evaluate(() => {
    const { host } = window.quellivax;
    window.sleeps = [];
    window.beeps = [];
    const sleep = host.sleep.bind(host);
    host.sleep = (ms, wakeOnInput) => {
      window.sleeps.push({ ms, wakeOnInput, at: performance.now() });
      return sleep(ms, wakeOnInput);
    };
    const beep = host.beep.bind(host);
    host.beep = (frequency, ms) => {
      window.beeps.push(performance.now());
      return beep(frequency, ms);
    };
    window.timers = 0;
    const setTimer = window.setTimeout.bind(window);
    window.setTimeout = (...args) => {
      window.timers += 1;
      return setTimer(...args);
    };
  });
  await answer(page, '1');
  await waitForScreen(page, 'ENTER S TO START OR Q TO QUIT.\n?');
  // The screen reader's announcement of the new prompt is the last timer a
  // change sets; from then on the page only waits.
  await page.waitForFunction(() => document.getElementById('announcer').textContent.includes('ENTER S TO START'));
  await page.evaluate(() => { window.timers = 0; });
  await new Promise((resolve) => { setTimeout(resolve, 1000); });
  const atPrompt = await page.evaluate(() => window.sleeps);
  assert.ok(atPrompt.length > 0, 'the editor never waited');
  assert.deepEqual(atPrompt.filter((sleep) => sleep.ms >= 0), [], 'a sleep at the prompt had a deadline');
  assert.equal(await page.evaluate(() => window.timers), 0, 'timers were set at the prompt');

  const clock = await virtualTime(page);
  await answer(page, 's');
  // The start of the next tick's wait for a key: its sleep up to the last test.
  const nextWait = async () => {
    const since = await page.evaluate(() => window.sleeps.length);
    for (let step = 0; step < 100; ++step) {
      const found = await page.evaluate((from) => window.sleeps.slice(from).find((s) => s.ms === 900 && s.wakeOnInput),
        since);
      if (found) return found.at;
      await clock.run(50);
    }
    throw new Error('no tick began its wait');
  };
  for (const [keyAt, endsAt] of [[300, 300], [899, 899], [920, 1000], [990, 1000]]) {
    const began = await nextWait();
    const now = await page.evaluate(() => performance.now());
    await clock.run(began + keyAt - now);
    const beeps = await page.evaluate(() => window.beeps.length);
    // Typed as the terminal types it: a key event from outside, sent while the
    // page's time stands still, holds up a timer due soon after by tens of ms.
    await page.evaluate(() => window.quellivax.terminal.input('x', true));
    await clock.run(1500);
    const took = (await page.evaluate((from) => window.beeps[from], beeps)) - began;
    // A key by the last test ends the wait at once: the next tick begins then;
    // one after it leaves the wait its whole second, which a timer ends: one
    // that fires a fraction before the deadline by the page's clock is set
    // again, and a browser holds a timer set from a timer to 4 ms at least.
    const late = keyAt === endsAt ? 2 : 6;
    assert.ok(took > endsAt - 1 && took < endsAt + late,
      `a key ${keyAt} ms into the wait: the next tick began ${took} ms into it, not ${endsAt}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

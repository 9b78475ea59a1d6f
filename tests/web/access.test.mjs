// The page for a player without a mouse or without sight, in Chromium and in
// Firefox: what the page says it is, axe-core's check, the keyboard alone from
// the first screen to the next game (whatever the focus did before), keys as
// keyboards type them beside the screen and into it, the screen's text, what
// a listener is told over a whole game, the announce setting both ways, the
// mute control, and the page opened where its program cannot load. Every test
// ends with no error on the page.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import {
  answer, bufferOf, chromiumOnly, engine, FirstScreen, openGame, openPage, playToEnd, promptOf, screenOf, shotsDir,
  siteDir, suiteBrowser, verdictFor, virtualTime, waitFor, waitForScreen,
} from './browser.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const { serve } = await import('../../platform/web/serve.mjs');

const session = suiteBrowser();
const Desktop = { width: 1280, height: 720 };

// axe-core on the page as it is now: its violations of any impact and the
// checks it could not decide, with the number that passed.
async function axeCheck(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    const named = (list) => list.map((v) => `${v.impact ?? ''} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    return { passed: result.passes.length, violations: named(result.violations), unresolved: named(result.incomplete) };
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

async function shiftTab(page) {
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
}

test('the page says what it is', async () => {
  const { page, errors } = await openGame(session);
  const said = await page.evaluate(() => ({
    title: document.title,
    heading: document.querySelector('h1')?.textContent,
    how: [...document.querySelectorAll('#how li')].map((item) => item.textContent.trim()),
    description: document.querySelector('meta[name=description]')?.content ?? '',
    icon: document.querySelector('link[rel=icon]')?.href ?? '',
    noscript: document.querySelector('noscript')?.textContent ?? '',
    keys: [...document.querySelectorAll('#keys button')].map((button) => button.textContent),
  }));
  assert.equal(said.title, 'Quellivax');
  assert.equal(said.heading, 'Quellivax');
  assert.equal(said.how.length, 3);
  assert.match(said.how[0], /speed from 1 to 5/);
  // The rule: more than 499 cookies wins (499.5 does).
  assert.match(said.how[1], /^Make more than 499 cookies within 60 minutes/);
  assert.match(said.description, /cookie/);
  assert.match(said.noscript, /JavaScript/);
  // Each on-screen key's name starts with what it shows, then says what it
  // does (in words the screen reader reads, not the eye).
  assert.deepEqual(said.keys, ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '. (point)', 's (start or stop)', 'q (quit)',
    'r (replace the part)', 'Backspace', 'Enter']);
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

test('axe-core finds nothing, violated or unresolved, from the first screen to the ending', async (t) => {
  const { page, errors } = await openGame(session, Desktop);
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
  checks['final screen'] = await axeCheck(page);
  await page.keyboard.press('Enter');
  await waitFor(page, 'the ending line', () => !document.querySelector('#ending').hidden);
  checks.ending = await axeCheck(page);
  for (const [name, check] of Object.entries(checks)) {
    t.diagnostic(`${engine} ${Desktop.width}x${Desktop.height}, ${name}: ${check.passed} checks passed, ` +
      `violations: ${check.violations.join('; ') || 'none'}, unresolved: ${check.unresolved.join('; ') || 'none'}`);
    assert.deepEqual(check.violations, [], name);
    assert.deepEqual(check.unresolved, [], name);
    assert.ok(check.passed > 10, name);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// What the focus may have done before the game ends, the keyboard's way and
// the mouse's.
const Histories = {
  'the focus never moved': async () => {},
  'Shift+Tab off the screen, then a key typed beside it': async (page) => {
    await shiftTab(page);
    assert.equal(await activeElement(page), 'announce');
  },
  'Shift+Tab off the screen and Tab back': async (page) => {
    await shiftTab(page);
    await page.keyboard.press('Tab');
    assert.equal(await activeElement(page), 'xterm-helper-textarea');
    // The Tab moved the focus; it typed nothing into the answer.
    await page.keyboard.type('|');
    await waitForScreen(page, 'INPUT SPEED (1-5)\n? |\n');
    await page.keyboard.press('Backspace');
  },
  'a click beside the screen': async (page) => {
    await page.click('#how li');
    assert.equal(await activeElement(page), 'BODY');
  },
};

for (const [history, before] of Object.entries(Histories)) {
  for (const key of ['Enter', ' ']) {
    test(`keyboard alone, ${history}: "Play again" takes the focus and ${key === ' ' ? 'Space' : key} plays again, once`, async () => {
      const { page, errors } = await openGame(session);
      await before(page);
      await quitGame(page);
      // The key that ends the game held down: its repeats do not start the next.
      await page.keyboard.down('Enter');
      await waitFor(page, 'the focus on "Play again"', () => document.activeElement === document.querySelector('#ending button'));
      await page.keyboard.down('Enter');
      await page.keyboard.up('Enter');
      // A letter typed now is no game's: the focus stays on the button.
      await page.keyboard.type('x');
      assert.equal(await activeElement(page), 'BUTTON');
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
      if (key === 'Enter' && history === 'the focus never moved') {
        await page.screenshot({ path: join(shotsDir, `ending-${engine}.png`) });
      }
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
      assert.equal(await activeElement(page), 'xterm-helper-textarea');
      // The new game takes its keys as the first did; it was started once.
      await answer(page, '2');
      await waitForScreen(page, '? 2\nENTER S TO START OR Q TO QUIT.\n?');
      assert.equal(await page.evaluate(() => window.runs), 1);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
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
  await waitFor(page, 'the hollow cursor', () => document.querySelector('#screen .xterm-cursor-outline'));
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
  await shiftTab(page);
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

// A key as a keyboard sends it to the page beside the screen, where the test
// cannot press it for real: AltGr on Windows comes as Ctrl and Alt.
function sendKey(init) {
  document.body.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
}

test('keys beside the screen and in it, as keyboards really type them', async () => {
  const { page, errors } = await openGame(session);
  const typedLine = async (expected) => (await waitForScreen(page, `\n? ${expected}\n`)).split('\n').at(-2);
  const beside = () => page.click('#how li');
  const cases = [
    // A capital letter, the first key typed beside the screen: xterm.js types
    // capitals on the keypress that a routed key never has.
    ['Shift+S beside the screen', async () => {
      await beside();
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyS');
      await page.keyboard.up('Shift');
    }, 'S'],
    ['AltGr+Q (Windows: Ctrl and Alt) beside the screen', async () => {
      await beside();
      await page.evaluate(sendKey, { key: '@', code: 'KeyQ', keyCode: 81, ctrlKey: true, altKey: true, modifierAltGraph: true });
    }, '@'],
    ['AltGr+Q (Linux: AltGraph alone) beside the screen', async () => {
      await beside();
      await page.evaluate(sendKey, { key: '@', code: 'KeyQ', keyCode: 81, modifierAltGraph: true });
    }, '@'],
    // Esc, an editing key, clears the line typed before it; an arrow moves
    // the cursor in it.
    ['ab typed, then Esc beside the screen', async () => {
      await page.keyboard.type('ab');
      await beside();
      await page.keyboard.press('Escape');
    }, ''],
    ['ab typed, then Left beside the screen', async () => {
      await page.keyboard.type('ab');
      await beside();
      await page.keyboard.press('ArrowLeft');
    }, ['a', 'b']],
    // A shortcut stays the browser's.
    ['Ctrl+S beside the screen', async () => {
      await beside();
      await page.evaluate(sendKey, { key: 's', code: 'KeyS', keyCode: 83, ctrlKey: true });
    }, ''],
    // A dead key and the letter it makes: the letter, once (cp437 has it).
    ['a dead accent, then e, beside the screen', async () => {
      await beside();
      await page.evaluate(sendKey, { key: 'Dead', code: 'BracketLeft', keyCode: 219 });
      await page.evaluate(sendKey, { key: '\u00e9', code: 'KeyE', keyCode: 69 });
    }, '\u00e9'],
    // A capital typed in the screen, which xterm.js types on its keypress:
    // once, not once more by the page.
    ['Shift+S in the screen', async () => {
      await page.focus('#screen textarea');
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyS');
      await page.keyboard.up('Shift');
    }, 'S'],
    // A key held down in the screen: each repeat is a key.
    ['x held in the screen for three repeats', async () => {
      await page.focus('#screen textarea');
      for (let press = 0; press < 4; ++press) await page.keyboard.down('x');
      await page.keyboard.up('x');
    }, 'xxxx'],
    ['x held beside the screen', async () => {
      await beside();
      for (let press = 0; press < 3; ++press) await page.keyboard.down('x');
      await page.keyboard.up('x');
    }, 'xxx'],
  ];
  for (const [name, type, expected] of cases) {
    await type();
    // Every case ends with a key typed in the screen, so that the line shows
    // what the case typed before it (and after, where it moved the cursor).
    await page.focus('#screen textarea');
    await page.keyboard.type('|');
    const [before, after] = Array.isArray(expected) ? expected : [expected, ''];
    assert.equal(await typedLine(`${before}|${after}`), `? ${before}|${after}`, name);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'INPUT SPEED (1-5)\n?\n');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// A paste as the browser's menu gives it (Firefox lets no page make one with
// its text): its lines are answers.
test('a paste into the screen answers line by line', chromiumOnly, async () => {
  const { page, errors } = await openGame(session);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '9\r\n5\ns\n');
    document.querySelector('#screen textarea').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await waitForScreen(page, 'TO STOP PRESS S');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a composition in the screen (an input method) types its text once', chromiumOnly, async () => {
  const { page, errors } = await openGame(session);
  const cdp = await page.createCDPSession();
  await cdp.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: 'e\u0301', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.insertText', { text: '\u00e9' });
  // xterm.js takes the committed text from its text box a 0 ms timer after
  // the commit; a key that comes before that timer (input outranks timers
  // under load) takes the text away. A typist's next key comes later.
  await waitForScreen(page, '\n? \u00e9\n');
  await page.keyboard.type('|');
  await waitForScreen(page, '\n? \u00e9|\n');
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

test("the screen's text is in the accessibility tree from the first screen on, and read whole on asking", async (t) => {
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
    live: [...document.querySelectorAll('[role=status], [role=alert], [aria-live]')]
      .map((element) => `${element.id} ${element.getAttribute('role')} ${element.getAttribute('aria-live')}`),
  }));
  // The polite region and the one that interrupts; the ending line is no live
  // region: the final screen has said the verdict.
  assert.deepEqual(input, { hidden: true, label: "The game's keyboard input",
    live: ['announcer status null', 'urgent alert null', 'notice alert null'] });
  await answer(page, '7');
  await waitForScreen(page, '? 7\nINPUT SPEED (1-5)\n?');
  await waitFor(page, "the screen's text with the answer", () => document.querySelector('#screen-text').textContent.includes('? 7'));
  // The button reads the whole screen now, as it stands, typed answers too;
  // by the keyboard as by a click, and the keys typed after it are the game's.
  const rowsNow = (await screenOf(page)).replace(/\n$/, '').split('\n').filter((row) => row !== '').map((row) => row.replace(/\s+/g, ' '));
  await page.click('#read-screen');
  assert.deepEqual(await page.$$eval('#announcer > div', (lines) => lines.map((line) => line.textContent)), rowsNow);
  await page.evaluate(() => { document.querySelector('#announcer').replaceChildren(); });
  // Reached by the keyboard (Shift+Tab from the screen, past the two
  // settings), its outline is the bright one.
  await page.focus('#screen textarea');
  for (let tab = 0; tab < 3; ++tab) await shiftTab(page);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineColor]),
    ['read-screen', 'rgb(255, 255, 0)']);
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.$$eval('#announcer > div', (lines) => lines.map((line) => line.textContent)), rowsNow);
  // Asked for, it is read with the announcements off too.
  await page.click('#announce');
  await page.click('#read-screen');
  assert.deepEqual(await page.$$eval('#announcer > div', (lines) => lines.map((line) => line.textContent)), rowsNow);
  await page.click('#announce');
  await page.focus('#read-screen');
  await page.keyboard.type('4');
  await waitForScreen(page, '? 7\nINPUT SPEED (1-5)\n? 4\n');
  assert.deepEqual(errors, []);
  await page.close();
});

// Records what the two regions say, with the page's time, and every frame the
// terminal has parsed with its rows, in the page.
function recordAnnouncements() {
  window.announced = [];
  for (const id of ['announcer', 'urgent']) {
    const region = document.getElementById(id);
    const record = () => {
      const lines = [...region.children].map((row) => row.textContent);
      if (lines.length > 0) window.announced.push({ at: performance.now(), region: id, lines });
    };
    // What it says already (the first screen), then each change.
    record();
    new MutationObserver(record).observe(region, { childList: true });
  }
  window.frames = [];
  const { terminal } = window.quellivax;
  terminal.onWriteParsed(() => {
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    window.frames.push({ at: performance.now(), rows });
  });
}

const characters = (announcements) => announcements.reduce((sum, { lines }) => sum + lines.join(' ').length, 0);

test('a whole game as a listener hears it: each screen once, the dangers and breakdowns at once, no typing', chromiumOnly, async (t) => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  const final = await playToEnd(page, clock, (text) => answer(page, text));
  assert.notEqual(final, null, 'the game never ended');
  await answer(page, '');
  await clock.run(500);
  const { announced, frames } = await page.evaluate(() => ({ announced: window.announced, frames: window.frames }));
  const list = announced.map(({ at, region, lines }) => `${(at / 1000).toFixed(2).padStart(6)} s ${region === 'urgent' ? '!' : ' '} ${lines.join(' / ')}`);
  t.diagnostic(`${engine}: ${announced.length} announcements, ${characters(announced)} characters, ` +
    `${announced.filter(({ region }) => region === 'urgent').length} of them interrupting:\n${list.join('\n')}`);
  const all = announced.flatMap(({ lines }) => lines);
  // Typed keys are the screen reader's to echo: no prompt, no answer.
  assert.deepEqual(all.filter((line) => /^\?/.test(line)), []);
  // The first screen and the final one once each; the verdict once, and the
  // ending line, which says it again, not at all.
  assert.equal(all.filter((line) => line === 'MINUTES LEFT: 60').length, 1, 'the first screen');
  assert.equal(all.filter((line) => line === 'GAME OVER !').length, 1);
  assert.equal(all.filter((line) => line === 'You did it!' || line === 'you failed!').length, final.split('\n')
    .filter((row) => row === 'You did it!' || row === 'you failed!').length);
  assert.deepEqual(all.filter((line) => line.startsWith('Game over:')), []);
  // Each frame that shows a new danger or a breakdown: heard within 1.5 s (a
  // breakdown within a tenth), in the region that interrupts; a repair's
  // banner once, with what the breakdown named.
  const robots = new Map();
  const repairs = [];
  let repairing = false;
  for (const frame of frames) {
    const rows = frame.rows.map((row) => row.replace(/ +$/, ''));
    const named = rows.map((row) => /^(PLUVASK|DAXIL|MORVE|TULKI)\s*-(.+)$/.exec(row)).filter(Boolean);
    const after = (what) => announced.find(({ at, lines }) => at >= frame.at && lines.includes(what));
    if (rows[0] === 'SYSTEM: WORKING') {
      for (const [, name, status] of named) {
        if (status !== 'MALFUNCTION DANGER' || robots.get(name) === status) continue;
        const heard = after(`${name}: ${status}`);
        assert.ok(heard && heard.region === 'urgent' && heard.at - frame.at <= 1500,
          `${name}'s danger shown at ${frame.at} ms, heard: ${JSON.stringify(heard)}`);
      }
    }
    const broken = named.find(([, , status]) => status === 'BROKEN');
    if (rows[0] === 'QUELLIVAX' && broken && !repairing) {
      const part = /^HIS (.+) MUST BE REPLACED$/.exec(rows.find((row) => row.startsWith('HIS ')))[1];
      const cost = /(\S+)$/.exec(rows.find((row) => row.startsWith('COST ')))[1];
      const heard = after(`${broken[1]}: BROKEN`);
      assert.ok(heard && heard.region === 'urgent' && heard.at - frame.at <= 100, `the breakdown: ${JSON.stringify(heard)}`);
      assert.deepEqual(heard.lines.slice(0, 3), [`${broken[1]}: BROKEN`, `HIS ${part} MUST BE REPLACED`, `COST (IN COOKIES): ${cost}`]);
      repairs.push(`REPLACING PART: ${part} of ${broken[1]}, ${cost} cookies. PLEASE WAIT`);
    }
    repairing = rows[0] === 'QUELLIVAX' && broken !== undefined;
    for (const [, name, status] of named) robots.set(name, status);
  }
  assert.deepEqual(all.filter((line) => line.startsWith('REPLACING PART')), repairs, 'one banner a repair');
  assert.equal(all.filter((line) => line.endsWith(': BROKEN')).length, repairs.length, 'one announcement a breakdown');
  assert.deepEqual(errors, []);
  await page.close();
});

test('while the factory works and nothing changes, the count every five minutes: at most 4 characters a second', chromiumOnly, async (t) => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  // At speed 1 no robot is in danger before its 47th minute.
  await answer(page, '1');
  await clock.run(200);
  await answer(page, 's');
  await clock.run(50000);
  const started = await page.evaluate(() => window.announced.find(({ lines }) => lines[0] === 'SYSTEM: WORKING'));
  assert.ok(started, 'the working screen was never read');
  const ended = await page.evaluate(() => performance.now());
  const later = (await page.evaluate(() => window.announced)).filter(({ at }) => at > started.at);
  const seconds = (ended - started.at) / 1000;
  const rate = characters(later) / seconds;
  t.diagnostic(`${later.length} announcements, ${characters(later)} characters in ${seconds.toFixed(1)} s of play after the ` +
    `working screen's first reading: ${rate.toFixed(2)} a second`);
  // 40 ticks: the counts of minutes 5 to 35 (the 40th is shown as 39 elapsed).
  assert.deepEqual(later.map(({ region, lines }) => `${region} ${lines.join(' / ')}`),
    [5, 10, 15, 20, 25, 30, 35].map((minutes) => `announcer ${5 * minutes} cookies, ${minutes} minutes`));
  assert.ok(rate <= 4, `${rate} characters a second`);
  assert.deepEqual(errors, []);
  await page.close();
});

// Plays, under `clock`, to the minute robot 3's danger first shows. It wears
// 15 a minute at speed 5 and is in danger from 150, after its tenth minute.
// Stopped after nine minutes and started again, the factory shows the danger
// in the second minute of that start, in which no robot can break down; that
// minute, the tenth, is a count's too.
async function toDanger(page, clock) {
  const untilShown = async (text) => {
    for (let step = 0; step < 200 && !(await bufferOf(page)).includes(text); ++step) await clock.run(100);
    assert.ok((await bufferOf(page)).includes(text), `the screen never showed ${text}`);
  };
  await answer(page, '5');
  await clock.run(200);
  await answer(page, 's');
  await untilShown('MINUTES ELAPSED: 8\n');
  await page.keyboard.press('s');
  await untilShown('MINUTES LEFT:  51\nINPUT SPEED (1-5)\n?\n');
  await answer(page, '5');
  await clock.run(200);
  await answer(page, 's');
  await untilShown('MORVE-MALFUNCTION DANGER\n');
  assert.match(await bufferOf(page), /\nMINUTES ELAPSED: 10\n/);
}

test("a robot's danger is heard at once, before the count and not behind it", chromiumOnly, async (t) => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  const clock = await virtualTime(page);
  await toDanger(page, clock);
  await clock.run(300);
  const { announced, frames } = await page.evaluate(() => ({ announced: window.announced, frames: window.frames }));
  const shown = frames.find(({ rows }) => rows.some((row) => row.startsWith('MORVE-MALFUNCTION DANGER')));
  assert.ok(shown, 'the danger was never shown');
  const heard = announced.filter(({ at }) => at >= shown.at);
  t.diagnostic(`shown at ${shown.at.toFixed(1)} ms, heard: ${JSON.stringify(heard)}`);
  assert.deepEqual(heard[0].lines, ['MORVE: MALFUNCTION DANGER', '250 cookies, 10 minutes']);
  assert.equal(heard[0].region, 'urgent');
  assert.ok(heard[0].at - shown.at <= 1500, `${heard[0].at - shown.at} ms after it showed`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the announce setting off says nothing, kept for the session; on again, the next change is said', chromiumOnly, async () => {
  const { page, errors } = await openGame(session);
  const said = async () => {
    const regions = await page.evaluate(() => ['announcer', 'urgent'].map((id) => document.getElementById(id).textContent));
    return regions.join('') === '' ? [] : regions;
  };
  assert.notDeepEqual(await said(), [], 'the first screen is read');
  // And something that interrupts, as a danger would be.
  await page.evaluate(() => window.quellivax.reader.say(['MORVE: MALFUNCTION DANGER'], true));
  assert.equal(await page.$eval('#urgent', (region) => region.textContent), 'MORVE: MALFUNCTION DANGER');
  await page.click('#mute');
  await page.click('#announce');
  assert.deepEqual(await said(), [], 'turned off, what was said is taken back');
  // The same page loaded again keeps the setting, and the other its own: its
  // first screen is silent.
  await page.goto(`${session.origin}/?again`);
  await waitForScreen(page, FirstScreen);
  await page.evaluate(recordAnnouncements);
  assert.deepEqual(await page.evaluate(() => ['announce', 'mute'].map((id) => document.getElementById(id).checked)), [false, true]);
  // Off: a refused answer, questions, starts, counts, a danger and stops;
  // nothing is said.
  const clock = await virtualTime(page);
  await page.focus('#screen textarea');
  await answer(page, '9');
  await clock.run(200);
  await toDanger(page, clock);
  await page.keyboard.press('s');
  for (let step = 0; step < 30 && promptOf(await bufferOf(page)) === null; ++step) await clock.run(100);
  assert.deepEqual(await page.evaluate(() => window.announced), []);
  assert.deepEqual(await said(), []);
  // On again: the next change is said, not what it missed.
  await clock.during(() => page.click('#announce'));
  await page.focus('#screen textarea');
  await answer(page, '2');
  await clock.run(200);
  assert.deepEqual(await page.evaluate(() => window.announced.map(({ lines }) => lines)), [['ENTER S TO START OR Q TO QUIT.']]);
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
  const silent = await page.evaluate(() => window.announced.filter(({ lines }) => lines.length === 0));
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

test('the page hidden while the factory works goes on announcing', async () => {
  const { page, errors } = await openGame(session);
  await page.evaluate(recordAnnouncements);
  await answer(page, '1');
  await answer(page, 's');
  await waitForScreen(page, 'MINUTES ELAPSED: 1');
  // Another tab in front for a while: its timers slowed, its frames undrawn.
  const other = await session.browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await page.bringToFront();
  await other.close();
  // The count of the fifth minute, as it comes.
  await waitFor(page, 'the count of the fifth minute', () => window.announced.some(({ lines }) => lines.includes('25 cookies, 5 minutes')),
    undefined, { timeout: 15000 });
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
  await waitFor(page, 'the focus on "Play again"', () => document.activeElement === document.querySelector('#ending button'));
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

test('opened from disk, the page says how to serve it, where the screen would be', async () => {
  const { page, errors } = await openPage(session, Desktop);
  await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
  await waitFor(page, 'the notice', () => !document.querySelector('#notice').hidden);
  const seen = await page.evaluate(() => ({
    notice: document.querySelector('#notice').textContent,
    top: document.querySelector('#notice').getBoundingClientRect().top,
    how: document.querySelector('#how').getBoundingClientRect().bottom,
    screen: document.querySelector('#screen').getBoundingClientRect().height,
  }));
  assert.match(seen.notice, /serve this folder over HTTP, e\.g\. make web-serve/);
  // Under how to play, not at the foot of an empty page.
  assert.ok(seen.top >= seen.how && seen.top < seen.how + 100, JSON.stringify(seen));
  assert.equal(seen.screen, 0);
  await page.screenshot({ path: join(shotsDir, `from-disk-${engine}.png`) });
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
  await waitFor(page, 'the notice', () => !document.querySelector('#notice').hidden);
  assert.match(await page.$eval('#notice', (element) => element.textContent), /could not be loaded/);
  // The browser's own word on the missing files, and nothing else.
  const missing = readdirSync(siteDir).filter((file) => file !== 'index.html');
  assert.deepEqual(errors.filter((error) => !missing.some((file) => error.includes(`/${file}`)) && !/status of 404/.test(error)), []);
  await page.close();
});

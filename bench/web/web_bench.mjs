// What the browser page costs, measured in headless Chromium or Firefox
// (QUELLIVAX_BROWSER, as for the tests): the sizes of the site, the bytes a
// first load and an unchanged reload take from the server, the time from
// loading the page to its first screen, the time from a key to its echo in the
// line editor, and the processor time of all the browser's processes while the
// game waits at a prompt, beside the same browser showing about:blank. A
// measurement, not a test: nothing in it passes or fails.
//   node bench/web/web_bench.mjs [build-web] [loads=15] [keys=40] [idle seconds=20] [rounds=3]
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const [buildArg = 'build-web', loadsArg = '15', keysArg = '40', idleArg = '20', roundsArg = '3'] = process.argv.slice(2);
process.env.QUELLIVAX_WEB_BUILD = resolve(buildArg);
const { engine, openBrowser, openPage, siteDir, waitForScreen, answer } = await import('../../tests/web/browser.mjs');

const loads = Number(loadsArg);
const keys = Number(keysArg);
const idleSeconds = Number(idleArg);
const rounds = Number(roundsArg);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
const ms = (value) => `${value.toFixed(2)} ms`;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// --- sizes, as the files are served, and gzipped at level 9
const files = readdirSync(siteDir);
let siteRaw = 0, siteGzip = 0;
for (const file of files) {
  const bytes = readFileSync(join(siteDir, file));
  siteRaw += bytes.length;
  siteGzip += gzipSync(bytes, { level: 9 }).length;
}
const wasm = readFileSync(join(siteDir, 'quellivax.wasm'));

const session = await openBrowser();

// The bytes the server has sent, on every connection it took.
const sockets = new Set();
session.server.on('connection', (socket) => sockets.add(socket));
const sentBytes = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0);

// --- the site over the wire: a first load in a fresh page with nothing
// cached, then the same page loaded again unchanged.
async function servedBytes() {
  const { page } = await openPage(session);
  const loaded = async (load) => {
    const before = sentBytes();
    await load();
    await waitForScreen(page, 'INPUT SPEED (1-5)\n?');
    return sentBytes() - before;
  };
  const first = await loaded(() => page.goto(`${session.origin}/`));
  const again = await loaded(() => page.reload());
  await page.close();
  return { first, again };
}
const served = await servedBytes();

// --- load to first screen: a fresh browser context each time (no cache), the
// moment the DOM shows the prompt, on the page's clock from navigation start.
function watchFirstScreen() {
  const seen = () => {
    const rows = document.querySelector('#screen .xterm-rows');
    if (window.firstScreenAt === undefined && rows && rows.textContent.includes('INPUT SPEED (1-5)?'))
      window.firstScreenAt = performance.now();
  };
  new MutationObserver(seen).observe(document, { subtree: true, childList: true, characterData: true });
}
const loadTimes = [];
for (let i = 0; i < loads; ++i) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(watchFirstScreen);
  await page.goto(`${session.origin}/`);
  await page.waitForFunction(() => window.firstScreenAt !== undefined, { timeout: 10000 });
  loadTimes.push(await page.evaluate(() => window.firstScreenAt));
  await context.close();
}

// --- key to echo: from the key's event to the echo parsed into the terminal's
// buffer, and to the echo in the DOM (which xterm.js draws on an animation frame).
const { page, errors } = await openPage(session);
await page.goto(`${session.origin}/`);
await waitForScreen(page, 'INPUT SPEED (1-5)\n?');
await page.evaluate(() => {
  const { terminal } = window.quellivax;
  window.echoes = [];
  let pending = null;
  document.addEventListener('keydown', (event) => {
    pending = { key: event.timeStamp, parsed: null, drawn: null };
    window.echoes.push(pending);
  }, true);
  terminal.onWriteParsed(() => {
    if (pending && pending.parsed === null) pending.parsed = performance.now();
  });
  const rows = document.querySelector('#screen .xterm-rows');
  new MutationObserver(() => {
    if (pending && pending.drawn === null && pending.parsed !== null) pending.drawn = performance.now();
  }).observe(rows, { subtree: true, childList: true, characterData: true });
});
for (let i = 0; i < keys; ++i) {
  await page.keyboard.press(String.fromCharCode(97 + (i % 26)));
  await page.waitForFunction(() => window.echoes.at(-1).drawn !== null, { timeout: 5000 });
  await sleep(30 + (i % 7) * 3);
}
const echoes = await page.evaluate(() => window.echoes);
const toParsed = echoes.map((e) => e.parsed - e.key);
const toDrawn = echoes.map((e) => e.drawn - e.key);
await page.close();

// --- idle: the processor time of the browser's own process and of every
// process under it (renderers, GPU, audio, ...), from /proc, per idle minute.
// A game at its start request after keys (a speed, a letter typed and erased,
// its sound's context left to idle), then about:blank in the same browser,
// round after round; the medians, and their ratio.
const clockTicks = 100; // USER_HZ: /proc's unit on Linux
function treeSeconds(root) {
  const parents = new Map();
  const spent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      // Its own time and that of its children that have ended.
      spent.set(Number(name), fields.slice(11, 15).reduce((sum, field) => sum + Number(field), 0));
    } catch {
      // Ended meanwhile.
    }
  }
  let total = 0;
  for (const [pid, ticks] of spent) {
    let at = pid;
    while (at > 1 && at !== root) at = parents.get(at) ?? 0;
    if (at === root) total += ticks;
  }
  return total / clockTicks;
}
const idle = { game: [], blank: [], looks: 0, timers: 0, frames: 0, audio: new Set() };
const hasProc = existsSync('/proc/self/stat');
const browserPid = session.browser.process()?.pid;
async function idleMinute() {
  const start = treeSeconds(browserPid);
  await sleep(idleSeconds * 1000);
  return ((treeSeconds(browserPid) - start) * 60) / idleSeconds;
}
if (hasProc && browserPid) {
  for (let round = 0; round < rounds; ++round) {
    const game = await session.browser.newPage();
    await game.goto(`${session.origin}/`);
    await waitForScreen(game, 'INPUT SPEED (1-5)\n?');
    await answer(game, '5');
    await waitForScreen(game, 'ENTER S TO START OR Q TO QUIT.\n?');
    await game.keyboard.press('x');
    await game.keyboard.press('Backspace');
    // The page's sound idles a second and a half after the last key.
    await sleep(3000);
    await game.evaluate(() => {
      const { host } = window.quellivax;
      window.idle = { looks: 0, frames: 0, timers: 0 };
      const sleep = host.sleep.bind(host);
      host.sleep = (...args) => { window.idle.looks++; return sleep(...args); };
      const write = host.write.bind(host);
      host.write = (bytes) => { window.idle.frames++; write(bytes); };
      const setTimer = window.setTimeout.bind(window);
      window.setTimeout = (...args) => { window.idle.timers++; return setTimer(...args); };
    });
    idle.game.push(await idleMinute());
    const seen = await game.evaluate(() => ({ ...window.idle, audio: String(window.quellivax.host.audio?.state ?? 'none') }));
    idle.looks += seen.looks;
    idle.timers += seen.timers;
    idle.frames += seen.frames;
    idle.audio.add(seen.audio);
    await game.close();
    const blank = await session.browser.newPage();
    await blank.goto('about:blank');
    await sleep(1500);
    idle.blank.push(await idleMinute());
    await blank.close();
  }
}
await session.close();

const seconds = (values) => values.map((value) => value.toFixed(3)).join(', ');
const rows = [
  ['wasm', `${kb(wasm.length)} raw, ${kb(gzipSync(wasm, { level: 9 }).length)} gzip`],
  ['whole site', `${kb(siteRaw)} raw, ${kb(siteGzip)} gzip (${files.length} files)`],
  ['served, first load / unchanged reload', `${kb(served.first)} / ${kb(served.again)}`],
  [`load to first screen (${loads} cold loads)`, `median ${ms(median(loadTimes))}, min ${ms(Math.min(...loadTimes))}, max ${ms(Math.max(...loadTimes))}`],
  [`key to echo parsed (${keys} keys)`, `median ${ms(median(toParsed))}, max ${ms(Math.max(...toParsed))}`],
  [`key to echo in the DOM (${keys} keys)`, `median ${ms(median(toDrawn))}, max ${ms(Math.max(...toDrawn))}`],
];
if (idle.game.length > 0) {
  rows.push(
    [`idle at a prompt, all processes (${rounds} x ${idleSeconds} s)`, `median ${median(idle.game).toFixed(3)} s per idle minute (${seconds(idle.game)})`],
    [`idle on about:blank, all processes (${rounds} x ${idleSeconds} s)`, `median ${median(idle.blank).toFixed(3)} s per idle minute (${seconds(idle.blank)})`],
    ['  the prompt against about:blank', `${(median(idle.game) / Math.max(median(idle.blank), 1e-9)).toFixed(2)} x`],
    ['  at the prompt', `${idle.looks} sleeps begun, ${idle.timers} timers set, ${idle.frames} frames written, ` +
      `audio context ${[...idle.audio].join(' / ')}`],
  );
} else {
  rows.push(['idle', 'not measured: it reads the processes from /proc (Linux)']);
}
console.log(`${engine}, ${(await import('node:os')).cpus().length} CPUs`);
const width = Math.max(...rows.map(([name]) => name.length));
for (const [name, value] of rows) console.log(`${name.padEnd(width)}  ${value}`);
if (errors.length) console.log(`page errors: ${errors.join('; ')}`);

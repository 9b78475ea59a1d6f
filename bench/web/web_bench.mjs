// What the browser page costs, measured in headless Chromium: the sizes of the
// site, the time from loading the page to its first screen, the time from a
// key to its echo in the line editor, and the tab's CPU while the game waits
// at a prompt. A measurement, not a test: nothing in it passes or fails.
//   node bench/web/web_bench.mjs [build-web] [loads=15] [keys=40] [idle seconds=10]
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const [buildArg = 'build-web', loadsArg = '15', keysArg = '40', idleArg = '10'] = process.argv.slice(2);
process.env.QUELLIVAX_WEB_BUILD = resolve(buildArg);
const { openBrowser, openPage, siteDir, waitForScreen } = await import('../../tests/web/browser.mjs');

const loads = Number(loadsArg);
const keys = Number(keysArg);
const idleSeconds = Number(idleArg);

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
  await new Promise((done) => setTimeout(done, 30 + (i % 7) * 3));
}
const echoes = await page.evaluate(() => window.echoes);
const toParsed = echoes.map((e) => e.parsed - e.key);
const toDrawn = echoes.map((e) => e.drawn - e.key);

// --- CPU at a prompt: Escape clears the line, then the page is left alone;
// the sleeps the program begins and the timers the page sets meanwhile are
// counted (a wait for a key sets none).
await page.keyboard.press('Escape');
await new Promise((done) => setTimeout(done, 500));
await page.evaluate(() => {
  const { host } = window.quellivax;
  window.idle = { looks: 0, frames: 0, timers: 0 };
  const sleep = host.sleep.bind(host);
  host.sleep = (...args) => { window.idle.looks++; return sleep(...args); };
  const write = host.write.bind(host);
  host.write = (bytes) => { window.idle.frames++; write(bytes); };
  const setTimer = window.setTimeout.bind(window);
  window.setTimeout = (...args) => { window.idle.timers++; return setTimer(...args); };
});
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const browserCdp = await session.browser.target().createCDPSession();
const rendererCpu = async () => {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
};
const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
const before = { task: await metric('TaskDuration'), script: await metric('ScriptDuration'), cpu: await rendererCpu() };
await new Promise((done) => setTimeout(done, idleSeconds * 1000));
const afterIdle = { task: await metric('TaskDuration'), script: await metric('ScriptDuration'), cpu: await rendererCpu() };
const idle = await page.evaluate(() => window.idle);
// The same tab with nothing of the game running (its end, as the close request
// ends it): what the browser spends on a page that only sits there.
await page.evaluate(() => window.quellivax.host.finish('closed'));
const still = { task: await metric('TaskDuration'), cpu: await rendererCpu() };
await new Promise((done) => setTimeout(done, idleSeconds * 1000));
const afterStill = { task: await metric('TaskDuration'), cpu: await rendererCpu() };
await session.close();

const perMinute = (seconds) => (seconds * 60) / idleSeconds;
const task = afterIdle.task - before.task;
const rows = [
  ['wasm', `${kb(wasm.length)} raw, ${kb(gzipSync(wasm, { level: 9 }).length)} gzip`],
  ['whole site', `${kb(siteRaw)} raw, ${kb(siteGzip)} gzip (${files.length} files)`],
  [`load to first screen (${loads} cold loads)`, `median ${ms(median(loadTimes))}, min ${ms(Math.min(...loadTimes))}, max ${ms(Math.max(...loadTimes))}`],
  [`key to echo parsed (${keys} keys)`, `median ${ms(median(toParsed))}, max ${ms(Math.max(...toParsed))}`],
  [`key to echo in the DOM (${keys} keys)`, `median ${ms(median(toDrawn))}, max ${ms(Math.max(...toDrawn))}`],
  [`CPU at a prompt (${idleSeconds} s)`, `main thread ${(perMinute(task)).toFixed(3)} s per idle minute, ` +
    `renderer process ${(perMinute(afterIdle.cpu - before.cpu)).toFixed(3)} s per idle minute`],
  [`CPU with the game over (${idleSeconds} s)`, `main thread ${(perMinute(afterStill.task - still.task)).toFixed(3)} s per idle minute, ` +
    `renderer process ${(perMinute(afterStill.cpu - still.cpu)).toFixed(3)} s per idle minute`],
  ['  at the prompt', `${idle.looks} sleeps begun, ${idle.timers} timers set, ${idle.frames} frames written, ` +
    `script ${(perMinute(afterIdle.script - before.script)).toFixed(3)} s per idle minute, ` +
    `main thread ${((afterIdle.task - before.task) / Math.max(afterStill.task - still.task, 1e-9)).toFixed(2)} x the game over`],
];
const width = Math.max(...rows.map(([name]) => name.length));
for (const [name, value] of rows) console.log(`${name.padEnd(width)}  ${value}`);
if (errors.length) console.log(`page errors: ${errors.join('; ')}`);

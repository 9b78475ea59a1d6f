// The site's server under Node: what it answers and what it refuses, its
// validators (an unchanged file is answered 304, a changed one anew) and its
// compression, each header at its limits.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { acceptedEncodings, namesTag, serve } from '../../platform/web/serve.mjs';

const folder = mkdtempSync(join(tmpdir(), 'quellivax-serve-'));
const outside = mkdtempSync(join(tmpdir(), 'quellivax-outside-'));
const page = `<!doctype html><title>a page</title>${'<p>text that compresses</p>'.repeat(200)}`;
let server;
let port;

before(async () => {
  writeFileSync(join(folder, 'index.html'), page);
  writeFileSync(join(folder, 'picture.png'), Buffer.alloc(3000, 7));
  writeFileSync(join(folder, 'program.wasm'), Buffer.alloc(3000, 7));
  mkdirSync(join(folder, 'inner'));
  writeFileSync(join(folder, 'inner', 'index.html'), 'inner');
  writeFileSync(join(outside, 'secret.txt'), 'not to be served');
  server = await serve({ '/': folder });
  port = server.address().port;
});
after(() => {
  server.close();
  rmSync(folder, { recursive: true, force: true });
  rmSync(outside, { recursive: true, force: true });
});

// One request on a connection of its own: {status, headers, body}. A
// request the server never answers fails here, by its own deadline.
function fetchRaw(path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const asked = request({ host: '127.0.0.1', port, path, method, headers, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    asked.setTimeout(5000, () => asked.destroy(new Error(`no answer to ${method} ${path} within 5 s`)));
    asked.on('error', reject);
    asked.end();
  });
}

test('files of the folder are answered; nothing outside it, and no other method', async () => {
  const cases = [
    ['/', 200], ['/index.html', 200], ['/inner/', 200], ['/picture.png', 200],
    ['/missing.html', 404], ['/inner', 404],
    // Out of the folder, by every spelling.
    ['/../quellivax-outside/secret.txt', 404], ['/%2e%2e/secret.txt', 404], ['/inner/..%2f..%2fsecret.txt', 404],
    [`/..%2f${outside.split('/').pop()}%2fsecret.txt`, 404], ['/index.html%00', 404],
    // A broken escape names nothing; the server goes on answering.
    ['/%E0%A4%A', 400], ['/%', 400],
  ];
  for (const [path, status] of cases) assert.equal((await fetchRaw(path)).status, status, path);
  for (const [method, status] of [['HEAD', 200], ['POST', 405], ['PUT', 405], ['DELETE', 405]]) {
    const answer = await fetchRaw('/index.html', { method });
    assert.equal(answer.status, status, method);
    if (method === 'HEAD') {
      assert.equal(answer.body.length, 0);
      assert.equal(Number(answer.headers['content-length']), Buffer.byteLength(page));
    }
  }
  assert.equal((await fetchRaw('/index.html')).body.toString(), page);
});

test('an unchanged file is answered 304 to its validators, a changed one anew', async () => {
  const first = await fetchRaw('/index.html');
  const { etag } = first.headers;
  const modified = first.headers['last-modified'];
  assert.equal(first.headers['cache-control'], 'no-cache');
  assert.match(etag, /^"[^"]+"$/);
  assert.ok(!Number.isNaN(Date.parse(modified)), modified);
  const second = Date.parse(modified);
  const at = (ms) => new Date(ms).toUTCString();
  const cases = [
    [{ 'If-None-Match': etag }, 304],
    [{ 'If-None-Match': `W/${etag}` }, 304],
    [{ 'If-None-Match': `"other", ${etag}` }, 304],
    [{ 'If-None-Match': '*' }, 304],
    [{ 'If-None-Match': '"other"' }, 200],
    [{ 'If-None-Match': etag.replace(/"$/, 'x"') }, 200],
    // The time, to the second: at it or after, unchanged; a second before, not.
    [{ 'If-Modified-Since': at(second) }, 304],
    [{ 'If-Modified-Since': at(second + 1000) }, 304],
    [{ 'If-Modified-Since': at(second - 1000) }, 200],
    [{ 'If-Modified-Since': 'not a date' }, 200],
    // A tag that does not match outweighs a time that would.
    [{ 'If-None-Match': '"other"', 'If-Modified-Since': at(second) }, 200],
  ];
  for (const [headers, status] of cases) {
    const answer = await fetchRaw('/index.html', { headers });
    assert.equal(answer.status, status, JSON.stringify(headers));
    if (status === 304) {
      assert.equal(answer.body.length, 0);
      assert.equal(answer.headers.etag, etag);
    }
  }
  // Changed, even within the same second and at the same size: a new tag.
  writeFileSync(join(folder, 'index.html'), page.replace('a page', 'b page'));
  const time = new Date(second + 500);
  utimesSync(join(folder, 'index.html'), time, time);
  const changed = await fetchRaw('/index.html', { headers: { 'If-None-Match': etag } });
  assert.equal(changed.status, 200);
  assert.notEqual(changed.headers.etag, etag);
  assert.match(changed.body.toString(), /b page/);
  writeFileSync(join(folder, 'index.html'), page);
});

test('text goes compressed to a browser that takes it, each form with its own tag', async () => {
  const cases = [
    ['gzip, deflate, br', 'br'],
    ['gzip, deflate', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['br;q=0.001', 'br'],
    ['gzip;q=0', undefined],
    ['*', 'br'],
    ['*;q=0, gzip', 'gzip'],
    ['identity', undefined],
    ['', undefined],
    [undefined, undefined],
  ];
  const tags = new Set();
  for (const [accepted, encoding] of cases) {
    const headers = accepted === undefined ? {} : { 'Accept-Encoding': accepted };
    const answer = await fetchRaw('/index.html', { headers });
    assert.equal(answer.headers['content-encoding'], encoding, accepted);
    assert.equal(answer.headers.vary, 'Accept-Encoding');
    const body = encoding === 'br' ? brotliDecompressSync(answer.body) : encoding === 'gzip' ? gunzipSync(answer.body) : answer.body;
    assert.equal(body.toString(), page, accepted);
    if (encoding) assert.ok(answer.body.length < Buffer.byteLength(page) / 4, `${encoding}: ${answer.body.length} bytes`);
    assert.equal(Number(answer.headers['content-length']), answer.body.length);
    tags.add(`${encoding} ${answer.headers.etag}`);
    // Its own tag validates it.
    const again = await fetchRaw('/index.html', { headers: { ...headers, 'If-None-Match': answer.headers.etag } });
    assert.equal(again.status, 304, accepted);
  }
  assert.equal(new Set([...tags].map((entry) => entry.split(' ')[1])).size, 3, [...tags].join(', '));
  // The program compresses as text does; a picture is compressed already.
  const program = await fetchRaw('/program.wasm', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.deepEqual([program.headers['content-encoding'], program.headers['content-type']], ['gzip', 'application/wasm']);
  assert.deepEqual(gunzipSync(program.body), Buffer.alloc(3000, 7));
  const picture = await fetchRaw('/picture.png', { headers: { 'Accept-Encoding': 'gzip, br' } });
  assert.equal(picture.headers['content-encoding'], undefined);
  assert.equal(picture.body.length, 3000);
});

test('the encodings and tags the headers name', () => {
  assert.deepEqual(acceptedEncodings('gzip;q=1.0, br;q=0.5'), ['br', 'gzip']);
  assert.deepEqual(acceptedEncodings('GZIP'), ['gzip']);
  // Blanks around the semicolon and the weight's sign.
  assert.deepEqual(acceptedEncodings(' br ; q = 0 , gzip'), ['gzip']);
  assert.deepEqual(acceptedEncodings('br; q=0, gzip'), ['gzip']);
  assert.deepEqual(acceptedEncodings('br ;q=0.5'), ['br']);
  assert.equal(namesTag(undefined, '"a"'), false);
  assert.equal(namesTag('"a","b"', '"b"'), true);
  assert.equal(namesTag('"ab"', '"a"'), false);
});

// A static file server on the loopback address, for playing the site locally
// and for the browser tests:  node serve.mjs <folder> [port]
// (port 0 or none picks a free one). Only files inside the folders it serves
// are answered; nothing else on the machine is reachable through it. Each
// answer has validators (ETag, Last-Modified) and is to be checked again on
// every use (no-cache), so that an unchanged reload takes nothing but 304s;
// text, and the program's .wasm, go compressed to a browser that takes it.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};
// What compresses (a PNG is compressed already).
const Compressible = new Set(['.html', '.mjs', '.js', '.css', '.wasm', '.svg']);

// The encodings a request accepts, by its Accept-Encoding: those named with
// a weight above 0 ("*" stands for any not named).
export function acceptedEncodings(header) {
  const weights = new Map();
  for (const part of (header ?? '').split(',')) {
    const [named, ...parameters] = part.toLowerCase().split(';');
    const name = named.trim();
    if (!name) continue;
    const q = parameters.map((p) => /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p)).find(Boolean);
    weights.set(name, q ? Number(q[1]) : 1);
  }
  const takes = (name) => (weights.has(name) ? weights.get(name) > 0 : (weights.get('*') ?? 0) > 0);
  return ['br', 'gzip'].filter(takes);
}

// Whether an If-None-Match header names `etag` (weak comparison, as for a GET).
export function namesTag(header, etag) {
  if (header === undefined) return false;
  if (header.trim() === '*') return true;
  const bare = (tag) => tag.trim().replace(/^W\//, '');
  return header.split(',').some((tag) => bare(tag) === bare(etag));
}

// One file as it is served, made once while the file keeps its size and time:
// its bytes and tag, and its compressed forms as they are first asked for.
const kept = new Map();
async function servedFile(file) {
  const info = await stat(file);
  if (!info.isFile()) return null;
  const had = kept.get(file);
  if (had && had.size === info.size && had.mtimeMs === info.mtimeMs) return had;
  const body = await readFile(file);
  const entry = {
    size: info.size,
    mtimeMs: info.mtimeMs,
    modified: new Date(Math.floor(info.mtimeMs / 1000) * 1000),
    tag: createHash('sha256').update(body).digest('base64url').slice(0, 22),
    forms: { identity: body },
  };
  kept.set(file, entry);
  return entry;
}

function formOf(entry, encoding) {
  if (!(encoding in entry.forms)) {
    const body = entry.forms.identity;
    entry.forms[encoding] = encoding === 'br'
      ? brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 9 } })
      : gzipSync(body, { level: 9 });
  }
  return entry.forms[encoding];
}

// Serves `mounts`, a map from a URL prefix ('/' or '/tests/') to a folder;
// resolves to the listening server.
export function serve(mounts, port = 0) {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      // A broken %-escape names no file.
      response.writeHead(400).end();
      return;
    }
    const prefix = prefixes.find((p) => path.startsWith(p));
    const relative = prefix === undefined ? null : normalize(path.slice(prefix.length) || 'index.html');
    if (relative === null || relative.startsWith('..') || relative.includes(`${sep}..`) || path.includes('\0')) {
      response.writeHead(404).end();
      return;
    }
    const file = join(mounts[prefix], relative.endsWith(sep) ? join(relative, 'index.html') : relative);
    let entry;
    try {
      entry = await servedFile(file);
    } catch {
      entry = null;
    }
    if (entry === null) {
      response.writeHead(404).end();
      return;
    }
    const type = extname(file);
    const encoding = Compressible.has(type) ? acceptedEncodings(request.headers['accept-encoding'])[0] : undefined;
    const etag = `"${entry.tag}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
      'Cache-Control': 'no-cache',
      ETag: etag,
      'Last-Modified': entry.modified.toUTCString(),
      ...(Compressible.has(type) ? { Vary: 'Accept-Encoding' } : {}),
    };
    const noneMatch = request.headers['if-none-match'];
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    const unchanged = noneMatch !== undefined ? namesTag(noneMatch, etag) : since >= entry.modified.getTime();
    if (unchanged) {
      response.writeHead(304, headers).end();
      return;
    }
    const body = encoding ? formOf(entry, encoding) : entry.forms.identity;
    response.writeHead(200, {
      ...headers,
      'Content-Type': Types[type] || 'application/octet-stream',
      'Content-Length': body.length,
      ...(encoding ? { 'Content-Encoding': encoding } : {}),
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const folder = process.argv[2];
  if (!folder) {
    console.error('usage: node serve.mjs <folder> [port]');
    process.exit(2);
  }
  const port = Number(process.argv[3] || 0);
  try {
    const server = await serve({ '/': folder }, port);
    console.log(`Quellivax: http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  } catch (error) {
    // One line for the player, not a stack trace: most often the port is taken.
    const why =
      error.code === 'EADDRINUSE' ? 'is in use (WEB_PORT=... picks another)' : `cannot be served: ${error.message}`;
    console.error(`serve.mjs: port ${port} on 127.0.0.1 ${why}`);
    process.exit(1);
  }
}

// A static file server on the loopback address, for playing the site locally
// and for the browser tests:  node serve.mjs <folder> [port]
// (port 0 or none picks a free one). Only files inside the folders it serves
// are answered; nothing else on the machine is reachable through it.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Serves `mounts`, a map from a URL prefix ('/' or '/tests/') to a folder;
// resolves to the listening server.
export function serve(mounts, port = 0) {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const prefix = prefixes.find((p) => path.startsWith(p));
    const relative = prefix === undefined ? null : normalize(path.slice(prefix.length) || 'index.html');
    if (relative === null || relative.startsWith('..') || relative.includes(`${sep}..`)) {
      response.writeHead(404).end();
      return;
    }
    const file = join(mounts[prefix], relative.endsWith(sep) ? join(relative, 'index.html') : relative);
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': Types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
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

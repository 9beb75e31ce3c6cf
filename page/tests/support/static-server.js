// Serves the page the way the shell does: "/index.html" and "/assets/…",
// under the application's content security policy, so that a stray inline
// script or style fails in tests as it would in the app.
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE_DIR = fileURLToPath(new URL('../..', import.meta.url));

export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; img-src 'self' asset: data:; style-src 'self'; script-src 'self'; " +
  "connect-src 'self' http://127.0.0.1:1420";

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

function fileFor(pageDir, urlPath) {
  if (urlPath === '/' || urlPath === '/index.html') return join(pageDir, 'index.html');
  if (!urlPath.startsWith('/assets/')) return null;
  const relative = normalize(decodeURIComponent(urlPath)).replace(/^[/\\]+/, '');
  return relative.startsWith('assets') ? join(pageDir, relative) : null;
}

// pageDir: another copy of the page to serve, such as an earlier version that
// a benchmark measures beside this one.
export async function startStaticServer({ pageDir = PAGE_DIR } = {}) {
  const server = createServer(async (request, response) => {
    const file = fileFor(pageDir, new URL(request.url, 'http://127.0.0.1').pathname);
    try {
      if (!file) throw new Error('not served');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Security-Policy': CONTENT_SECURITY_POLICY,
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

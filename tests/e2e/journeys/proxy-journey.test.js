// Behind a company proxy that only the desktop's settings name: GNOME's
// automatic mode points at a PAC file, and the app, started as a launcher
// starts it (no proxy variable), signs in and uploads through the proxy.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { execFile } from 'node:child_process';

import { createUserHome, launchApp } from '../support/app.js';
import { startDevServer } from '../support/devserver.js';
import { dropFiles } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import { startSecretService } from '../support/secret-service.js';
import { startTinyproxy } from '../support/tinyproxy.js';
import { signIn } from '../support/upload-view.js';

const run = promisify(execFile);

let home;
let server;
let secrets;
let proxy;
let pacServer;
let pacFetches = 0;
let app;

// Serves a PAC file that sends every request through `proxyPort`.
function startPacServer(proxyPort) {
  const pac = `function FindProxyForURL(url, host) { return "PROXY 127.0.0.1:${proxyPort}"; }\n`;
  const httpServer = createServer((request, response) => {
    pacFetches += 1;
    response.writeHead(200, { 'Content-Type': 'application/x-ns-proxy-autoconfig' });
    response.end(pac);
  });
  return new Promise((resolveServer) =>
    httpServer.listen(0, '127.0.0.1', () => resolveServer(httpServer)),
  );
}

// GNOME's settings as its own Settings app writes them, in the private
// session's dconf.
async function setGnomeProxy(entries) {
  const env = { ...process.env, ...home.dirs, DBUS_SESSION_BUS_ADDRESS: secrets.address, GSETTINGS_BACKEND: 'dconf' };
  for (const [key, value] of entries) await run('gsettings', ['set', 'org.gnome.system.proxy', key, value], { env });
}

before(async () => {
  home = await createUserHome();
  [server, secrets, proxy] = await Promise.all([
    startDevServer(),
    startSecretService(home),
    startTinyproxy(home.root),
  ]);
  pacServer = await startPacServer(proxy.port);
  const pacUrl = `http://127.0.0.1:${pacServer.address().port}/proxy.pac`;
  await setGnomeProxy([
    ['mode', "'auto'"],
    ['autoconfig-url', `'${pacUrl}'`],
    // GNOME's own list would send the loopback backend direct.
    ['ignore-hosts', '[]'],
  ]);
  // As a launcher starts it: a GNOME session, and no proxy in the environment.
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY', 'no_proxy', 'NO_PROXY']) {
    delete process.env[name];
  }
  Object.assign(process.env, { XDG_CURRENT_DESKTOP: 'GNOME', DESKTOP_SESSION: 'gnome', GSETTINGS_BACKEND: 'dconf' });
});

after(async () => {
  await app?.stop();
  await new Promise((resolveClosed) => (pacServer ? pacServer.close(resolveClosed) : resolveClosed()));
  await proxy?.stop();
  await secrets?.stop();
  await server?.stop();
  await home?.remove();
});

test("with GNOME's PAC file naming a proxy, sign-in and an upload go through it and none goes direct", async () => {
  const report = join(home.root, 'Quarterly report.pdf');
  await writeFile(report, '%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n');

  app = await launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });
  await signIn(app.page, server);
  assert.equal(await dropFiles(app.child.pid, (w) => w.title === 'Corvane', [report]), true);
  await waitFor(app.page, () => document.getElementById('status-text').textContent === '1 file uploaded');

  assert.deepEqual((await server.uploads()).map((upload) => upload.name), ['Quarterly report.pdf']);
  assert.ok(pacFetches > 0, 'libproxy fetched the PAC file');
  // Every request the backend answered came through the proxy, and the
  // sign-in, the graphs and the upload are among them.
  const answered = server
    .logLines()
    .map((line) => line.match(/ request method="(\w+)" path="([^"]+)"/))
    .filter((found) => found && !found[2].startsWith('/dev/')) // the test's own look at the backend
    .map(([, method, path]) => `${method} ${path}`);
  const proxied = (await proxy.forwarded())
    .filter((line) => line.includes(server.baseUrl))
    .map((line) => line.replace(server.baseUrl, ''));
  assert.deepEqual(proxied.sort(), answered.sort());
  for (const call of ['POST /api/v1/auth/login', 'GET /api/v1/graphs', 'POST /api/v1/files/upload']) {
    assert.ok(answered.includes(call), `${call} was made: ${answered.join(', ')}`);
  }
});

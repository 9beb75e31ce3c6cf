// Behind a company proxy that only the desktop's settings name: GNOME's
// automatic mode points at a PAC file, and the app, started as a launcher
// starts it (no proxy variable), signs in and sends a batch through the
// proxy, held with Pause and let go with Resume on the way.
//
// The line: app → tinyproxy → a slow link → the local backend. Every request
// the backend answers must have come through the proxy.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { after, test } from 'node:test';
import { promisify } from 'node:util';

import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { waitFor } from '../support/page-wait.js';
import { startTinyproxy } from '../support/tinyproxy.js';
import { FILE_BYTES, sleep, slowLineSetting, stoppedBeforeLastByte } from '../support/upload-setting.js';

const run = promisify(execFile);
const journey = slowLineSetting(['part-1.pdf', 'part-2.pdf', 'part-3.pdf']);

// Nothing on the line for this long while paused.
const PAUSED_WATCH_MS = 10_000;

let proxy;
let pacServer;
let pacFetches = 0;

// Serves a PAC file that sends every request through `proxyPort`.
function startPacServer(proxyPort) {
  const pac = `function FindProxyForURL(url, host) { return "PROXY 127.0.0.1:${proxyPort}"; }\n`;
  const httpServer = createServer((request, response) => {
    pacFetches += 1;
    response.writeHead(200, { 'Content-Type': 'application/x-ns-proxy-autoconfig' });
    response.end(pac);
  });
  return new Promise((resolveServer) => httpServer.listen(0, '127.0.0.1', () => resolveServer(httpServer)));
}

// GNOME's settings as its own Settings app writes them, in the private
// session's dconf.
async function setGnomeProxy({ home, secrets }, entries) {
  const env = { ...process.env, ...home.dirs, DBUS_SESSION_BUS_ADDRESS: secrets.address, GSETTINGS_BACKEND: 'dconf' };
  for (const [key, value] of entries) await run('gsettings', ['set', 'org.gnome.system.proxy', key, value], { env });
}

// Once the journey's home and session are up (its own before hook).
async function setUpProxy() {
  proxy = await startTinyproxy(journey.current.home.root);
  pacServer = await startPacServer(proxy.port);
  await setGnomeProxy(journey.current, [
    ['mode', "'auto'"],
    ['autoconfig-url', `'http://127.0.0.1:${pacServer.address().port}/proxy.pac'`],
    // GNOME's own list would send the loopback backend direct.
    ['ignore-hosts', '[]'],
  ]);
  // As a launcher starts it: a GNOME session, and no proxy in the environment.
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY', 'no_proxy', 'NO_PROXY']) {
    delete process.env[name];
  }
  Object.assign(process.env, { XDG_CURRENT_DESKTOP: 'GNOME', DESKTOP_SESSION: 'gnome', GSETTINGS_BACKEND: 'dconf' });
}

after(async () => {
  await new Promise((resolveClosed) => (pacServer ? pacServer.close(resolveClosed) : resolveClosed()));
  await proxy?.stop();
});

test("with GNOME's PAC file naming a proxy, sign-in and a paused and resumed batch go through it, each file once", async () => {
  await setUpProxy();
  const { server, link, files } = journey.current;
  const app = await journey.current.startWithFilesDropped();
  const { page } = app;

  await link.uploadPartway(1, FILE_BYTES / 8);
  await waitFor(page, () => !document.getElementById('pause-uploads').hidden);
  await page.click('#pause-uploads');
  await waitFor(page, () => document.getElementById('status-text').textContent === 'Paused');
  assert.equal(await stoppedBeforeLastByte(link, 1), true, 'the request was closed before the last byte of its body');
  const requestsOnLine = () => link.uploads().map(({ connection, filename, complete }) => ({ connection, filename, complete }));
  const lineSeen = requestsOnLine();
  await sleep(PAUSED_WATCH_MS);
  assert.deepEqual(requestsOnLine(), lineSeen, 'no upload went on the line while paused');

  await page.click('#resume-batch');
  await waitFor(page, () => document.getElementById('drop-title').textContent === '3 files uploaded');
  assert.deepEqual(await arrivals(server), expectedArrivals(files));

  assert.ok(pacFetches > 0, 'libproxy fetched the PAC file');
  const answered = server
    .logLines()
    .map((line) => line.match(/ request method="(\w+)" path="([^"]+)"/))
    .filter((found) => found && !found[2].startsWith('/dev/')) // the test's own look at the backend
    .map(([, method, path]) => `${method} ${path}`);
  const proxied = (await proxy.forwarded())
    .filter((line) => line.includes(link.baseUrl))
    .map((line) => line.replace(link.baseUrl, ''));
  for (const call of ['POST /api/v1/auth/login', 'GET /api/v1/graphs', 'POST /api/v1/files/upload']) {
    assert.ok(answered.includes(call), `${call} was made: ${answered.join(', ')}`);
  }
  const notProxied = answered.filter((call) => {
    const at = proxied.indexOf(call);
    if (at >= 0) proxied.splice(at, 1);
    return at < 0;
  });
  assert.deepEqual(notProxied, [], 'every request the backend answered came through the proxy');
});

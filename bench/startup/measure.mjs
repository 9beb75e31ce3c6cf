// Start-up cost of the app beside a bare Qt WebEngine window, run in turns:
// time from launch to the page's load event, and the resident memory of the
// program and its web engine helpers once the page has loaded.
//
//   node measure.mjs APP BARE [RUNS]
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm, chmod, mkdir } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const [appBinary, bareBinary, runsText = '5'] = process.argv.slice(2);
if (!appBinary || !bareBinary) {
  console.error('usage: node measure.mjs APP BARE [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
// Memory settles a moment after the load event, once the helpers are up.
const SETTLE_MS = 1500;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function processTree(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => null);
    if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

async function residentKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    const match = status.match(/^VmRSS:\s+(\d+) kB/m);
    if (match) total += Number(match[1]);
  }
  return total;
}

async function measureOnce(binary) {
  const home = await mkdtemp(join(tmpdir(), 'corvane-bench-'));
  const runtime = join(home, 'run');
  await mkdir(runtime);
  await chmod(runtime, 0o700);
  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_STATE_HOME: join(home, 'state'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_DATA_HOME: join(home, 'data'),
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    CORVANE_API_BASE_URL: 'http://127.0.0.1:9',
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-session-bus')}`,
  };
  const launchedAt = Date.now();
  const child = spawn(binary, [], { env, stdio: 'ignore' });
  try {
    let browser;
    while (!browser) {
      browser = await puppeteer
        .connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null })
        .catch(() => new Promise((r) => setTimeout(r, 20)));
    }
    let loadEventEnd = 0;
    while (!loadEventEnd) {
      const [page] = await browser.pages();
      loadEventEnd = page ? await page.evaluate(() => performance.timing.loadEventEnd).catch(() => 0) : 0;
      if (!loadEventEnd) await new Promise((r) => setTimeout(r, 20));
    }
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const rss = await residentKiB(await processTree(child.pid));
    browser.disconnect();
    return { loadMs: loadEventEnd - launchedAt, rssMiB: rss / 1024 };
  } finally {
    child.kill('SIGKILL');
    await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.on('exit', r)));
    await rm(home, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const results = { app: [], bare: [] };
for (let i = 0; i < runs; i++) {
  results.bare.push(await measureOnce(bareBinary));
  results.app.push(await measureOnce(appBinary));
}

const summary = Object.fromEntries(
  Object.entries(results).map(([name, list]) => [
    name,
    { loadMs: median(list.map((r) => r.loadMs)), rssMiB: median(list.map((r) => r.rssMiB)) },
  ]),
);
const ratio = (key) => summary.app[key] / summary.bare[key];
console.log(`runs: ${runs} each, medians`);
console.log(`${'program'.padEnd(8)} ${'launch→load (ms)'.padStart(18)} ${'RSS total (MiB)'.padStart(17)}`);
for (const name of ['bare', 'app']) {
  console.log(`${name.padEnd(8)} ${summary[name].loadMs.toFixed(0).padStart(18)} ${summary[name].rssMiB.toFixed(1).padStart(17)}`);
}
console.log(`ratio    ${ratio('loadMs').toFixed(2).padStart(18)} ${ratio('rssMiB').toFixed(2).padStart(17)}   (target ≤ 1.30)`);

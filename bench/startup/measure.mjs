// Start-up cost of the app beside a bare Qt WebEngine window.
//
// Each round starts four programs, in an order that rotates from round to
// round: the bare window, the bare window drawing in software as the app
// does (what that setting alone buys, told apart from the rest), the app with
// no stored session (it ends in the sign-in view) and the app whose session
// is restored from the keyring (it ends in the upload view with its graphs). All three get the same
// environment, flags, D-Bus session with a real keyring and development
// backend; only the home folder is new for every start. The first round is a
// warm-up and is not counted.
//
// For each start: launch → navigation start, first contentful paint, the
// document received, DOM interactive, DOM content loaded (the module scripts
// have run), load event and usable (for the bare window usable is its load
// event), and the resident memory of the program and all its helper
// processes once it is usable and has settled.
//
//   node measure.mjs APP BARE DEVSERVER [RUNS]
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

import { createUserHome } from '../../tests/e2e/support/app.js';
import { processTree, residentKiB } from '../support/processes.mjs';
import { startSecretService } from '../../tests/e2e/support/secret-service.js';

const [appBinary, bareBinary, devServerBinary, runsText = '9'] = process.argv.slice(2);
if (!appBinary || !bareBinary || !devServerBinary) {
  console.error('usage: node measure.mjs APP BARE DEVSERVER [RUNS]');
  process.exit(2);
}
// The development server's module reads where the server is when it loads.
process.env.CORVANE_DEVSERVER_BIN = devServerBinary;
const { startDevServer } = await import('../../tests/e2e/support/devserver.js');
const runs = Number(runsText);
// Memory settles a moment after the page is usable, once the helpers are up.
const SETTLE_MS = 1500;
const TIMEOUT_MS = 60000;
// As root, Chromium's sandbox cannot start at all, so both programs go
// without it; as any other user both keep it.
const sandboxOff = process.getuid() === 0;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

// What "usable" means for each program, checked inside the page every few
// milliseconds; the time is taken in the page when the check first passes.
const USABLE = {
  // The bare window has nothing to wait for beyond its load event.
  bare: () => location.protocol === 'data:' && document.readyState === 'complete',
  bareSoftware: () => location.protocol === 'data:' && document.readyState === 'complete',
  // The form takes input: shown, focus in one of its fields, button enabled.
  signedOut: () => {
    const view = document.getElementById('login-view');
    const focused = document.activeElement?.id;
    return !!view && !view.hidden && (focused === 'email' || focused === 'password') &&
      !document.getElementById('sign-in').disabled;
  },
  // The upload view is shown with the graph list filled in.
  restored: () => {
    const view = document.getElementById('drop-view');
    return !!view && !view.hidden && document.getElementById('graph-selector').options.length > 0;
  },
};

// Resolves in the page once `check` passes; `atFirstCheck` says the page was
// already usable when the bench got to look, so the time is an upper bound.
function whenUsable(passes) {
  return new Promise((resolve) => {
    const now = () => performance.timeOrigin + performance.now();
    if (passes()) return resolve({ at: now(), atFirstCheck: true });
    const timer = setInterval(() => {
      if (!passes()) return;
      clearInterval(timer);
      resolve({ at: now(), atFirstCheck: false });
    }, 4);
  });
}

async function pageOf(browser) {
  for (;;) {
    const pages = await browser.pages();
    const page = pages.find((p) => /^(corvane:|data:)/.test(p.url()));
    if (page) return page;
    await sleep(10);
  }
}

async function timings(page, usableCheck) {
  const deadline = Date.now() + TIMEOUT_MS;
  for (;;) {
    // Sent as source text: the page's content policy forbids building code
    // from strings inside it. A navigation in flight destroys the context
    // the check runs in: ask again.
    const usable = await page.evaluate(`(${whenUsable})(${usableCheck})`).catch(() => null);
    if (!usable) {
      if (Date.now() > deadline) throw new Error('the page never became usable');
      await sleep(10);
      continue;
    }
    const loaded = await page.waitForFunction(() => performance.timing.loadEventEnd > 0, { polling: 10, timeout: TIMEOUT_MS });
    await loaded.dispose();
    const marks = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      return {
        origin: performance.timeOrigin,
        fcp: paint ? paint.startTime : NaN,
        response: nav.responseEnd,
        interactive: nav.domInteractive,
        scriptsRun: nav.domContentLoadedEventEnd,
        load: nav.loadEventEnd,
      };
    });
    return { ...marks, usable };
  }
}

async function startOnce([binary, ...args], program, bus) {
  const home = await createUserHome();
  const port = await freePort();
  const env = {
    ...process.env,
    ...home.dirs,
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    CORVANE_API_BASE_URL: bus.server.baseUrl,
    DBUS_SESSION_BUS_ADDRESS: bus.keyring.address,
  };
  if (sandboxOff) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  else delete env.QTWEBENGINE_DISABLE_SANDBOX;
  const launchedAt = Date.now();
  const child = spawn(binary, args, { env, stdio: 'ignore' });
  const exited = new Promise((r) => child.on('exit', r));
  let browser;
  try {
    const deadline = launchedAt + TIMEOUT_MS;
    while (!browser) {
      if (Date.now() > deadline) throw new Error(`${program}: no DevTools endpoint`);
      browser = await puppeteer
        .connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null, protocolTimeout: TIMEOUT_MS })
        .catch(() => sleep(10));
    }
    const page = await pageOf(browser);
    return { page, launchedAt, child, browser, home, exited };
  } catch (error) {
    child.kill('SIGKILL');
    await exited;
    await home.remove();
    throw error;
  }
}

async function stop({ child, browser, home, exited }) {
  browser.disconnect();
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  await exited;
  await home.remove();
}

const isBare = (program) => program.startsWith('bare');

async function measureOnce(command, program, bus) {
  const started = await startOnce(command, program, bus);
  try {
    const t = await timings(started.page, USABLE[program]);
    await sleep(SETTLE_MS);
    const pids = await processTree(started.child.pid);
    const since = (pageTime) => t.origin + pageTime - started.launchedAt;
    return {
      navigationMs: t.origin - started.launchedAt,
      fcpMs: since(t.fcp),
      responseMs: since(t.response),
      interactiveMs: since(t.interactive),
      scriptsRunMs: since(t.scriptsRun),
      loadMs: since(t.load),
      // The bare window is usable once loaded; the bench may look later.
      usableMs: isBare(program) ? since(t.load) : t.usable.at - started.launchedAt,
      usableUpperBound: !isBare(program) && t.usable.atFirstCheck,
      processes: pids.length,
      rssMiB: (await residentKiB(pids)) / 1024,
    };
  } finally {
    await stop(started);
  }
}

// Signs in once through the form, so that the keyring of `bus` holds what a
// later start restores.
async function storeSession(bus) {
  const started = await startOnce([appBinary], 'signedOut', bus);
  try {
    const { page } = started;
    await page.waitForFunction(USABLE.signedOut, { timeout: TIMEOUT_MS });
    await page.evaluate(() => { document.getElementById('email').value = ''; });
    await page.type('#email', bus.server.email);
    await page.type('#password', bus.server.password);
    await page.click('#sign-in');
    await page.waitForFunction(USABLE.restored, { timeout: TIMEOUT_MS });
  } finally {
    await stop(started);
  }
}

async function startBus() {
  const home = await createUserHome();
  const keyring = await startSecretService(home);
  return { home, keyring };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await startDevServer();
const signedOutBus = { ...(await startBus()), server };
const restoredBus = { ...(await startBus()), server };
const PROGRAMS = [
  ['bare', [bareBinary], signedOutBus],
  ['bareSoftware', [bareBinary, '--software-scene-graph'], signedOutBus],
  ['signedOut', [appBinary], signedOutBus],
  ['restored', [appBinary], restoredBus],
];
const results = Object.fromEntries(PROGRAMS.map(([name]) => [name, []]));
try {
  await storeSession(restoredBus);
  for (let round = 0; round <= runs; round++) {
    const order = PROGRAMS.map((_, i) => PROGRAMS[(i + round) % PROGRAMS.length]);
    for (const [name, command, bus] of order) {
      const result = await measureOnce(command, name, bus);
      if (round > 0) results[name].push(result);
    }
  }
} finally {
  for (const bus of [signedOutBus, restoredBus]) {
    await bus.keyring.stop();
    await bus.home.remove();
  }
  await server.stop();
}

const COLUMNS = [
  ['navigationMs', 'nav start', 0],
  ['fcpMs', 'FCP', 0],
  ['responseMs', 'document', 0],
  ['interactiveMs', 'DOM interactive', 0],
  ['scriptsRunMs', 'DOM loaded', 0],
  ['loadMs', 'load', 0],
  ['usableMs', 'usable', 0],
  ['rssMiB', 'RSS MiB', 1],
  ['processes', 'procs', 0],
];
const summary = Object.fromEntries(
  Object.entries(results).map(([name, list]) => [name, Object.fromEntries(COLUMNS.map(([key]) => [key, median(list.map((r) => r[key]))]))]),
);
const cell = (value, digits) => value.toFixed(digits).padStart(16);
console.log(`\nmedians of ${runs} rounds after one warm-up round; milliseconds from launch`);
console.log(`${'program'.padEnd(13)}${COLUMNS.map(([, title]) => title.padStart(16)).join('')}`);
for (const name of Object.keys(summary)) {
  console.log(`${name.padEnd(13)}${COLUMNS.map(([key, , digits]) => cell(summary[name][key], digits)).join('')}`);
}
const bare = summary.bare;
const signedMs = (ms) => `${ms >= 0 ? '+' : '−'}${Math.abs(ms).toFixed(0)} ms`;
for (const name of ['signedOut', 'restored']) {
  const app = summary[name];
  const upperBounds = results[name].filter((r) => r.usableUpperBound).length;
  console.log(`\n${name}: load ${(app.loadMs / bare.loadMs).toFixed(2)}× bare (target ≤ 1.10×), ` +
    `FCP bare ${signedMs(app.fcpMs - bare.fcpMs)} (target ≤ +50), ` +
    `usable bare load ${signedMs(app.usableMs - bare.loadMs)} (aim ≤ +150), ` +
    `memory ${(app.rssMiB / bare.rssMiB).toFixed(2)}× (target ≤ 1.00×)` +
    (upperBounds ? `; usable already reached when first looked at in ${upperBounds} runs (upper bound)` : ''));
  const soft = summary.bareSoftware;
  console.log(`  beside the bare window drawing in software too: load ${(app.loadMs / soft.loadMs).toFixed(2)}×, ` +
    `FCP ${signedMs(app.fcpMs - soft.fcpMs)}, ` +
    `usable its load ${signedMs(app.usableMs - soft.loadMs)}, memory ${(app.rssMiB / soft.rssMiB).toFixed(2)}×`);
}
console.log(`\nChromium sandbox: ${sandboxOff ? 'off for both (running as root)' : 'on for both'}`);
console.log(`every run: ${JSON.stringify(results)}`);

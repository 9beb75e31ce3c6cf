// Starts the real desktop app on the current X display with a throw-away
// home, and connects to its page over the DevTools protocol.
import { spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const appBinary = process.env.CORVANE_BIN ?? join(repoRoot, 'build/corvane');
export const PAGE_URL = 'corvane://app/index.html';

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

async function until(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Everything the app could write or read of a user lives under `root`; the
// browser it would open is a script that writes down what it was given.
export async function createUserHome() {
  const root = await mkdtemp(join(tmpdir(), 'corvane-e2e-'));
  const dirs = {
    HOME: join(root, 'home'),
    TMPDIR: join(root, 'tmp'),
    XDG_RUNTIME_DIR: join(root, 'run'),
    XDG_STATE_HOME: join(root, 'state'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_DATA_HOME: join(root, 'data'),
  };
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true });
  await chmod(dirs.XDG_RUNTIME_DIR, 0o700);
  const bin = join(root, 'bin');
  await mkdir(bin);
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(root, 'opened-in-browser')}"\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  return {
    root,
    dirs,
    bin,
    remove: () => rm(root, { recursive: true, force: true }),
  };
}

// `args` and `cwd` are those of the launch, as a desktop or a shell gives
// them. Without `home` the app gets a home of its own, removed by stop(); a
// given one outlives the app, so that a later start finds what it left.
// Without `apiBaseUrl` and `sessionBus` nothing the app asks for leaves the
// process: no backend answers and there is no secret store. Without
// `display` the app opens on $DISPLAY. `chromiumFlags` are more of the web
// engine's switches, after the app's own.
export async function launchApp({
  args = [], cwd, home, apiBaseUrl = 'http://127.0.0.1:9', sessionBus, display, chromiumFlags = '',
} = {}) {
  const ownsHome = !home;
  home ??= await createUserHome();
  const { root, dirs, bin } = home;
  const port = await freePort();
  const env = {
    ...process.env,
    ...dirs,
    PATH: `${bin}:${process.env.PATH}`,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: `--disable-gpu ${chromiumFlags}`.trim(),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    CORVANE_API_BASE_URL: apiBaseUrl,
    DBUS_SESSION_BUS_ADDRESS: sessionBus ?? `unix:path=${join(root, 'no-session-bus')}`,
  };
  if (display) env.DISPLAY = display;
  delete env.BROWSER;
  delete env.DEFAULT_BROWSER;

  const child = spawn(appBinary, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolveExit) => child.on('exit', (code, signal) => resolveExit({ code, signal })));

  const browser = await until('the DevTools endpoint', async () => {
    if (child.exitCode !== null) throw new Error(`app exited early:\n${output}`);
    return puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  });
  const page = await until('the app page', async () => {
    const pages = await browser.pages();
    return pages.find((p) => p.url() === PAGE_URL);
  });
  await page.waitForFunction(() => document.readyState === 'complete' && window.corvaneBridge);

  return {
    root,
    env,
    child,
    page,
    exited,
    output: () => output,
    browserRecord: () => readFile(join(root, 'opened-in-browser'), 'utf8').catch(() => ''),
    log: () => readFile(join(dirs.XDG_STATE_HOME, 'corvane', 'corvane.log'), 'utf8').catch(() => ''),
    // Another start of the app by the same user, from `cwd`.
    launchAgain(args, cwd) {
      return new Promise((resolveRun, reject) => {
        const second = spawn(appBinary, args, { env, cwd, stdio: 'ignore' });
        second.on('error', reject);
        second.on('exit', (code) => resolveRun(code));
      });
    },
    // Ends the app as a crash or a power cut would: nothing of it runs on
    // to save or finish anything. The home stays for the next start.
    async kill() {
      browser.disconnect();
      child.kill('SIGKILL');
      return exited;
    },
    async stop() {
      browser.disconnect();
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
      if (ownsHome) await home.remove();
    },
  };
}

export { freePort, until };

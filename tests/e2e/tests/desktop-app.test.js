// The real app under Xvfb, driven through its page over the DevTools protocol.
import assert from 'node:assert/strict';
import { access, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { PAGE_URL, launchApp, until } from '../support/app.js';
import { requestClose } from '../support/x11-windows.js';

const artifacts = process.env.E2E_ARTIFACTS ?? resolve(dirname(fileURLToPath(import.meta.url)), '../artifacts');

// The app is started the way a file manager starts it for two files: one
// named relative to the folder it runs in, one as a file URL with characters
// that URLs escape.
let app;
let documents;
let namedAtLaunch;
before(async () => {
  documents = await mkdtemp(join(tmpdir(), 'corvane-e2e-docs-'));
  namedAtLaunch = [join(documents, 'report 2024.pdf'), join(documents, 'Prüfung #1 – 100%.pdf')];
  app = await launchApp({ args: ['report 2024.pdf', pathToFileURL(namedAtLaunch[1]).href], cwd: documents });
});
after(async () => {
  await app?.stop();
  await rm(documents, { recursive: true, force: true });
});

const invoke = (name, args) =>
  app.page.evaluate(
    (n, a) => window.corvaneBridge.invoke(n, a).then((ok) => ({ ok }), (err) => ({ err })),
    name,
    args,
  );

test('the page comes from the app origin with the bridge and nothing of Qt in sight', async () => {
  assert.equal(app.page.url(), PAGE_URL);
  await mkdir(artifacts, { recursive: true });
  await app.page.screenshot({ path: join(artifacts, 'main-window.png') });
  const globals = await app.page.evaluate(() => ({
    bridge: Object.keys(window.corvaneBridge).sort(),
    channelClient: typeof window.QWebChannel,
    policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content,
  }));
  assert.deepEqual(globals.bridge, ['invoke', 'listen', 'openDialog']);
  assert.equal(globals.channelClient, 'undefined');
  assert.match(globals.policy, /script-src 'self'/);
});

test('files named at launch wait in the queue until the page drains it', async () => {
  assert.deepEqual(await invoke('drain_opened_files', {}), { ok: namedAtLaunch });
});

test('commands answer with their results, error objects and the shell\'s own rejections', async () => {
  assert.deepEqual(await invoke('drain_opened_files', {}), { ok: [] });
  assert.deepEqual(await invoke('drain_opened_files'), { ok: [] });

  for (const [name, args] of [
    ['set_active_graph', { graph_id: 'g1' }],
    ['Login', {}],
  ]) {
    const answer = await invoke(name, args);
    assert.equal(typeof answer.err, 'string', `${name} should be rejected with text`);
    assert.ok(answer.err.length > 0);
  }

  const brokenZip = join(app.root, 'broken.zip');
  await writeFile(brokenZip, 'not a zip archive');
  const failed = await invoke('expand_upload_paths', { paths: [brokenZip] });
  assert.equal(typeof failed.err, 'object');
  assert.equal(typeof failed.err.type, 'string');
  assert.equal(typeof failed.err.message, 'string');
});

test('calls made in the same turn all settle, each with its own answer', async () => {
  const answers = await app.page.evaluate(() =>
    Promise.allSettled([
      window.corvaneBridge.invoke('drain_opened_files', {}),
      window.corvaneBridge.invoke('nope', {}),
      window.corvaneBridge.invoke('drain_opened_files', {}),
    ]),
  );
  assert.deepEqual(
    answers.map((a) => a.status),
    ['fulfilled', 'rejected', 'fulfilled'],
  );
});

test('the content policy blocks inline scripts and remote fetches', async () => {
  const outcome = await app.page.evaluate(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const inline = document.createElement('script');
    inline.textContent = 'window.inlineScriptRan = true;';
    document.head.append(inline);
    const fetched = await fetch('https://example.com/').then(
      () => 'loaded',
      () => 'blocked',
    );
    await new Promise((r) => setTimeout(r, 200));
    return { inlineRan: window.inlineScriptRan === true, fetched, violations };
  });
  assert.equal(outcome.inlineRan, false);
  assert.equal(outcome.fetched, 'blocked');
  assert.ok(outcome.violations.some((d) => d.startsWith('script-src')), outcome.violations.join());
  assert.ok(outcome.violations.includes('connect-src'), outcome.violations.join());
});

test('the window never leaves the app; only the page\'s own link opens in the user\'s browser', async () => {
  await app.page.evaluate(() => {
    window.stillHere = true;
    location.href = 'https://example.com/elsewhere';
  });
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(app.page.url(), PAGE_URL);
  assert.equal(await app.page.evaluate(() => window.stillHere), true);

  await app.page.evaluate(() => {
    for (const [id, href] of [
      ['local-link', 'file:///etc/hostname'],
      ['web-link', 'https://example.com/docs'],
    ]) {
      const link = Object.assign(document.createElement('a'), { id, href, target: '_blank', textContent: id });
      document.body.append(link);
    }
  });
  await app.page.click('#local-link');
  await app.page.click('#web-link');
  // The sign-in view's link to the web application is the one way out.
  const ownLink = await app.page.waitForSelector('.site-link', { visible: true });
  const webApp = await ownLink.evaluate((link) => link.href);
  await ownLink.click();
  const opened = await until('the browser to be asked', async () => app.browserRecord());
  assert.equal(opened, `${webApp}\n`);
  assert.equal((await app.page.browser().pages()).length, 1);
});

test('a second launch hands its files to the running app and exits 0', async () => {
  await app.page.evaluate(() => {
    window.readyEvents = [0, 0];
    window.corvaneBridge.listen('opened-files-ready', ({ payload }) => {
      if (payload === null) window.readyEvents[0] += 1;
    });
    window.corvaneBridge.listen('opened-files-ready', () => (window.readyEvents[1] += 1));
  });
  const later = join(documents, 'later one.pdf');

  const code = await app.launchAgain(['later one.pdf', 'file://server/share/remote.pdf'], documents);
  assert.equal(code, 0);

  await until('the file to be announced to every listener', () =>
    app.page.evaluate(() => window.readyEvents[0] === 1 && window.readyEvents[1] === 1),
  );
  await until('the core to log the file', async () => (await app.log()).includes(`opened_file_received path="${later}"`));
  // The page drains on the event as well, and may have taken the file first.
  const { ok: drained } = await invoke('drain_opened_files', {});
  assert.ok(drained.length === 0 || (drained.length === 1 && drained[0] === later), JSON.stringify(drained));
  assert.doesNotMatch(await app.log(), /remote\.pdf/);
});

test('a document that is not the app\'s page gets no answer from the bridge', async () => {
  // about:blank set from a script never asks the navigation check.
  await app.page.evaluate(() => {
    location.href = 'about:blank';
  });
  await until('about:blank', async () => app.page.url() === 'about:blank');
  const answer = await app.page.evaluate(() =>
    window.corvaneBridge.invoke('drain_opened_files', {}).then((ok) => ({ ok }), (err) => ({ err })),
  );
  assert.deepEqual(answer, { err: 'Only the app\'s own page may use the app.' });

  await app.page.evaluate((url) => {
    location.href = url;
  }, PAGE_URL);
  await until('the app page again', async () => app.page.url() === PAGE_URL);
  await app.page.waitForFunction(() => document.readyState === 'complete' && window.corvaneBridge);
  assert.ok(Array.isArray((await invoke('drain_opened_files', {})).ok), 'the app\'s page is answered again');
});

test('the page\'s scheme serves the page and its assets, and nothing else the program holds', async () => {
  // Opened as the window's document: the page's own fetches are refused any
  // address of this scheme, whatever it names.
  const outcome = (path) =>
    app.page.goto(`corvane://app${path}`).then((r) => (r?.ok() ? 'served' : `status ${r?.status()}`), () => 'refused');
  const served = {};
  for (const path of ['/assets/main.js', '/..%2fbridge%2fcorvane_bridge.js', '/assets/..%2f..%2fbridge/corvane_bridge.js',
    '/assets/%2e%2e%5cresources%5ccorvane.png', '/bridge/corvane_bridge.js', '/index.html']) {
    served[path] = await outcome(path);
  }
  await app.page.waitForFunction(() => document.readyState === 'complete' && window.corvaneBridge);
  assert.deepEqual(served, {
    '/assets/main.js': 'served',
    '/..%2fbridge%2fcorvane_bridge.js': 'refused',
    '/assets/..%2f..%2fbridge/corvane_bridge.js': 'refused',
    '/assets/%2e%2e%5cresources%5ccorvane.png': 'refused',
    '/bridge/corvane_bridge.js': 'refused',
    '/index.html': 'served',
  });
});

test('the file dialog closed without a choice resolves to null', async () => {
  const choice = app.page.evaluate(() =>
    window.corvaneBridge.openDialog({
      multiple: true,
      directory: false,
      filters: [{ name: 'Documents and archives', extensions: ['pdf', 'zip'] }],
    }),
  );
  await until('the dialog to show', () => requestClose(app.child.pid, (w) => w.title !== 'Corvane'));
  assert.equal(await choice, null);
});

test('closing the window ends the app with exit code 0 and takes its helpers along', async () => {
  const helpers = await childProcessesOf(app.child.pid);
  assert.ok(helpers.length > 0, 'the web engine runs in helper processes');
  assert.equal(await requestClose(app.child.pid, (w) => w.title === 'Corvane'), 'Corvane');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  await until('the helpers to end', async () => (await alive(helpers)).length === 0, 10000);
});

// Every process started under `pid`, found through their parents in /proc.
async function childProcessesOf(pid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => null);
    if (!stat) continue;
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    parents.set(Number(entry), parent);
  }
  const descendants = [];
  const queue = [pid];
  while (queue.length) {
    const current = queue.shift();
    for (const [child, parent] of parents) {
      if (parent === current) {
        descendants.push(child);
        queue.push(child);
      }
    }
  }
  return descendants;
}

async function alive(pids) {
  const living = [];
  for (const pid of pids) {
    if (await access(`/proc/${pid}`).then(() => true, () => false)) living.push(pid);
  }
  return living;
}

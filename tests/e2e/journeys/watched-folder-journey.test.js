// A person has the real app watch a folder for the Research graph while
// another graph is shown. What the folder held is sent there, and so is each
// file that becomes whole in it afterwards, once, however slowly it was
// written; a download's temporary file never is, its final file is. Quit
// and started again, the app sends only what was added while it was not
// running. Kept running in the tray with its window closed, it still sends
// what is saved into the folder. After a sign-out the folder sends nothing.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, open, rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { createUserHome, launchApp } from '../support/app.js';
import { startDevServer } from '../support/devserver.js';
import { waitFor } from '../support/page-wait.js';
import { startSecretService } from '../support/secret-service.js';
import { signIn } from '../support/upload-view.js';
import { requestClose, windowGeometries } from '../support/x11-windows.js';

const WATCHED_GRAPH = 'graph-research';
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const onTheWindow = (w) => w.title === 'Corvane';
const windowShown = async (pid) => (await windowGeometries(pid)).some(onTheWindow);
const byName = (a, b) => a.name.localeCompare(b.name);

let home;
let server;
let secrets;
let app;
let inbox;
// What the backend should hold, each file once, in the folder's graph.
const expected = [];

before(async () => {
  home = await createUserHome();
  [server, secrets] = await Promise.all([startDevServer(), startSecretService(home)]);
  inbox = join(home.root, 'documents', 'inbox');
  await mkdir(inbox, { recursive: true });
  await save('there-before.txt', 'in the folder before it was watched\n');
});

after(async () => {
  await app?.stop();
  await secrets?.stop();
  await server?.stop();
  await home?.remove();
});

async function save(name, text) {
  await writeFile(join(inbox, name), text);
  expected.push({ graph: WATCHED_GRAPH, name, sha256: sha256(text) });
}

async function arrived() {
  return (await server.uploads()).map(({ graph, name, sha256: digest }) => ({ graph, name, sha256: digest }));
}

async function until(what, holds, ms = 30000) {
  const deadline = Date.now() + ms;
  while (!(await holds())) {
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}; the backend has ${JSON.stringify(await arrived())}`);
    await sleep(200);
  }
}

// Everything expected has arrived, and after a quiet spell longer than the
// settle time nothing else has, nothing twice.
async function exactlyTheExpectedArrive(what) {
  await until(what, async () => (await arrived()).length >= expected.length);
  await sleep(4000);
  assert.deepEqual((await arrived()).sort(byName), [...expected].sort(byName), what);
}

function startApp() {
  return launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });
}

async function closeTheWindow() {
  assert.equal(await requestClose(app.child.pid, onTheWindow), 'Corvane');
}

async function openSettings(page) {
  await page.click('#menu-button');
  await waitFor(page, () => !document.getElementById('settings-menu').hidden);
  await page.click('#settings-button');
  await waitFor(page, () => !document.getElementById('settings-view').hidden);
}

test('a watched folder sends each whole file once into its graph, across a restart and from the tray', async () => {
  app = await startApp();
  let { page } = app;
  await signIn(page, server);
  const shown = await page.$eval('#graph-selector', (select) => select.value);
  assert.notEqual(shown, WATCHED_GRAPH, 'the folder sends elsewhere than the graph shown');

  // The settings view's Add folder… asks the desktop's folder dialog, which
  // no test can answer; this is the command it sends with the folder chosen.
  await page.evaluate(
    (path, graphId) => window.corvaneBridge.invoke('update_settings', { changes: { watchedFolders: [{ path, graphId }] } }),
    inbox, WATCHED_GRAPH,
  );
  await until('the file the folder held', async () => (await arrived()).length >= 1);

  // Three files: one written in two halves with a pause longer than the
  // settle time between, one copied in, and a browser's download renamed
  // once complete (and one given up under its temporary name).
  const slow = 'first half, then after a long pause the second half\n'.repeat(200);
  const handle = await open(join(inbox, 'slow.md'), 'w');
  await handle.write(slow.slice(0, slow.length / 2));
  await sleep(3500);
  await handle.write(slow.slice(slow.length / 2));
  await handle.close();
  expected.push({ graph: WATCHED_GRAPH, name: 'slow.md', sha256: sha256(slow) });
  await save('copied.txt', 'copied into the folder\n');
  await writeFile(join(inbox, 'paper.pdf.crdownload'), '%PDF-1.4 downloaded paper\n');
  await writeFile(join(inbox, 'abandoned.pdf.part'), '%PDF-1.4 half a pa');
  await sleep(500);
  await rename(join(inbox, 'paper.pdf.crdownload'), join(inbox, 'paper.pdf'));
  expected.push({ graph: WATCHED_GRAPH, name: 'paper.pdf', sha256: sha256('%PDF-1.4 downloaded paper\n') });
  await exactlyTheExpectedArrive('the folder\'s four files, each once');

  // Closing the window quits, as "Keep running…" is off.
  await closeTheWindow();
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  await save('while-not-running.txt', 'saved while the app was not running\n');

  app = await startApp();
  ({ page } = app);
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  await exactlyTheExpectedArrive('after the restart, only the file saved meanwhile');

  await openSettings(page);
  await page.click('#keep-running-in-tray');
  await until('the setting kept', () =>
    page.evaluate(async () => (await window.corvaneBridge.invoke('get_settings')).keepRunningInTray));
  await closeTheWindow();
  await until('the window hidden', async () => !(await windowShown(app.child.pid)));
  assert.equal(app.child.exitCode, null, 'the app quit');
  await save('from-the-tray.txt', 'saved while the app ran in the tray\n');
  await exactlyTheExpectedArrive('a file saved while the window was closed');

  // Started again from the desktop's menu, the running app shows its window.
  assert.equal(await app.launchAgain([]), 0);
  await until('the window shown again', () => windowShown(app.child.pid));
  await page.keyboard.press('Escape');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  await page.click('#menu-button');
  await waitFor(page, () => !document.getElementById('settings-menu').hidden);
  await page.click('#sign-out-button');
  await waitFor(page, () => !document.getElementById('login-view').hidden);
  await writeFile(join(inbox, 'after-sign-out.txt'), 'written once nobody is signed in\n');
  await sleep(5000);
  assert.deepEqual((await arrived()).sort(byName), [...expected].sort(byName), 'nothing more arrived');
});

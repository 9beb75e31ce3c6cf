// A person has the real app watch a folder for the Research graph while
// another graph is shown: what the folder held is sent there, and so is each
// file that becomes whole in it afterwards, once, however slowly it was
// written; a download's temporary file never is, its final file is. After a
// sign-out the folder sends nothing.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, open, rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { createUserHome, launchApp } from '../support/app.js';
import { startDevServer } from '../support/devserver.js';
import { waitFor } from '../support/page-wait.js';
import { startSecretService } from '../support/secret-service.js';

const WATCHED_GRAPH = 'graph-research';
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let home;
let server;
let secrets;
let app;
let inbox;

before(async () => {
  home = await createUserHome();
  [server, secrets] = await Promise.all([startDevServer(), startSecretService(home)]);
  inbox = join(home.root, 'documents', 'inbox');
  await mkdir(inbox, { recursive: true });
  await writeFile(join(inbox, 'there-before.txt'), 'in the folder before it was watched\n');
});

after(async () => {
  await app?.stop();
  await secrets?.stop();
  await server?.stop();
  await home?.remove();
});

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

test('a watched folder sends each whole file once into its graph, and nothing after a sign-out', async () => {
  app = await launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });
  const { page } = app;
  await waitFor(page, () => document.activeElement?.id === 'email');
  await page.type('#email', server.email);
  await page.type('#password', server.password);
  await page.click('#sign-in');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  const shown = await page.$eval('#graph-selector', (select) => select.value);
  assert.notEqual(shown, WATCHED_GRAPH, 'the folder sends elsewhere than the graph shown');

  // What the settings view will do: the core's own command.
  await page.evaluate(
    (path, graphId) => window.corvaneBridge.invoke('update_settings', { changes: { watchedFolders: [{ path, graphId }] } }),
    inbox, WATCHED_GRAPH,
  );
  const before = 'in the folder before it was watched\n';
  await until('the file the folder held', async () => (await arrived()).length >= 1);

  // Written in two halves with a pause longer than the settle time between.
  const slow = 'first half, then after a long pause the second half\n'.repeat(200);
  const handle = await open(join(inbox, 'slow.md'), 'w');
  await handle.write(slow.slice(0, slow.length / 2));
  await sleep(3500);
  await handle.write(slow.slice(slow.length / 2));
  await handle.close();

  // A browser's download: its temporary file, renamed once complete; and one
  // given up, left under its temporary name.
  await writeFile(join(inbox, 'paper.pdf.crdownload'), '%PDF-1.4 downloaded paper\n');
  await writeFile(join(inbox, 'abandoned.pdf.part'), '%PDF-1.4 half a pa');
  await sleep(500);
  await rename(join(inbox, 'paper.pdf.crdownload'), join(inbox, 'paper.pdf'));

  await until('the three files', async () => (await arrived()).length >= 3);
  await sleep(4000);
  const expected = [
    { graph: WATCHED_GRAPH, name: 'there-before.txt', sha256: sha256(before) },
    { graph: WATCHED_GRAPH, name: 'slow.md', sha256: sha256(slow) },
    { graph: WATCHED_GRAPH, name: 'paper.pdf', sha256: sha256('%PDF-1.4 downloaded paper\n') },
  ];
  const byName = (a, b) => a.name.localeCompare(b.name);
  assert.deepEqual((await arrived()).sort(byName), expected.sort(byName));

  await page.click('#menu-button');
  await waitFor(page, () => !document.getElementById('settings-menu').hidden);
  await page.click('#sign-out-button');
  await waitFor(page, () => !document.getElementById('login-view').hidden);
  await writeFile(join(inbox, 'after-sign-out.txt'), 'written once nobody is signed in\n');
  await sleep(5000);
  assert.deepEqual((await arrived()).sort(byName), expected.sort(byName), 'nothing more arrived');
});

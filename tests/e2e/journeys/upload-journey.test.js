// A person's way through the real app against the local development backend:
// sign in, choose a graph, drop a ZIP and a PDF on the window, see them
// uploaded; start the app again and be signed in; sign out.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { createUserHome, launchApp } from '../support/app.js';
import { startDevServer } from '../support/devserver.js';
import { dropFiles, dropUris } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import { startSecretService } from '../support/secret-service.js';
import { requestClose } from '../support/x11-windows.js';

const run = promisify(execFile);
const mainWindow = (w) => w.title === 'Corvane';

let home;
let server;
let secrets;
let app;
let dropped;
let expectedUploads;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A ZIP holding a file at its top and one in a folder (7zz stores them in
// that order), and a PDF beside it.
async function makeDocuments(folder) {
  const contents = {
    'figures.csv': 'quarter,revenue\nQ1,120\nQ2,135\n',
    'minutes.md': '# Minutes\n\nDecided: ship on Friday.\n',
    'Quarterly report.pdf': '%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n',
  };
  const packing = join(folder, 'packing');
  await mkdir(join(packing, 'notes'), { recursive: true });
  await writeFile(join(packing, 'notes', 'minutes.md'), contents['minutes.md']);
  await writeFile(join(packing, 'figures.csv'), contents['figures.csv']);
  const zip = join(folder, 'meeting.zip');
  await run('7zz', ['a', '-tzip', '-bd', zip, 'notes', 'figures.csv'], { cwd: packing });
  const pdf = join(folder, 'Quarterly report.pdf');
  await writeFile(pdf, contents['Quarterly report.pdf']);
  const expected = Object.entries(contents).map(([name, text]) => ({
    name,
    size: Buffer.byteLength(text),
    sha256: sha256(text),
  }));
  return { paths: [zip, pdf], expected };
}

before(async () => {
  home = await createUserHome();
  [server, secrets] = await Promise.all([startDevServer(), startSecretService(home)]);
  const documents = join(home.root, 'documents');
  ({ paths: dropped, expected: expectedUploads } = await makeDocuments(documents));
});

after(async () => {
  await app?.stop();
  await secrets?.stop();
  await server?.stop();
  await home?.remove();
});

const startApp = () => launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });

const shown = (page) =>
  page.evaluate(() => ({
    signIn: !document.getElementById('login-view').hidden,
    uploads: !document.getElementById('drop-view').hidden,
  }));

test('signing in, choosing a graph and dropping a ZIP and a PDF uploads every file intact', async () => {
  app = await startApp();
  const { page } = app;
  await waitFor(page, () => document.activeElement?.id === 'email');
  assert.deepEqual(await shown(page), { signIn: true, uploads: false });

  await page.type('#email', server.email);
  await page.type('#password', server.password);
  await page.click('#sign-in');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  assert.deepEqual(await shown(page), { signIn: false, uploads: true });
  assert.deepEqual(await secrets.storedAccounts(), ['refresh_token', 'user_email', 'user_password']);

  const selector = await page.$eval('#graph-selector', (select) => ({
    options: [...select.options].map((o) => [o.value, o.textContent]),
    chosen: select.value,
    disabled: select.disabled,
  }));
  assert.deepEqual(selector, {
    options: [
      ['graph-personal', 'Personal notes ★'],
      ['graph-research', 'Research'],
      ['graph-inbox', 'Inbox'],
    ],
    chosen: 'graph-personal',
    disabled: false,
  });
  await page.select('#graph-selector', 'graph-research');
  await waitFor(page, () => document.getElementById('status-text').textContent === 'Using Research');

  assert.equal(await dropFiles(app.child.pid, mainWindow, dropped), true);
  // The summary stays up for three seconds: long enough to be seen here.
  await waitFor(
    page,
    () => document.getElementById('drop-title').textContent === '3 files uploaded',
  );
  const outcome = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#upload-list .upload-row')].map((row) => [
      row.querySelector('.upload-name').textContent,
      row.dataset.status,
      row.querySelector('.upload-state').textContent,
    ]),
    count: document.getElementById('upload-count').textContent,
    dropZone: [
      document.getElementById('drop-zone').dataset.state,
      document.getElementById('drop-subtitle').textContent,
    ],
    status: document.getElementById('status-text').textContent,
  }));
  assert.deepEqual(outcome, {
    rows: [
      ['figures.csv', 'complete', 'Uploaded'],
      ['minutes.md', 'complete', 'Uploaded'],
      ['Quarterly report.pdf', 'complete', 'Uploaded'],
    ],
    count: '3',
    dropZone: ['success', 'Processing in Corvane'],
    status: '3 files uploaded',
  });

  const received = (await server.uploads()).map(({ graph, name, size, sha256: digest }) => ({ graph, name, size, sha256: digest }));
  const byName = (a, b) => a.name.localeCompare(b.name);
  assert.deepEqual(
    received.sort(byName),
    expectedUploads.map((file) => ({ graph: 'graph-research', ...file })).sort(byName),
  );

  // What a file manager names by a network address is no file the app can
  // read: the page takes the drop, sends nothing and says why.
  const zone = await page.$eval('#drop-zone', (element) => {
    const box = element.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  await dropUris(app.child.pid, mainWindow, ['smb://nas/share/report.pdf'], zone);
  await waitFor(page, () => document.getElementById('status-text').textContent === 'Only files can be dropped here');
  assert.deepEqual(
    await page.$eval('#drop-zone', (element) => [element.dataset.state, element.querySelector('#drop-title').textContent]),
    ['ready', 'Drop files here'],
  );
  assert.equal((await server.uploads()).length, expectedUploads.length);

  assert.equal(await requestClose(app.child.pid, mainWindow), 'Corvane');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

test('a later start is signed in at once, and Sign Out in the settings menu ends the session', async () => {
  await app?.stop();
  app = await startApp();
  const { page } = app;
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  assert.deepEqual(await shown(page), { signIn: false, uploads: true });
  assert.equal(await page.$eval('#graph-selector', (select) => select.options.length), 3);

  await page.click('#menu-button');
  await waitFor(page, () => !document.getElementById('settings-menu').hidden);
  await page.click('#sign-out-button');
  await waitFor(page, () => !document.getElementById('login-view').hidden);
  assert.deepEqual(await shown(page), { signIn: true, uploads: false });
  assert.equal(await page.$eval('#settings-menu', (menu) => menu.hidden), true);
  assert.deepEqual(await secrets.storedAccounts(), []);
});

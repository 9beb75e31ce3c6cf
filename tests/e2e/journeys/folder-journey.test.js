// A person drops a project folder on the real window: the files inside it are
// sent, in the folder's order; what is hidden, a link or a support file stays
// at home; files of types the app does not take are left out and counted in a
// note beside the status line.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, symlink, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';

import { createUserHome, launchApp } from '../support/app.js';
import { startDevServer } from '../support/devserver.js';
import { dropFiles } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import { startSecretService } from '../support/secret-service.js';
import { requestClose } from '../support/x11-windows.js';

const mainWindow = (w) => w.title === 'Corvane';
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

let home;
let server;
let secrets;
let app;
let project;

// Sent, in the order the folder gives them: a folder's own files first, then
// its subfolders, names in byte order.
const SENT = {
  'README.md': '# Project\n\nWhat it does and why.\n',
  'data/figures.csv': 'quarter,revenue\nQ1,120\nQ2,135\n',
  'data/raw/samples.txt': 'sample 1\nsample 2\n',
};
// Left out: hidden, support files, a link and two types the app does not take.
const KEPT_HOME = {
  '.git/HEAD': 'ref: refs/heads/main\n',
  '.env.txt': 'TOKEN=do-not-send\n',
  'Thumbs.db': 'cache',
  'build.sh': '#!/bin/sh\nmake\n',
  'data/tool.exe': 'MZ',
};

async function makeProject(folder) {
  for (const [name, text] of Object.entries({ ...SENT, ...KEPT_HOME })) {
    await mkdir(dirname(join(folder, name)), { recursive: true });
    await writeFile(join(folder, name), text);
  }
  await symlink(join(folder, 'README.md'), join(folder, 'data', 'readme-link.md'));
}

before(async () => {
  home = await createUserHome();
  [server, secrets] = await Promise.all([startDevServer(), startSecretService(home)]);
  project = join(home.root, 'documents', 'project');
  await makeProject(project);
});

after(async () => {
  await app?.stop();
  await secrets?.stop();
  await server?.stop();
  await home?.remove();
});

test('dropping a folder uploads the files inside it and notes the ones left out', async () => {
  app = await launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });
  const { page } = app;
  await waitFor(page, () => document.activeElement?.id === 'email');
  await page.type('#email', server.email);
  await page.type('#password', server.password);
  await page.click('#sign-in');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  const graph = await page.$eval('#graph-selector', (select) => select.value);

  assert.equal(await dropFiles(app.child.pid, mainWindow, [project]), true);
  await waitFor(page, () => document.getElementById('drop-title').textContent === '3 files uploaded');
  const outcome = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#upload-list .upload-row')].map((row) => [
      row.querySelector('.upload-name').textContent,
      row.querySelector('.upload-state').textContent,
    ]),
    status: document.getElementById('status-text').textContent,
    note: [document.getElementById('batch-note').textContent, document.getElementById('batch-note').hidden],
  }));
  assert.deepEqual(outcome, {
    rows: [
      ['README.md', 'Uploaded'],
      ['figures.csv', 'Uploaded'],
      ['samples.txt', 'Uploaded'],
    ],
    status: '3 files uploaded',
    note: ['2 unsupported files left out', false],
  });

  const received = (await server.uploads()).map(({ graph: to, name, size, sha256: digest }) => ({ to, name, size, sha256: digest }));
  const expected = Object.entries(SENT).map(([path, text]) => ({
    to: graph,
    name: path.split('/').pop(),
    size: Buffer.byteLength(text),
    sha256: sha256(text),
  }));
  assert.deepEqual(received, expected);

  assert.equal(await requestClose(app.child.pid, mainWindow), 'Corvane');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

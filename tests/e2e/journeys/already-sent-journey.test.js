// A person sends three files, quits, starts the app again days later and
// drops the same three with a new one: only the new one goes out, the three
// say where they already are, History tells all of it, and Send anyway
// sends the three when the person really wants them twice.
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { until } from '../support/app.js';
import { arrivals, expectedArrivals, writeRandomFiles } from '../support/batch-files.js';
import { dropFiles } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import { settingForTest } from '../support/upload-setting.js';
import { uploadRows } from '../support/upload-view.js';
import { requestClose } from '../support/x11-windows.js';

const mainWindow = (w) => w.title === 'Corvane';
const statusText = (page) => page.$eval('#status-text', (line) => line.textContent);

async function historyRows(page) {
  await page.click('#menu-button');
  await page.click('#history-button');
  await waitFor(page, () => document.querySelectorAll('#history-list .history-row').length > 0);
  return page.$$eval('#history-list .history-row', (rows) =>
    rows.map((row) => [row.querySelector('.history-name').textContent, row.querySelector('.history-outcome').textContent]),
  );
}

test('files sent before a restart are not sent again, History tells every outcome, and Send anyway sends them', async (t) => {
  const setting = await settingForTest(t, { names: ['minutes.pdf', 'notes.md', 'plan.txt'], size: 64 * 1024 });
  const { server, files } = setting;
  const first = await setting.startWithFilesDropped();
  await waitFor(first.page, () => document.getElementById('status-text').textContent === '3 files uploaded');
  assert.equal(await requestClose(first.child.pid, mainWindow), 'Corvane');
  assert.equal((await first.exited).code, 0);
  const record = join(setting.pendingList, '..', 'upload-history.jsonl');
  assert.equal((await stat(record)).mode & 0o777, 0o600);

  const [added] = await writeRandomFiles(join(files[0].path, '..'), ['budget.csv'], 32 * 1024);
  const { page, child } = await setting.startApp();
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  // The menu marks the default graph with a star; the rows name it plainly.
  const graph = await page.$eval('#graph-selector', (select) => select.selectedOptions[0].textContent.replace(/ ★$/, ''));
  assert.equal(await dropFiles(child.pid, mainWindow, [...files, added].map((file) => file.path)), true);
  await waitFor(page, () => /already in/.test(document.getElementById('status-text').textContent));

  assert.equal(await statusText(page), `1 uploaded, 3 already in ${graph}`);
  assert.deepEqual(await uploadRows(page), [
    ['minutes.pdf', `Already in ${graph}`],
    ['notes.md', `Already in ${graph}`],
    ['plan.txt', `Already in ${graph}`],
    ['budget.csv', 'Uploaded'],
  ]);
  assert.deepEqual(await arrivals(server), expectedArrivals([...files, added]), 'only the new file went out');

  const uploaded = (name) => [name, 'Uploaded'];
  const skipped = (name) => [name, `Already in ${graph}`];
  const history = await historyRows(page);
  assert.deepEqual(history, [
    uploaded('budget.csv'), skipped('plan.txt'), skipped('notes.md'), skipped('minutes.pdf'),
    uploaded('plan.txt'), uploaded('notes.md'), uploaded('minutes.pdf'),
  ]);

  // This desktop runs no file manager service: the folder opens instead.
  await page.click('#history-list .history-row .history-show');
  const app = setting.app;
  await until('the folder to be opened', async () => (await app.browserRecord()).includes(pathToFileURL(dirname(added.path)).href));

  await page.keyboard.press('Escape');
  await waitFor(page, () => !document.getElementById('drop-view').hidden && !document.getElementById('send-skipped').hidden);
  await page.click('#send-skipped');
  await waitFor(page, () => document.getElementById('status-text').textContent === '3 files uploaded');
  assert.deepEqual(await arrivals(server), expectedArrivals([...files, ...files, added]));
});

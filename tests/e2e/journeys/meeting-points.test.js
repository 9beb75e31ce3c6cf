// Where two features meet in one person's afternoon: Resume pressed while a
// new batch is on its way, and Cancel pressed after the last byte of a file
// went through but before the backend answered. Each file must arrive
// exactly once, and what the backend kept must not be called cancelled.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { until } from '../support/app.js';
import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { dropFiles } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import {
  FILE_BYTES, LINE_BYTES_PER_SECOND, QUIET_WATCH_MS, heldAnswerSetting, settingForTest, sleep, stoppedBeforeLastByte,
} from '../support/upload-setting.js';
import { signIn, uploadRows } from '../support/upload-view.js';


const onTheWindow = (w) => w.title === 'Corvane';

test('Resume pressed while a new batch is being sent brings back only the files from last time: every file once', async (t) => {
  const setting = await settingForTest(t, {
    bytesPerSecond: LINE_BYTES_PER_SECOND,
    names: ['old-1.pdf', 'old-2.pdf', 'new-1.pdf', 'new-2.pdf'],
    size: FILE_BYTES,
  });
  const { server, link, files } = setting;
  const [oldOnes, newOnes] = [files.slice(0, 2), files.slice(2)];

  // Last time: two files dropped, the app gone before the first one was through.
  const first = await setting.startApp();
  await signIn(first.page, server);
  assert.equal(await dropFiles(first.child.pid, onTheWindow, oldOnes.map((file) => file.path)), true);
  await until('both files on the kept list', async () => (await setting.keptPaths().catch(() => [])).length === 2);
  await first.kill();
  assert.equal(await stoppedBeforeLastByte(link, 0), true, 'the backend never had the first file whole');

  const { page, child } = await setting.startApp();
  await waitFor(page, () => !document.getElementById('resume-panel').hidden);
  assert.equal(await page.$eval('#resume-text', (text) => text.textContent), "2 files from last time weren't uploaded");

  assert.equal(await dropFiles(child.pid, onTheWindow, newOnes.map((file) => file.path)), true);
  // The new batch's first file on its way (the upload cut by the kill came
  // before it on the line), and its files on the kept list too.
  await until('the new batch partway through the line', async () => {
    const sending = link.uploads()[1];
    return sending && !sending.complete && sending.bodyBytes >= FILE_BYTES / 8;
  });
  await until('the running batch saved in the kept list', async () => (await setting.keptPaths()).length === 4);
  await page.click('#resume-uploads');

  // Both batches over: every file at the backend and nothing left to send.
  await until('every file at the backend', async () => (await server.uploads()).length >= files.length, 60000);
  await waitFor(page, () => document.getElementById('cancel-uploads').hidden);
  await sleep(QUIET_WATCH_MS);
  assert.deepEqual(await arrivals(server), expectedArrivals(files), 'each file arrived once, none twice');
  assert.equal(await page.$eval('#status-text', (status) => status.textContent), '2 files uploaded');
});

test('Cancel pressed after the last byte went, the answer still out, leaves that file uploaded and sends it once', async (t) => {
  const setting = await heldAnswerSetting(t);
  const { server, link, files } = setting;
  const { page } = await setting.startWithFilesDropped();

  // The backend has the first file whole and holds its answer.
  await until('the first file whole at the backend', async () => link.uploads()[0]?.complete);
  await page.click('#cancel-uploads');

  await waitFor(page, () => document.getElementById('status-text').textContent === '1 uploaded, 1 cancelled');
  assert.deepEqual(await uploadRows(page), [
    ['memo-1.txt', 'Uploaded'],
    ['memo-2.txt', 'Cancelled'],
  ]);
  assert.deepEqual(await arrivals(server), expectedArrivals(files.slice(0, 1)));
  assert.equal(await page.$eval('#resume-panel', (panel) => panel.hidden), true, 'nothing is offered again');
});

// The app dies in the middle of a batch (SIGKILL: nothing of it runs on to
// save anything), the person starts it again, is still signed in, and
// Resume sends what was left.
//
// The file on its way at the kill is the one that could arrive twice: the
// app keeps it on its list until the backend's answer for it is in, so if the
// backend had already received it whole (and kept it) when the app died, the
// app cannot know and sends it again at Resume. The first journey kills while
// the slow line has let through only part of that file's body (the line's
// own count is checked, so it cannot pass on a kill that came too late):
// every file then arrives exactly once. The second makes the other case on
// purpose, with the backend holding its answer after the whole body is in,
// and shows that file, and only it, arriving twice. The third sends small
// files faster than the page saves its list, so that the kill comes after
// files the list still holds were answered: those are not sent again.
import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import { test } from 'node:test';

import { until } from '../support/app.js';
import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { waitFor } from '../support/page-wait.js';
import {
  FILE_BYTES, HELD_ANSWER_SECONDS, LINE_BYTES_PER_SECOND, heldAnswerSetting, settingForTest, sleep,
} from '../support/upload-setting.js';
import { uploadRows } from '../support/upload-view.js';


async function resumeOnNextStart(setting, expectedPanelText) {
  const { page } = await setting.startApp();
  await waitFor(page, () => !document.getElementById('drop-view').hidden && !document.getElementById('resume-panel').hidden);
  const offer = await page.$eval('#resume-text', (text) => text.textContent);
  assert.match(offer, expectedPanelText);
  await page.click('#resume-uploads');
  return { page, offer };
}

test('after a SIGKILL mid-batch, Resume on the next start sends every file left, and every file arrives once', async (t) => {
  const setting = await settingForTest(t, {
    bytesPerSecond: LINE_BYTES_PER_SECOND,
    names: ['scan-1.pdf', 'scan-2.pdf', 'scan-3.pdf', 'scan-4.pdf'],
    size: FILE_BYTES,
  });
  const { server, link, files, pendingList } = setting;
  const app = await setting.startWithFilesDropped();

  // The first file answered and off the kept list, the second an eighth of the way.
  const unsent = files.slice(1).map((file) => file.path);
  await link.uploadPartway(1, FILE_BYTES / 8);
  await until('the kept list to drop the first file', async () => {
    const kept = await setting.keptPaths();
    return kept.length === unsent.length && kept.every((path, i) => path === unsent[i]);
  });
  const kept = await readFile(pendingList, 'utf8');
  assert.equal((await stat(pendingList)).mode & 0o777, 0o600);
  for (const secret of [server.password, server.email]) assert.ok(!kept.includes(secret), 'the list holds no sign-in');

  assert.deepEqual(await app.kill(), { code: null, signal: 'SIGKILL' });
  const cutOff = await link.uploadEnded(1);
  assert.deepEqual(
    { filename: cutOff.filename, complete: cutOff.complete },
    { filename: 'scan-2.pdf', complete: false },
    'the backend never had the second file whole',
  );
  assert.deepEqual(await arrivals(server), expectedArrivals(files.slice(0, 1)));

  link.setRate(Infinity);
  const { page } = await resumeOnNextStart(setting, /3 files from last time weren't uploaded/);
  await waitFor(page, () => document.getElementById('status-text').textContent === '3 files uploaded');
  assert.deepEqual(await uploadRows(page), [
    ['scan-2.pdf', 'Uploaded'],
    ['scan-3.pdf', 'Uploaded'],
    ['scan-4.pdf', 'Uploaded'],
  ]);
  assert.equal(await page.$eval('#resume-panel', (panel) => panel.hidden), true);
  assert.deepEqual(await arrivals(server), expectedArrivals(files));
  await assert.rejects(stat(pendingList), { code: 'ENOENT' }, 'a finished batch leaves no list behind');
});

test('a file the backend had whole when the app died, its answer unsent, is sent again at Resume: it alone twice', async (t) => {
  const setting = await heldAnswerSetting(t);
  const { server, link, files } = setting;
  const app = await setting.startWithFilesDropped();

  // The backend has the first file whole and holds its answer.
  await until('the first file whole at the backend', async () => link.uploads()[0]?.complete);
  assert.deepEqual(await app.kill(), { code: null, signal: 'SIGKILL' });
  // Done holding, it keeps the file though nobody reads its answer.
  await until('the backend to keep the first file', async () => (await server.uploads()).length === 1, (HELD_ANSWER_SECONDS + 10) * 1000);
  assert.deepEqual(await arrivals(server), expectedArrivals(files.slice(0, 1)));

  const { page } = await resumeOnNextStart(setting, /2 files from last time weren't uploaded/);
  await waitFor(page, () => document.getElementById('status-text').textContent === '2 files uploaded');
  assert.deepEqual(await arrivals(server), expectedArrivals([files[0], ...files]));
});

test('after a SIGKILL in a batch of small files sent faster than the list is saved, Resume sends at most the file on its way again', async (t) => {
  const names = Array.from({ length: 120 }, (_, i) => `note-${String(i + 1).padStart(3, '0')}.txt`);
  // Several files finish between two of the page's saves of its list.
  const setting = await settingForTest(t, { bytesPerSecond: 256 * 1024, names, size: 8 * 1024 });
  const { server, files } = setting;
  const app = await setting.startWithFilesDropped();

  await until('a sixth of the batch at the backend', async () => (await server.uploads()).length >= 20);
  assert.deepEqual(await app.kill(), { code: null, signal: 'SIGKILL' });
  // Long enough for the file on its way, if the backend had it whole, to be kept.
  await sleep(1000);
  const arrivedBeforeResume = (await server.uploads()).length;
  assert.ok(arrivedBeforeResume < files.length, 'the kill came before the batch ended');

  const { page, offer } = await resumeOnNextStart(setting, /^\d+ files? from last time/);
  const offered = Number.parseInt(offer, 10);
  const left = files.length - arrivedBeforeResume;
  assert.ok(offered === left || offered === left + 1, `${offered} offered for ${left} not arrived`);
  // When the kill fell after the upload record had the file on its way but
  // before the list was saved, Resume offers it and finds it already sent.
  await waitFor(page, () =>
    /^(\d+ files? uploaded|\d+ uploaded, 1 already in .+)$/.test(document.getElementById('status-text').textContent));

  const timesArrived = new Map(files.map((file) => [file.sha256, 0]));
  for (const { sha256 } of await arrivals(server)) timesArrived.set(sha256, timesArrived.get(sha256) + 1);
  const counts = [...timesArrived.values()];
  assert.ok(counts.every((count) => count >= 1), 'every file arrived');
  assert.ok(counts.filter((count) => count > 1).length <= 1 && Math.max(...counts) <= 2, `arrivals per file: ${counts}`);
});

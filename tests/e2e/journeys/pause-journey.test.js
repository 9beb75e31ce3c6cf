// A person on a slow home line holds a batch with Pause while a file is on
// its way, and lets it go on later with Resume.
//
// Held means, as the line between the app and the backend sees it: the
// request that was sending is closed before the last byte of its body went
// through, and no upload goes on the line while the batch is paused. Resumed,
// the stopped file goes first and whole from its start, then the rest; the
// backend ends with each file exactly once.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { waitFor } from '../support/page-wait.js';
import { FILE_BYTES, sleep, slowLineSetting, stoppedBeforeLastByte } from '../support/upload-setting.js';
import { uploadRows } from '../support/upload-view.js';

const journey = slowLineSetting(['part-1.pdf', 'part-2.pdf', 'part-3.pdf']);

// Nothing on the line for this long while paused.
const PAUSED_WATCH_MS = 10_000;

const keptAsPaused = async (pendingList) => {
  try {
    return JSON.parse(await readFile(pendingList, 'utf8')).paused === true;
  } catch {
    return false;
  }
};

test('Pause stops the file being sent and sends nothing; Resume sends it again first, and each file arrives once', async () => {
  const { server, link, files, pendingList } = journey.current;
  const app = await journey.current.startWithFilesDropped();
  const { page } = app;
  const sending = await link.uploadPartway(1, FILE_BYTES / 8);
  assert.equal(sending.filename, 'part-2.pdf');
  await waitFor(page, () => !document.getElementById('pause-uploads').hidden);
  await page.click('#pause-uploads');

  await waitFor(page, () => document.getElementById('status-text').textContent === 'Paused');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'resume-batch');
  assert.equal(await stoppedBeforeLastByte(link, 1), true, 'the app closed the request before the last byte of its body');
  assert.deepEqual(await uploadRows(page), [['part-1.pdf', 'Uploaded'], ['part-2.pdf', 'Queued'], ['part-3.pdf', 'Queued']]);

  const requestsOnLine = () => link.uploads().map(({ connection, filename, complete }) => ({ connection, filename, complete }));
  const lineSeen = requestsOnLine();
  await sleep(PAUSED_WATCH_MS);
  assert.deepEqual(requestsOnLine(), lineSeen, 'no upload went on the line while paused');
  assert.deepEqual(await arrivals(server), expectedArrivals(files.slice(0, 1)));
  assert.equal(await keptAsPaused(pendingList), true, 'the kept list says the batch is paused');

  await page.click('#resume-batch');
  await waitFor(page, () => document.getElementById('drop-title').textContent === '3 files uploaded');
  assert.deepEqual(link.uploads().slice(2).map((request) => [request.filename, request.complete]),
    [['part-2.pdf', true], ['part-3.pdf', true]], 'the stopped file first, sent whole, then the rest');
  assert.deepEqual(await arrivals(server), expectedArrivals(files));
});

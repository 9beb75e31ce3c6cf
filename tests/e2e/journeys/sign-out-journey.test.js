// A person signs out in the middle of a batch, over a line slow enough that
// a 16 MiB file takes seconds. The batch's bytes read "of" the whole from
// its first file on; the sign-out stops the file being sent as Cancel does,
// the files still queued are never asked for, and signing in again neither
// sends them nor shows the signed-out batch.
import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';
import { test } from 'node:test';

import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { waitFor } from '../support/page-wait.js';
import {
  FILE_BYTES, QUIET_WATCH_MS, sleep, slowLineSetting, stoppedBeforeLastByte,
} from '../support/upload-setting.js';
import { uploadRows } from '../support/upload-view.js';

const journey = slowLineSetting(['volume-1.pdf', 'volume-2.pdf', 'volume-3.pdf']);

test('Sign Out during a batch stops it; nothing of it is sent, kept or shown afterwards', async () => {
  const setting = journey.current;
  const { server, link, files } = setting;
  const app = await setting.startWithFilesDropped();
  const { page } = app;
  await link.uploadPartway(0, FILE_BYTES / 8);
  // Three files of 16 MiB: 50.3 MB, known before the second has started.
  await waitFor(page, () => / of 50\.3 MB$/.test(document.getElementById('batch-progress').textContent));

  await page.click('#menu-button');
  await waitFor(page, () => !document.getElementById('settings-menu').hidden);
  await page.click('#sign-out-button');
  await waitFor(page, () => !document.getElementById('login-view').hidden);

  assert.equal(await stoppedBeforeLastByte(link, 0), true, 'the app closed the request before the last byte of its body');
  await assert.rejects(access(setting.pendingList), 'no list is kept for the signed-out account');

  await page.type('#password', server.password);
  await page.click('#sign-in');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  await sleep(QUIET_WATCH_MS);
  assert.deepEqual(link.uploads().slice(1), [], 'no queued file was asked for');
  assert.deepEqual(await arrivals(server), expectedArrivals([]));
  assert.deepEqual(await uploadRows(page), []);
  await assert.rejects(access(setting.pendingList), 'nor for the account signed in again');
});

// A person drops the wrong batch and stops it with Cancel while a file is on
// its way, over a line slow enough that a 16 MiB file takes seconds.
//
// What "stopped" means here, as the line between the app and the backend
// sees it: the app closes the request that was sending before the last byte
// of its body went through, so the backend never has that file whole and
// keeps nothing of it (what the app had handed to the system before the
// click still comes through, a few megabytes at most); the files still
// queued are never asked for; and no upload goes to the backend afterwards.
// The file that had finished before the click stays uploaded. How soon the
// request is stopped after the click is the core's tests' business, not
// timed here.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { waitFor } from '../support/page-wait.js';
import {
  FILE_BYTES, QUIET_WATCH_MS, sleep, slowLineSetting, stoppedBeforeLastByte,
} from '../support/upload-setting.js';
import { uploadRows } from '../support/upload-view.js';

const journey = slowLineSetting(['chapter-1.pdf', 'chapter-2.pdf', 'chapter-3.pdf', 'chapter-4.pdf']);

test('Cancel stops the file being sent and drops the queued ones; nothing more reaches the backend', async () => {
  const setting = journey.current;
  const { server, link, files } = setting;
  const app = await setting.startWithFilesDropped();
  const { page } = app;
  // The first file through, the second an eighth of the way.
  const sending = await link.uploadPartway(1, FILE_BYTES / 8);
  assert.equal(sending.filename, 'chapter-2.pdf');
  await waitFor(page, () => !document.getElementById('cancel-uploads').hidden);
  await page.click('#cancel-uploads');

  await waitFor(page, () => document.getElementById('status-text').textContent === '1 uploaded, 3 cancelled');
  assert.deepEqual(await uploadRows(page), [
    ['chapter-1.pdf', 'Uploaded'],
    ['chapter-2.pdf', 'Cancelled'],
    ['chapter-3.pdf', 'Cancelled'],
    ['chapter-4.pdf', 'Cancelled'],
  ]);

  // Left alone, the request would end whole within seconds.
  assert.equal(await stoppedBeforeLastByte(link, 1), true, 'the app closed the request before the last byte of its body');
  assert.deepEqual(link.uploads().slice(2), [], 'no queued file was asked for');

  // The cut request's last handed-over bytes may still be draining through
  // the line; what must not change is which requests there are and that
  // the cut one never ends whole.
  const requestsOnLine = () =>
    link.uploads().map(({ connection, filename, complete }) => ({ connection, filename, complete }));
  const lineSeen = requestsOnLine();
  const backendHeld = await arrivals(server);
  assert.deepEqual(backendHeld, expectedArrivals(files.slice(0, 1)));
  await sleep(QUIET_WATCH_MS);
  assert.deepEqual(requestsOnLine(), lineSeen, 'no upload went on the line after the cancel');
  assert.deepEqual(await arrivals(server), backendHeld);
});

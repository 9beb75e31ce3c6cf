import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, SIGNED_IN, harnessForThisFile, isShown } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const D = '/files/D.md';

const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };
const CANCELLED = { type: 'Cancelled', message: 'Upload cancelled.', filename: 'A.pdf' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

const uploadedPaths = async (driver) => (await driver.calls('upload_file')).map((call) => call.args.filePath);
const cancelledPaths = async (driver) => (await driver.calls('cancel_upload')).map((call) => call.args.filePath);
const notifications = async (driver) => (await driver.calls('notify_batch_finished')).map((call) => call.args.message);

// The path of each row in the document whose cancel control is shown.
function rowsWithCancel(driver) {
  return driver.page.evaluate(() => [...document.querySelectorAll('#upload-list .upload-row')]
    .filter((row) => !row.querySelector('.upload-cancel').hidden)
    .map((row) => row.querySelector('.upload-name').textContent));
}

const clickRowCancel = (driver, name) => driver.page.evaluate((rowName) => {
  const row = [...document.querySelectorAll('#upload-list .upload-row')]
    .find((candidate) => candidate.querySelector('.upload-name').textContent === rowName);
  row.querySelector('.upload-cancel').click();
}, name).then(() => driver.settle());

// What tells a drop zone's state apart, other than its words: read with
// neither the pointer over it nor the focus in it, which show their own.
async function dropZoneLook(driver) {
  await driver.page.mouse.move(0, 0);
  return driver.page.$eval('#drop-zone', (zone) => {
    document.activeElement?.blur();
    const style = getComputedStyle(zone);
    return { border: style.borderColor, background: style.backgroundColor, icon: getComputedStyle(zone.querySelector('#drop-icon')).color };
  });
}

describe('cancelling the whole batch', () => {
  test('stops the file being sent, takes out the queued ones and counts them apart', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
    const readyLook = await dropZoneLook(driver);
    await driver.dropPaths([A, B, C, D]);
    assert.equal(await isShown(driver, '#cancel-uploads'), true, 'shown while the batch runs');
    await driver.click('#cancel-uploads');

    assert.deepEqual(await cancelledPaths(driver), [B]);
    assert.deepEqual(await uploadedPaths(driver), [A, B], 'nothing more is sent');
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows.map((row) => [row.name, row.status, row.text]), [
      ['A.pdf', 'complete', 'Uploaded'],
      ['B.docx', 'cancelled', 'Cancelled'],
      ['C.txt', 'cancelled', 'Cancelled'],
      ['D.md', 'cancelled', 'Cancelled'],
    ]);
    assert.equal(shown.status, '1 uploaded, 3 cancelled');
    assert.equal(shown.statusKind, 'ready');
    assert.deepEqual(shown.dropZone, { state: 'cancelled', title: '3 cancelled', subtitle: '1 uploaded' });
    assert.deepEqual(await dropZoneLook(driver), readyLook, 'a batch the user stopped has nothing to warn of');
    assert.equal(await isShown(driver, '#cancel-uploads'), false);
    assert.deepEqual(await notifications(driver), ['1 uploaded, 3 cancelled']);
  });

  test('ends a wait for another attempt at once', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }] } });
    await driver.dropPaths([A, B]);
    assert.match((await driver.snapshot()).status, /^Waiting 15s/);
    await driver.click('#cancel-uploads');
    assert.deepEqual(await cancelledPaths(driver), [], 'no upload was running');
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B]);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows.map((row) => row.text), ['Cancelled', 'Uploaded']);
    assert.equal(shown.status, '1 uploaded, 1 cancelled');
  });

  test('a file the backend had already taken stays uploaded', async () => {
    const driver = await openSignedIn({ answers: { cancel_upload: [{ ok: null }] }, uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A, B]);
    await driver.click('#cancel-uploads');
    await driver.release('upload_file', { ok: {} });
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows.map((row) => row.text), ['Uploaded', 'Cancelled']);
    assert.equal(shown.status, '1 uploaded, 1 cancelled');
    assert.deepEqual(await uploadedPaths(driver), [A]);
  });

  test('files dropped during the batch still go in the next one', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A, B]);
    await driver.dropPaths([C]);
    await driver.click('#cancel-uploads');
    assert.deepEqual(await uploadedPaths(driver), [A, C]);
    assert.equal((await driver.snapshot()).status, '1 file uploaded');
  });
});

describe('cancelling while the files are prepared', () => {
  const ZIP = '/files/bundle.zip';
  const savedLists = async (driver) => (await driver.calls('save_pending_uploads')).map((call) => call.args.paths);

  test('ends the batch at once; the expansion that answers later is dropped, sent nowhere and kept nowhere', async () => {
    const driver = await openSignedIn({ answers: { expand_upload_paths: [{ hold: true }] } });
    await driver.dropPaths([ZIP]);
    assert.equal(await isShown(driver, '#cancel-uploads'), true, 'shown while the files are prepared');
    await driver.click('#cancel-uploads');
    let shown = await driver.snapshot();
    assert.deepEqual(shown.dropZone, { state: 'cancelled', title: 'Cancelled', subtitle: '0 uploaded' });
    assert.deepEqual([shown.status, shown.statusKind], ['0 uploaded, cancelled while preparing', 'ready']);
    assert.equal(await isShown(driver, '#cancel-uploads'), false);

    await driver.emit('unsupported-files-left-out', { count: 2 });
    await driver.release('expand_upload_paths', { ok: [A, B] });
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), []);
    assert.deepEqual(await driver.calls('file_sizes'), []);
    shown = await driver.snapshot();
    assert.deepEqual([shown.rows, shown.status], [[], '0 uploaded, cancelled while preparing']);
    assert.equal(await isShown(driver, '#batch-note'), false);
    assert.deepEqual(await savedLists(driver), [[ZIP], []]);
    assert.deepEqual(await notifications(driver), []);
  });

  test('files dropped meanwhile go at once, without waiting for the dropped expansion', async () => {
    const driver = await openSignedIn({ answers: { expand_upload_paths: [{ hold: true }, { ok: [C] }] } });
    await driver.dropPaths([ZIP]);
    await driver.dropPaths([C]);
    await driver.click('#cancel-uploads');
    assert.deepEqual(await uploadedPaths(driver), [C]);
    assert.equal((await driver.snapshot()).status, '1 file uploaded');
    await driver.release('expand_upload_paths', { ok: [A, B] });
    assert.deepEqual(await uploadedPaths(driver), [C]);
  });
});

describe('cancelling one file', () => {
  test('the cancel control is on queued, waiting and uploading rows only', async () => {
    const driver = await openSignedIn({
      uploads: { [A]: [{ err: NOT_SUPPORTED }], [B]: [{ err: NETWORK }], [C]: [{ hold: true }] },
    });
    await driver.dropPaths(['/files/done.txt', A, B, C, D]);
    assert.deepEqual((await driver.snapshot()).rows.map((row) => row.status),
      ['complete', 'failed', 'delayed', 'uploading', 'queued']);
    assert.deepEqual(await rowsWithCancel(driver), ['B.docx', 'C.txt', 'D.md']);
  });

  const cases = [
    {
      name: 'a queued file is never sent; the others go on',
      uploads: { [A]: [{ hold: true }] },
      cancel: 'B.docx',
      afterCancel: (driver) => driver.release('upload_file', { ok: {} }),
      sent: [A, C],
      stopped: [],
      rows: ['Uploaded', 'Cancelled', 'Uploaded'],
      status: '2 uploaded, 1 cancelled',
    },
    {
      name: 'the file being sent is stopped by the core and the next one goes',
      uploads: { [A]: [{ hold: true }] },
      cancel: 'A.pdf',
      afterCancel: async () => {},
      sent: [A, B, C],
      stopped: [A],
      rows: ['Cancelled', 'Uploaded', 'Uploaded'],
      status: '2 uploaded, 1 cancelled',
    },
    {
      name: 'a file waiting for another attempt is not tried again, and the batch does not wait for it',
      uploads: { [C]: [{ err: NETWORK }] },
      cancel: 'C.txt',
      afterCancel: async () => {},
      sent: [A, B, C],
      stopped: [],
      rows: ['Uploaded', 'Uploaded', 'Cancelled'],
      status: '2 uploaded, 1 cancelled',
    },
  ];
  for (const { name, uploads, cancel, afterCancel, sent, stopped, rows, status } of cases) {
    test(name, async () => {
      const driver = await openSignedIn({ uploads });
      const start = await driver.page.evaluate(() => Date.now());
      await driver.dropPaths([A, B, C]);
      await clickRowCancel(driver, cancel);
      await afterCancel(driver);
      assert.deepEqual(await uploadedPaths(driver), sent);
      assert.deepEqual(await cancelledPaths(driver), stopped);
      const shown = await driver.snapshot();
      assert.deepEqual(shown.rows.map((row) => row.text), rows);
      assert.equal(shown.status, status);
      assert.equal(await driver.page.evaluate(() => Date.now()), start, 'no wait was left to run out');
    });
  }

  test('a Cancelled rejection is never tried again, even unasked', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: CANCELLED }] } });
    await driver.dropPaths([A, B]);
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B]);
    assert.deepEqual(await driver.rowHistory('A.pdf'), ['queued: Queued', 'uploading: Uploading', 'cancelled: Cancelled']);
    assert.equal((await driver.snapshot()).status, '1 uploaded, 1 cancelled');
  });

  test('any failure of a file the user stopped counts as cancelled, not retried', async () => {
    const driver = await openSignedIn({ answers: { cancel_upload: [{ ok: null }] }, uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    await clickRowCancel(driver, 'A.pdf');
    await driver.release('upload_file', { err: NETWORK });
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A]);
    assert.deepEqual((await driver.snapshot()).rows.map((row) => row.text), ['Cancelled']);
  });
});

describe('summaries and notifications', () => {
  const cases = [
    {
      name: 'all uploaded, one file',
      paths: [A],
      uploads: {},
      status: '1 file uploaded',
      notification: '1 file uploaded to Personal',
    },
    {
      name: 'all uploaded, many files',
      paths: [A, B, C],
      uploads: {},
      status: '3 files uploaded',
      notification: '3 files uploaded to Personal',
    },
    {
      name: 'some failed',
      paths: [A, B, C],
      uploads: { [B]: [{ err: NOT_SUPPORTED }] },
      status: '2 uploaded, 1 failed',
      notification: '2 uploaded, 1 failed',
    },
    {
      name: 'some failed and some cancelled',
      paths: [A, B, C],
      uploads: { [B]: [{ err: NOT_SUPPORTED }], [C]: [{ err: CANCELLED }] },
      status: '1 uploaded, 1 failed, 1 cancelled',
      dropZone: { state: 'error', title: '1 failed', subtitle: '1 uploaded, 1 cancelled' },
      notification: '1 uploaded, 1 failed, 1 cancelled',
    },
  ];
  for (const { name, paths, uploads, status, dropZone, notification } of cases) {
    test(`${name}: "${status}", notified as "${notification}"`, async () => {
      const driver = await openSignedIn({ uploads });
      await driver.dropPaths(paths);
      const shown = await driver.snapshot();
      assert.equal(shown.status, status);
      if (dropZone) assert.deepEqual(shown.dropZone, dropZone);
      assert.deepEqual(await notifications(driver), [notification]);
    });
  }

  test('the notification names the graph the user chose', async () => {
    const driver = await openSignedIn();
    await driver.page.select('#graph-selector', 'g-archive');
    await driver.settle();
    await driver.dropPaths([A, B]);
    assert.deepEqual(await notifications(driver), ['2 files uploaded to Archive']);
  });

  test('a batch that could not be prepared ends with no notification', async () => {
    const driver = await openSignedIn({ answers: { expand_upload_paths: [{ ok: [] }] } });
    await driver.dropPaths(['/files/empty.zip']);
    assert.deepEqual(await notifications(driver), []);
  });
});

describe('retrying failed files', () => {
  test('starts a batch with exactly the files that failed', async () => {
    const driver = await openSignedIn({
      answers: { expand_upload_paths: [{ ok: [A, B, C, D] }, { ok: [B, D] }] },
      uploads: { [B]: [{ err: NOT_SUPPORTED }, { ok: {} }], [D]: [{ err: NOT_SUPPORTED }, { ok: {} }] },
    });
    await driver.dropPaths(['/files/bundle.zip']);
    await driver.runTimers();
    assert.equal((await driver.snapshot()).status, '2 uploaded, 2 failed');
    assert.equal(await isShown(driver, '#retry-failed'), true);
    const sentBefore = (await uploadedPaths(driver)).length;

    await driver.click('#retry-failed');
    const expansions = (await driver.calls('expand_upload_paths')).map((call) => call.args.paths);
    assert.deepEqual(expansions, [['/files/bundle.zip'], [B, D]]);
    await driver.runTimers();
    assert.deepEqual((await uploadedPaths(driver)).slice(sentBefore), [B, D]);
    assert.equal((await driver.snapshot()).status, '2 files uploaded');
    assert.equal(await isShown(driver, '#retry-failed'), false, 'gone after a batch without failures');
  });

  test('is shown only after a batch with failures, and not while a batch runs', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NOT_SUPPORTED }], [C]: [{ hold: true }] } });
    await driver.dropPaths([B]);
    assert.equal(await isShown(driver, '#retry-failed'), false, 'after a batch without failures');
    await driver.dropPaths([A]);
    assert.equal(await isShown(driver, '#retry-failed'), true);
    await driver.advance(10000);
    assert.equal(await isShown(driver, '#retry-failed'), true, 'stays when the drop zone returns to rest');
    await driver.dropPaths([C]);
    assert.equal(await isShown(driver, '#retry-failed'), false, 'while the next batch runs');
  });
});

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, READY_DROP_ZONE, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';

const TOO_LARGE = { type: 'Upload', message: "Server rejected the file because it's too large.", filename: 'A.pdf', recoverable: false };
const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.', path: A };

async function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

async function uploadTimes(driver) {
  return (await driver.calls('upload_file')).map((call) => ({ path: call.args.filePath, at: call.at }));
}

describe('retries', () => {
  test('a file that always fails with Network is tried five times, 15, 30, 60 and 120 s apart', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }] } });
    const start = await driver.page.evaluate(() => Date.now());
    await driver.dropPaths([A]);
    await driver.runTimers();

    const times = (await uploadTimes(driver)).map((attempt) => attempt.at - start);
    assert.deepEqual(times, [0, 15000, 45000, 105000, 225000]);
    assert.deepEqual(await driver.rowHistory('A.pdf'), [
      'queued: Queued',
      'uploading: Uploading', 'delayed: Delayed',
      'uploading: Uploading', 'delayed: Queued',
      'uploading: Uploading', 'delayed: Queued',
      'uploading: Uploading', 'delayed: Queued',
      'uploading: Uploading', `failed: ${NETWORK.message}`,
    ]);
    const statuses = await driver.statusHistory();
    for (const seconds of [15, 30, 60, 120]) {
      assert.ok(statuses.includes(`Delayed A.pdf; retrying in ${seconds}s`), `delay of ${seconds}s announced`);
      assert.ok(statuses.includes(`Waiting ${seconds}s before retrying delayed uploads`), `wait of ${seconds}s shown`);
    }
    assert.equal((await driver.snapshot()).status, '0 uploaded, 1 failed');
  });

  const giveUpCases = [
    { name: 'a File error is given up at once', error: NOT_SUPPORTED, attempts: 1, rowText: NOT_SUPPORTED.message, status: NOT_SUPPORTED.message },
    { name: 'a File error without a message reads "Failed"', error: { type: 'File', message: '', path: A }, attempts: 1, rowText: 'Failed', status: 'Failed: A.pdf' },
    { name: 'an Upload error not marked recoverable is still retried', error: TOO_LARGE, attempts: 5, rowText: TOO_LARGE.message, status: TOO_LARGE.message },
    { name: 'a recoverable Auth error is retried', error: { type: 'Auth', message: 'Please sign in again.', recoverable: true }, attempts: 5, rowText: 'Please sign in again.', status: 'Please sign in again.' },
    { name: "a shell rejection asking to try again is retried", error: 'Bridge busy, try again', attempts: 5, rowText: 'Bridge busy, try again', status: 'Bridge busy, try again' },
  ];
  for (const { name, error, attempts, rowText, status } of giveUpCases) {
    test(name, async () => {
      const driver = await openSignedIn({ uploads: { [A]: [{ err: error }] } });
      await driver.dropPaths([A]);
      await driver.runTimers();
      assert.equal((await driver.calls('upload_file')).length, attempts);
      const shown = await driver.snapshot();
      assert.deepEqual(shown.rows, [{ name: 'A.pdf', status: 'failed', text: rowText }]);
      assert.ok((await driver.statusHistory()).includes(status));
    });
  }

  test('A, B, C with A failing once: A is tried again 15 s after its failure, after B and C', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }, { ok: {} }] } });
    const start = await driver.page.evaluate(() => Date.now());
    await driver.dropPaths([A, B, C]);
    await driver.runTimers();
    const attempts = (await uploadTimes(driver)).map(({ path, at }) => [path, at - start]);
    assert.deepEqual(attempts, [[A, 0], [B, 0], [C, 0], [A, 15000]]);
    assert.deepEqual((await driver.snapshot()).rows.map((row) => row.text), ['Uploaded', 'Uploaded', 'Uploaded']);
    assert.equal((await driver.snapshot()).status, '3 files uploaded');
  });

  test('a retry that fell due while another file was sent goes next without waiting', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }, { ok: {} }], [B]: [{ hold: true }] } });
    const start = await driver.page.evaluate(() => Date.now());
    await driver.dropPaths([A, B, C]);
    await driver.advance(20000);
    await driver.release('upload_file', { ok: {} });
    await driver.runTimers();
    const attempts = (await uploadTimes(driver)).map(({ path, at }) => [path, at - start]);
    assert.deepEqual(attempts, [[A, 0], [B, 0], [C, 20000], [A, 20000]]);
    assert.ok(!(await driver.statusHistory()).some((text) => text.startsWith('Waiting')));
  });

  const listedTwice = [
    {
      name: 'beside another file',
      expansion: [A, A, B],
      uploads: [A, B],
      progress: ['Uploading 1 of 2: A.pdf', 'Uploading 2 of 2: B.docx'],
      summary: { title: '2 files uploaded', status: '2 files uploaded' },
    },
    {
      name: 'alone',
      expansion: [A, A],
      uploads: [A],
      progress: ['Uploading 1 of 1: A.pdf'],
      summary: { title: 'Uploaded', status: '1 file uploaded' },
    },
  ];
  for (const { name, expansion, uploads, progress, summary } of listedTwice) {
    test(`a path the expansion lists twice, ${name}, is one row, one upload and one file in every count`, async () => {
      const driver = await openSignedIn({ answers: { expand_upload_paths: [{ ok: expansion }] } });
      await driver.dropPaths(['/files/bundle.zip']);
      assert.deepEqual((await driver.calls('upload_file')).map((call) => call.args.filePath), uploads);
      const shown = await driver.snapshot();
      assert.equal(shown.count, String(uploads.length));
      assert.equal(shown.rows.length, uploads.length);
      const statuses = await driver.statusHistory();
      for (const text of progress) assert.ok(statuses.includes(text), text);
      assert.deepEqual({ title: shown.dropZone.title, status: shown.status }, summary);
    });
  }
});

describe('summaries', () => {
  const D = '/files/D.md';
  const E = '/files/E.csv';
  const cases = [
    {
      name: 'one file uploaded',
      paths: [A],
      uploads: {},
      dropZone: { state: 'success', title: 'Uploaded', subtitle: 'Processing in Corvane' },
      status: '1 file uploaded',
      restAfter: 3000,
    },
    {
      name: 'three files uploaded',
      paths: [A, B, C],
      uploads: {},
      dropZone: { state: 'success', title: '3 files uploaded', subtitle: 'Processing in Corvane' },
      status: '3 files uploaded',
      restAfter: 3000,
    },
    {
      name: 'two of five files fail for good',
      paths: [A, B, C, D, E],
      uploads: { [B]: [{ err: NOT_SUPPORTED }], [D]: [{ err: NOT_SUPPORTED }] },
      dropZone: { state: 'error', title: '2 failed', subtitle: '3 uploaded' },
      status: '3 uploaded, 2 failed',
      restAfter: 5000,
    },
  ];
  for (const { name, paths, uploads, dropZone, status, restAfter } of cases) {
    test(`${name}: summary, then the ready display after ${restAfter / 1000} s`, async () => {
      const driver = await openSignedIn({ uploads });
      await driver.dropPaths(paths);
      let shown = await driver.snapshot();
      assert.deepEqual(shown.dropZone, dropZone);
      assert.equal(shown.status, status);
      assert.equal(shown.count, String(paths.length));

      await driver.advance(restAfter - 1);
      assert.deepEqual((await driver.snapshot()).dropZone, dropZone);
      await driver.advance(1);
      shown = await driver.snapshot();
      assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
      assert.equal(shown.status, status, 'the status line keeps the summary');
    });
  }

  for (const { name, paths, uploads, restAfter } of cases) {
    test(`${name}: a batch started before the return to rest keeps its own display`, async () => {
      const driver = await openSignedIn({ uploads: { ...uploads, '/files/next.pdf': [{ hold: true }] } });
      await driver.dropPaths(paths);
      await driver.advance(restAfter - 1000);
      await driver.dropPaths(['/files/next.pdf']);
      const inHand = { state: 'uploading', title: 'Uploading 1 of 1', subtitle: 'next.pdf' };
      assert.deepEqual((await driver.snapshot()).dropZone, inHand);
      await driver.advance(restAfter);
      assert.deepEqual((await driver.snapshot()).dropZone, inHand);
      await driver.release('upload_file', { ok: {} });
      assert.equal((await driver.snapshot()).dropZone.title, 'Uploaded');
    });
  }

  test('the drop zone follows the file in hand', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
    await driver.dropPaths([A, B, C]);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.dropZone, { state: 'uploading', title: 'Uploading 2 of 3', subtitle: 'B.docx' });
    assert.equal(shown.status, 'Uploading 2 of 3: B.docx');
    assert.deepEqual(shown.rows.map((row) => row.status), ['complete', 'uploading', 'queued']);
  });

  test('a new batch replaces the rows of the last one', async () => {
    const driver = await openSignedIn();
    await driver.dropPaths([A, B]);
    await driver.dropPaths([C]);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows, [{ name: 'C.txt', status: 'complete', text: 'Uploaded' }]);
    assert.equal(shown.count, '1');
  });
});

describe('early ends of a batch', () => {
  const cases = [
    {
      name: 'the expansion fails with a message',
      expansion: { err: { type: 'File', message: "Couldn't read this file.", path: '' } },
      dropZone: { state: 'error', title: 'Could not prepare files', subtitle: "Couldn't read this file." },
      status: "Couldn't read this file.",
    },
    {
      name: 'the expansion fails without a message',
      expansion: { err: { type: 'Internal' } },
      dropZone: { state: 'error', title: 'Could not prepare files', subtitle: '' },
      status: 'Could not prepare files',
    },
    {
      name: 'the expansion finds nothing',
      expansion: { ok: [] },
      dropZone: { state: 'error', title: 'No files found', subtitle: 'The selected ZIP did not contain uploadable files' },
      status: 'No files found',
    },
  ];
  for (const { name, expansion, dropZone, status } of cases) {
    test(`${name}: nothing is sent and the display stays until the next batch`, async () => {
      const driver = await openSignedIn({ answers: { expand_upload_paths: [expansion, { ok: [C] }] } });
      await driver.dropPaths(['/files/photos.zip']);
      let shown = await driver.snapshot();
      assert.deepEqual(shown.dropZone, dropZone);
      assert.equal(shown.status, status);
      assert.deepEqual(shown.rows, []);
      assert.deepEqual(await driver.calls('upload_file'), []);
      await driver.advance(60000);
      assert.deepEqual((await driver.snapshot()).dropZone, dropZone);

      await driver.dropPaths([C]);
      shown = await driver.snapshot();
      assert.equal(shown.status, '1 file uploaded', 'the next batch runs');
    });
  }
});

describe('upload-status events', () => {
  const cases = [
    [{ kind: 'complete', filename: 'report.pdf', message: null }, 'report.pdf uploaded'],
    [{ kind: 'failed', filename: 'report.pdf', message: 'Upload failed. Try again.' }, 'Upload failed. Try again.'],
    [{ kind: 'failed', filename: 'report.pdf', message: null }, 'Failed: report.pdf'],
    [{ kind: 'started', filename: 'report.pdf', message: null }, 'Ready'],
  ];
  for (const [payload, status] of cases) {
    test(`kind ${payload.kind}${payload.message ? ' with a message' : ''}: status line "${status}"`, async () => {
      const driver = await openSignedIn();
      await driver.emit('upload-status', payload);
      const shown = await driver.snapshot();
      assert.equal(shown.status, status);
      assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
      assert.deepEqual(shown.rows, []);
    });
  }
});

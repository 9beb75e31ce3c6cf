import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SIGNED_IN, harnessForThisFile, isShown } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const D = '/files/D.md';
const E = '/files/E.csv';

const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };
const CANCELLED = { type: 'Cancelled', message: 'Upload cancelled.', filename: 'C.txt' };
const IN_RESEARCH = { graphId: 'g-research', graphName: 'Research', sentAt: '2024-12-31T09:00:00Z' };
const IN_ARCHIVE = { graphId: 'g-archive', graphName: 'Archive', sentAt: '2024-11-02T16:30:00Z' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

const uploadCalls = async (driver) => (await driver.calls('upload_file')).map((call) => call.args);
const notifications = async (driver) => (await driver.calls('notify_batch_finished')).map((call) => call.args.message);

describe('a batch with files already sent', () => {
  const cases = [
    {
      name: 'two of five already in the graph',
      paths: [A, B, C, D, E],
      alreadySent: { [D]: IN_RESEARCH, [E]: IN_RESEARCH },
      rows: ['Uploaded', 'Uploaded', 'Uploaded', 'Already in Research', 'Already in Research'],
      status: '3 uploaded, 2 already in Research',
      dropZone: { state: 'success', title: '3 files uploaded', subtitle: '2 already in Research' },
    },
    {
      name: 'the only file already there',
      paths: [A],
      alreadySent: { [A]: IN_RESEARCH },
      rows: ['Already in Research'],
      status: '1 file already in Research',
      dropZone: { state: 'skipped', title: 'Already in Research', subtitle: 'Nothing was sent again' },
    },
    {
      name: 'every file already there',
      paths: [A, B],
      alreadySent: { [A]: IN_RESEARCH, [B]: IN_RESEARCH },
      rows: ['Already in Research', 'Already in Research'],
      status: '2 files already in Research',
      dropZone: { state: 'skipped', title: '2 files already in Research', subtitle: 'Nothing was sent again' },
    },
    {
      name: 'one uploaded, one already there, one failed',
      paths: [A, B, C],
      alreadySent: { [C]: IN_RESEARCH },
      uploads: { [B]: [{ err: NOT_SUPPORTED }] },
      rows: ['Uploaded', NOT_SUPPORTED.message, 'Already in Research'],
      status: '1 uploaded, 1 already in Research, 1 failed',
      statusKind: 'error',
      dropZone: { state: 'error', title: '1 failed', subtitle: '1 uploaded, 1 already in Research' },
    },
    {
      name: 'one uploaded, one already there, one cancelled',
      paths: [A, B, C],
      alreadySent: { [B]: IN_RESEARCH },
      uploads: { [C]: [{ err: CANCELLED }] },
      rows: ['Uploaded', 'Already in Research', 'Cancelled'],
      status: '1 uploaded, 1 already in Research, 1 cancelled',
      dropZone: { state: 'cancelled', title: '1 cancelled', subtitle: '1 uploaded, 1 already in Research' },
    },
    {
      name: 'files already in two graphs',
      paths: [A, B, C],
      alreadySent: { [A]: IN_RESEARCH, [B]: IN_ARCHIVE },
      rows: ['Already in Research', 'Already in Archive', 'Uploaded'],
      status: '1 uploaded, 2 already sent',
      dropZone: { state: 'success', title: '1 file uploaded', subtitle: '2 already sent' },
    },
  ];
  for (const { name, paths, alreadySent, uploads = {}, rows, status, statusKind = 'ready', dropZone } of cases) {
    test(`${name}: "${status}"`, async () => {
      const driver = await openSignedIn({ alreadySent, uploads });
      await driver.dropPaths(paths);
      const shown = await driver.snapshot();
      assert.deepEqual(shown.rows.map((row) => row.text), rows);
      const skipped = paths.filter((path) => alreadySent[path]).map((path) => path.split('/').pop());
      assert.deepEqual(shown.rows.filter((row) => row.status === 'skipped').map((row) => row.name), skipped);
      assert.deepEqual([shown.status, shown.statusKind], [status, statusKind]);
      assert.deepEqual(shown.dropZone, dropZone);
      assert.deepEqual(await notifications(driver), [status]);
    });
  }

  test('the status line names each file found already sent, and nothing of it counts in the bytes', async () => {
    const driver = await openSignedIn({
      alreadySent: { [A]: IN_RESEARCH },
      answers: { file_sizes: [{ ok: [1000, 2000] }] },
      uploads: { [B]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B]);
    await driver.emit('upload-progress', { filename: 'B.docx', filePath: B, sentBytes: 500, totalBytes: 2000 });
    assert.ok((await driver.statusHistory()).includes('A.pdf already in Research'));
    assert.equal(await driver.page.evaluate(() => document.getElementById('batch-progress').textContent), '500 B of 2.0 KB');
  });

  test("a file of last time's offer found already sent leaves the offer", async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: [A, B] }], file_sizes: [{ ok: [10, 20] }] },
      alreadySent: { [A]: IN_RESEARCH },
    });
    await driver.dropPaths([A]);
    assert.equal(await driver.page.evaluate(() => document.getElementById('resume-text').textContent),
      "1 file from last time wasn't uploaded");
  });
});

describe('what the page asks of the core', () => {
  const starts = [
    ['a drop', (driver) => driver.dropPaths([A])],
    ['files opened with the app', (driver) => driver.emit('opened-files-ready')],
    ['the file dialog', (driver) => driver.click('#drop-zone')],
    ['Resume', (driver) => driver.click('#resume-uploads')],
    ['Retry failed', async (driver) => {
      await driver.dropPaths([A]);
      await driver.click('#retry-failed');
    }],
  ];
  for (const [name, start] of starts) {
    test(`a batch started by ${name} asks the core to skip a file already sent`, async () => {
      const driver = await openSignedIn({
        answers: {
          drain_opened_files: [{ ok: [] }, { ok: [A] }],
          openDialog: [{ ok: [A] }],
          load_pending_uploads: [{ ok: [A] }],
          restore_pending_uploads: [{ ok: [A] }],
        },
        uploads: { [A]: [{ err: NOT_SUPPORTED }, { ok: {} }] },
      });
      await start(driver);
      const calls = await uploadCalls(driver);
      assert.ok(calls.length > 0, 'a file was sent');
      assert.deepEqual(calls.map((call) => call.skipAlreadySent), calls.map(() => true));
    });
  }
});

describe('Send anyway', () => {
  test('sends exactly the files found already sent, as a new batch, without the check', async () => {
    const driver = await openSignedIn({ alreadySent: { [B]: IN_RESEARCH, [D]: IN_RESEARCH } });
    await driver.dropPaths([A, B, C, D]);
    assert.equal(await isShown(driver, '#send-skipped'), true);
    const sentBefore = (await uploadCalls(driver)).length;

    await driver.click('#send-skipped');
    const again = (await uploadCalls(driver)).slice(sentBefore);
    assert.deepEqual(again.map((call) => [call.filePath, call.skipAlreadySent]), [[B, false], [D, false]]);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows, [
      { name: 'B.docx', status: 'complete', text: 'Uploaded' },
      { name: 'D.md', status: 'complete', text: 'Uploaded' },
    ]);
    assert.equal(shown.status, '2 files uploaded');
    assert.equal(await isShown(driver, '#send-skipped'), false, 'gone after a batch that skipped nothing');
  });

  test('stands beside Retry failed until the next batch starts; taking either takes both', async () => {
    const driver = await openSignedIn({
      alreadySent: { [B]: IN_RESEARCH },
      uploads: { [A]: [{ err: NOT_SUPPORTED }, { hold: true }] },
    });
    const actions = async () => ({
      retry: await isShown(driver, '#retry-failed'),
      sendAnyway: await isShown(driver, '#send-skipped'),
    });
    await driver.dropPaths([C]);
    assert.deepEqual(await actions(), { retry: false, sendAnyway: false }, 'after a batch that skipped nothing');
    await driver.dropPaths([A, B]);
    assert.deepEqual(await actions(), { retry: true, sendAnyway: true });
    await driver.advance(10000);
    assert.deepEqual(await actions(), { retry: true, sendAnyway: true }, 'when the drop zone is at rest again');
    await driver.click('#retry-failed');
    assert.deepEqual(await actions(), { retry: false, sendAnyway: false }, 'while the next batch runs');
  });

  test('goes at a sign-out with the rest of the batch', async () => {
    const driver = await openSignedIn({ alreadySent: { [A]: IN_RESEARCH } });
    await driver.dropPaths([A]);
    await driver.emit('signed-out');
    await driver.emit('auth-required');
    assert.equal(await isShown(driver, '#send-skipped'), false);
    await driver.page.type('#email', 'grace@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    assert.equal(await isShown(driver, '#send-skipped'), false, "not the next account's to send");
  });
});

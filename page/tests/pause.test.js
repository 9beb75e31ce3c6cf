import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, SIGNED_IN, harnessForThisFile, isShown } from './support/harness.js';
import { accessibleNode } from './support/accessibility.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const LEFT = ['/old/one.pdf', '/old/two.pdf'];
const sent = (name) => ({ success: true, file_id: `id-${name}`, filename: name, graph_id: 'default' });
const SENT_B = sent('B.docx');

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

const uploadedPaths = async (driver) => (await driver.calls('upload_file')).map((call) => call.args.filePath);
const rowsOf = async (driver) => (await driver.snapshot()).rows.map((row) => [row.name, row.status]);
const reportedStates = async (driver) => (await driver.calls('report_batch_state')).map((call) => call.args.state);
const lastSave = async (driver) => (await driver.calls('save_pending_uploads')).at(-1)?.args;

// Which of Pause and Resume is shown, as a user sees them.
async function pauseChoice(driver) {
  return { pause: await isShown(driver, '#pause-uploads'), resume: await isShown(driver, '#resume-batch') };
}

// The two ways to hold and go on: the buttons, and the tray's menu, whose
// choices the core passes on as events.
const CONTROLS = {
  buttons: { pause: (driver) => driver.click('#pause-uploads'), resume: (driver) => driver.click('#resume-batch') },
  'the tray': { pause: (driver) => driver.emit('pause-uploads'), resume: (driver) => driver.emit('resume-uploads') },
};

describe('pausing a batch', () => {
  for (const [way, control] of Object.entries(CONTROLS)) {
    test(`from ${way}: the file being sent stops, goes first on resume and is sent again from its start`, async () => {
      const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }, { ok: SENT_B }] } });
      await driver.dropPaths([A, B, C]);
      assert.deepEqual(await pauseChoice(driver), { pause: true, resume: false });

      await control.pause(driver);
      assert.deepEqual((await driver.calls('cancel_upload')).map((call) => call.args.filePath), [B]);
      await driver.advance(60_000);
      assert.deepEqual(await uploadedPaths(driver), [A, B], 'nothing else starts while paused');
      const paused = await driver.snapshot();
      assert.equal(paused.status, 'Paused');
      assert.equal(paused.dropZone.title, 'Paused');
      assert.deepEqual(await rowsOf(driver), [['A.pdf', 'complete'], ['B.docx', 'queued'], ['C.txt', 'queued']]);
      assert.deepEqual(await pauseChoice(driver), { pause: false, resume: true });

      await control.resume(driver);
      await driver.runTimers();
      assert.deepEqual(await uploadedPaths(driver), [A, B, B, C], 'the paused file first, once more');
      assert.equal((await driver.snapshot()).status, '3 files uploaded');
      assert.deepEqual(await pauseChoice(driver), { pause: false, resume: false });
      assert.deepEqual(await reportedStates(driver), ['running', 'paused', 'running', 'idle']);
    });
  }

  test('a pause that comes as the last byte went out counts the file once and sends it no more', async () => {
    // The core no longer stops an upload whose body is all out: its answer decides.
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] }, answers: { cancel_upload: [{ ok: null }] } });
    await driver.dropPaths([A, B, C]);
    await driver.click('#pause-uploads');
    await driver.release('upload_file', { ok: SENT_B });
    assert.equal((await driver.snapshot()).status, 'Paused', 'the upload that ended does not hide the pause');
    assert.deepEqual(await rowsOf(driver), [['A.pdf', 'complete'], ['B.docx', 'complete'], ['C.txt', 'queued']]);

    await driver.click('#resume-batch');
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B, C]);
    assert.equal((await driver.snapshot()).status, '3 files uploaded');
  });

  test('a wait for another attempt stands still while paused and goes on with what it had left', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }, { ok: sent('A.pdf') }] } });
    await driver.dropPaths([A]);
    const failedAt = (await driver.calls('upload_file'))[0].at;
    await driver.advance(5_000);
    await driver.click('#pause-uploads');
    await driver.advance(120_000);
    assert.equal((await driver.calls('upload_file')).length, 1, 'no attempt while paused');
    assert.equal((await driver.snapshot()).status, 'Paused');

    const resumedAt = await driver.page.evaluate(() => window.__mock.now());
    await driver.click('#resume-batch');
    assert.match((await driver.snapshot()).status, /^Waiting 10s/);
    await driver.runTimers();
    const retries = (await driver.calls('upload_file')).slice(1);
    assert.deepEqual(retries.map((call) => call.at - resumedAt), [10_000], '15 s wait, 5 s of it before the pause');
    assert.ok(resumedAt - failedAt > 15_000);
    assert.equal((await driver.snapshot()).status, '1 file uploaded');
  });

  test('Cancel while paused ends the batch, the stopped file counted as cancelled', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
    await driver.dropPaths([A, B, C]);
    await driver.click('#pause-uploads');
    await driver.click('#cancel-uploads');
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B]);
    assert.deepEqual(await rowsOf(driver), [['A.pdf', 'complete'], ['B.docx', 'cancelled'], ['C.txt', 'cancelled']]);
    assert.equal((await driver.snapshot()).status, '1 uploaded, 2 cancelled');
    assert.deepEqual(await pauseChoice(driver), { pause: false, resume: false });
  });

  test('a sign-out while paused ends the batch; nothing of it is sent after', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
    await driver.dropPaths([A, B, C]);
    await driver.click('#pause-uploads');
    await driver.emit('signed-out');
    await driver.emit('auth-required');
    await driver.emit('resume-uploads');
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B]);
    assert.deepEqual(await rowsOf(driver), []);
    assert.deepEqual(await pauseChoice(driver), { pause: false, resume: false });
    assert.equal((await reportedStates(driver)).at(-1), 'idle');
  });
});

describe('the Pause and Resume buttons', () => {
  test('are named, and the focus goes from one to the other by the keyboard', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A, B]);
    assert.deepEqual(await accessibleNode(driver, '#pause-uploads'), { role: 'button', name: 'Pause uploads', description: '' });
    await driver.page.focus('#pause-uploads');
    await driver.page.keyboard.press('Enter');
    await driver.settle();
    assert.equal((await driver.snapshot()).focus, 'resume-batch');
    assert.deepEqual(await accessibleNode(driver, '#resume-batch'), { role: 'button', name: 'Resume uploads', description: '' });
    await driver.page.keyboard.press('Space');
    await driver.settle();
    assert.equal((await driver.snapshot()).focus, 'pause-uploads');
    assert.ok((await driver.statusHistory()).includes('Paused'), 'the status line, a live region, said it');
  });
});

describe('a paused batch across a restart', () => {
  test('the kept list says it was paused, until the batch goes on', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }, { ok: SENT_B }] } });
    await driver.dropPaths([A, B, C]);
    await driver.click('#pause-uploads');
    await driver.advance(1_000);
    const whilePaused = await lastSave(driver);
    assert.deepEqual([whilePaused.paths, whilePaused.paused], [[B, C], true]);
    await driver.click('#resume-batch');
    await driver.advance(1_000);
    assert.equal((await lastSave(driver)).paused, undefined, 'kept as going on once resumed');
  });

  const restarts = [
    { paused: true, status: 'Paused' },
    { paused: false, status: 'Ready' },
  ];
  for (const { paused, status } of restarts) {
    test(`a list kept ${paused ? 'paused' : 'running'} is offered, status "${status}", and nothing is sent`, async () => {
      const driver = await openSignedIn({
        answers: { load_pending_uploads: [{ ok: LEFT }], pending_uploads_paused: [{ ok: paused }], file_sizes: [{ ok: [1, 2] }] },
      });
      assert.equal(await isShown(driver, '#resume-panel'), true);
      assert.equal((await driver.snapshot()).status, status);
      await driver.advance(60_000);
      assert.deepEqual(await uploadedPaths(driver), []);
    });
  }

  test('the offer of a paused list stays paused when kept again, and sends once the user resumes it', async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: LEFT }], pending_uploads_paused: [{ ok: true }], restore_pending_uploads: [{ ok: LEFT }] },
    });
    await driver.dropPaths([A]);
    await driver.runTimers();
    assert.deepEqual((await driver.calls('save_pending_uploads')).map((call) => call.args.paused), [true, true],
      'the batch beside the offer keeps the offer paused');
    await driver.click('#resume-uploads');
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, ...LEFT]);
    const last = await lastSave(driver);
    assert.deepEqual([last.paths, last.paused], [[], undefined]);
  });
});

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, READY_DROP_ZONE, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const X = '/second/X.pdf';
const LEFT = ['/old/one.pdf', '/old/two.pdf'];
const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

// Both ways out: the settings menu's Sign Out, and the tray's, which the
// core tells the page with "signed-out" before its "auth-required".
const SIGN_OUTS = {
  'the settings menu': async (driver) => {
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
  },
  'the tray': async (driver) => {
    await driver.emit('signed-out');
    await driver.emit('auth-required');
  },
};

async function signInAs(driver, email) {
  await driver.page.evaluate(() => { document.getElementById('email').value = ''; });
  await driver.page.type('#email', email);
  await driver.page.type('#password', 'pw');
  await driver.click('#sign-in');
}

const uploadedPaths = async (driver) => (await driver.calls('upload_file')).map((call) => call.args.filePath);
const cancelledPaths = async (driver) => (await driver.calls('cancel_upload')).map((call) => call.args.filePath);

// The save_pending_uploads calls made after the call count `since`.
async function savesSince(driver, since) {
  return (await driver.calls()).slice(since).filter((call) => call.name === 'save_pending_uploads')
    .map((call) => call.args.paths);
}

function batchDisplay(driver) {
  return driver.page.evaluate(() => {
    const shown = (id) => {
      const element = document.getElementById(id);
      return !element.hidden && element.getClientRects().length > 0;
    };
    return {
      rows: document.querySelectorAll('#upload-list .upload-row').length,
      count: document.getElementById('upload-count').textContent,
      retry: shown('retry-failed'),
      cancel: shown('cancel-uploads'),
      resume: shown('resume-panel'),
      bytes: shown('batch-progress'),
      note: shown('batch-note'),
    };
  });
}

const resumeText = (driver) => driver.page.evaluate(() => document.getElementById('resume-text').textContent);

const NOTHING_SHOWN = { rows: 0, count: '0', retry: false, cancel: false, resume: false, bytes: false, note: false };

for (const [way, signOut] of Object.entries(SIGN_OUTS)) {
  describe(`signing out through ${way}`, () => {
    test('stops the file being sent and sends none of the rest for the next account', async () => {
      const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
      await driver.dropPaths([A, B, C]);
      await signOut(driver);
      assert.deepEqual(await cancelledPaths(driver), [B]);
      await signInAs(driver, 'grace@example.com');
      await driver.runTimers();
      assert.deepEqual(await uploadedPaths(driver), [A, B]);
      assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    });

    test('ends a wait for another attempt: the file is not tried again', async () => {
      const driver = await openSignedIn({ uploads: { [A]: [{ err: NETWORK }] } });
      await driver.dropPaths([A]);
      await signOut(driver);
      await signInAs(driver, 'grace@example.com');
      await driver.advance(300_000);
      assert.deepEqual(await uploadedPaths(driver), [A]);
      assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    });

    test("saves no list after it: the next account's list never holds the first one's files", async () => {
      const driver = await openSignedIn({
        answers: { load_pending_uploads: [{ ok: LEFT }, { ok: [] }] },
        uploads: { [A]: [{ hold: true }] },
      });
      await driver.dropPaths([A, B]);
      const before = (await driver.calls()).length;
      await signOut(driver);
      await driver.advance(1000);
      assert.deepEqual(await savesSince(driver, before), [], 'nothing saved while signed out');

      await signInAs(driver, 'grace@example.com');
      await driver.dropPaths([X]);
      await driver.advance(1000);
      for (const saved of await savesSince(driver, before)) {
        assert.ok(saved.every((path) => path === X), `saved for the second account: ${saved}`);
      }
      assert.deepEqual(await uploadedPaths(driver), [A, X]);
    });

    test('takes away Retry failed and the rows of a batch that had ended', async () => {
      const driver = await openSignedIn({ uploads: { [A]: [{ err: NOT_SUPPORTED }] } });
      await driver.dropPaths([A, B]);
      assert.equal((await batchDisplay(driver)).retry, true);
      await signOut(driver);
      await signInAs(driver, 'grace@example.com');
      assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    });

    test('drops the files of a batch still being prepared, and its count of files left out', async () => {
      const driver = await openSignedIn({ answers: { expand_upload_paths: [{ hold: true }] } });
      await driver.dropPaths([A, B]);
      await signOut(driver);
      await driver.emit('unsupported-files-left-out', { count: 3 });
      await driver.release('expand_upload_paths', { ok: [A, B] });
      await signInAs(driver, 'grace@example.com');
      await driver.runTimers();
      assert.deepEqual(await uploadedPaths(driver), []);
      assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    });

    test("frees a batch's place at once while its files are prepared: the next account's files need not wait", async () => {
      const driver = await openSignedIn({ answers: { expand_upload_paths: [{ hold: true }, { ok: [X] }] } });
      await driver.dropPaths([A, B]);
      await signOut(driver);
      await signInAs(driver, 'grace@example.com');
      await driver.dropPaths([X]);
      assert.deepEqual(await uploadedPaths(driver), [X]);
      await driver.release('expand_upload_paths', { ok: [A, B] });
      assert.deepEqual(await uploadedPaths(driver), [X]);
      assert.equal((await driver.snapshot()).status, '1 file uploaded');
    });

    test('drops the files from last time that a Resume was restoring', async () => {
      const driver = await openSignedIn({
        answers: { load_pending_uploads: [{ ok: LEFT }, { ok: [] }], restore_pending_uploads: [{ hold: true }] },
      });
      await driver.click('#resume-uploads');
      await signOut(driver);
      await driver.release('restore_pending_uploads', { ok: LEFT });
      await signInAs(driver, 'grace@example.com');
      await driver.runTimers();
      assert.deepEqual(await uploadedPaths(driver), []);
      assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    });

    const lateEnds = [
      ['complete', { ok: {} }],
      ['failed', { err: { type: 'Upload', message: 'Upload failed. Try again.' } }],
    ];
    for (const [kind, answer] of lateEnds) {
      test(`the stopped upload's late "${kind}" and answer leave the next account's status line alone`, async () => {
        // The backend had the file before the cancel reached it.
        const driver = await openSignedIn({ answers: { cancel_upload: [{ ok: null }] }, uploads: { [B]: [{ hold: true }] } });
        await driver.dropPaths([A, B, C]);
        await signOut(driver);
        await signInAs(driver, 'grace@example.com');
        await driver.emit('upload-status', { kind, filename: 'B.docx', message: answer.err?.message ?? null });
        await driver.release('upload_file', answer);
        await driver.runTimers();
        const shown = await driver.snapshot();
        assert.deepEqual([shown.status, shown.statusKind], ['Ready', 'ready']);
        assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
      });
    }

    const lateRestores = [
      ['restored files', { ok: LEFT }],
      ['failure', { err: { type: 'Auth', message: 'Please sign in again.' } }],
    ];
    for (const [name, answer] of lateRestores) {
      test(`a Resume's ${name} answering in the next account's session leave its offer and status line alone`, async () => {
        const driver = await openSignedIn({
          answers: { load_pending_uploads: [{ ok: LEFT }, { ok: [X] }], restore_pending_uploads: [{ hold: true }] },
        });
        await driver.click('#resume-uploads');
        await signOut(driver);
        await signInAs(driver, 'grace@example.com');
        await driver.release('restore_pending_uploads', answer);
        await driver.runTimers();
        assert.deepEqual(await uploadedPaths(driver), []);
        // The core was not asked about the kinds of paths here.
        assert.equal(await resumeText(driver), "1 item from last time wasn't uploaded");
        assert.equal((await driver.snapshot()).status, 'Ready');
      });
    }
  });
}

test('an expired session alone is no sign-out: the batch goes on', async () => {
  const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
  await driver.dropPaths([A, B]);
  await driver.emit('auth-required');
  assert.deepEqual(await cancelledPaths(driver), []);
  await driver.release('upload_file', { ok: {} });
  assert.deepEqual(await uploadedPaths(driver), [A, B]);
});

describe('signing in again after the session expired during a batch', () => {
  const readDisplay = async (driver) => {
    const { dropZone, status, rows } = await driver.snapshot();
    return { dropZone, status, rows, cancel: (await batchDisplay(driver)).cancel };
  };

  test('as the same account: the batch shows its own display and goes on', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ hold: true }] } });
    await driver.dropPaths([A, B, C]);
    const before = await readDisplay(driver);
    await driver.emit('auth-required');
    await signInAs(driver, 'ada@example.com');
    assert.deepEqual(await readDisplay(driver), before);
    assert.equal(before.dropZone.title, 'Uploading 2 of 3');
    await driver.release('upload_file', { ok: {} });
    assert.deepEqual(await uploadedPaths(driver), [A, B, C]);
    assert.equal((await driver.snapshot()).status, '3 files uploaded');
  });

  test("as another account: the first one's batch, queue and offer end as at a sign-out", async () => {
    const driver = await openSignedIn({
      answers: {
        load_pending_uploads: [{ ok: LEFT }, { ok: [] }],
        login: [{ ok: { email: 'grace@example.com', user_id: 'user-2' } }],
      },
      uploads: { [B]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B, C]);
    await driver.emit('auth-required');
    await driver.dropPaths([X]);
    await signInAs(driver, 'grace@example.com');
    assert.deepEqual(await cancelledPaths(driver), [B]);
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [A, B]);
    assert.deepEqual(await batchDisplay(driver), NOTHING_SHOWN);
    const shown = await driver.snapshot();
    assert.deepEqual([shown.status, shown.dropZone], ['Ready', READY_DROP_ZONE]);
  });
});

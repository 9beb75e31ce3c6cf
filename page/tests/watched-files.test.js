import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

// Personal is the graph shown when the workspace opens; the watched folders
// send into Research and Archive.
const REPORT = { path: '/watched/reports/q1.pdf', graphId: 'g-research' };
const NOTES = { path: '/watched/reports/notes.md', graphId: 'g-research' };
const SCAN = { path: '/watched/scans/scan.png', graphId: 'g-archive' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

// Each upload_file call as [path, graph, whether it looks for an earlier send].
const uploads = async (driver) => (await driver.calls('upload_file'))
  .map((call) => [call.args.filePath, call.args.graphId, call.args.skipAlreadySent]);

describe('files whole in a watched folder', () => {
  test('are queued for their folder\'s graph, whatever graph is shown, one batch per graph', async () => {
    const driver = await openSignedIn({ answers: { drain_watched_files: [{ ok: [] }, { ok: [REPORT, NOTES, SCAN] }] } });
    await driver.emit('watched-files-ready');
    assert.deepEqual(await uploads(driver), [
      [REPORT.path, 'g-research', true],
      [NOTES.path, 'g-research', true],
      [SCAN.path, 'g-archive', true],
    ]);
    assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths),
      [[REPORT.path, NOTES.path], [SCAN.path]]);
    assert.deepEqual((await driver.calls('notify_batch_finished')).map((call) => call.args.message),
      ['2 files uploaded to Research', '1 file uploaded to Archive']);
    assert.equal((await driver.snapshot()).graphs.value, 'g-personal', 'the graph shown stays as it was');
  });

  test('that became whole before start-up are taken once the workspace opens', async () => {
    const driver = await openSignedIn({ answers: { drain_watched_files: [{ ok: [SCAN] }, { ok: [] }] } });
    assert.deepEqual(await uploads(driver), [[SCAN.path, 'g-archive', true]]);
    const names = await driver.callNames();
    assert.ok(names.indexOf('drain_watched_files') > names.indexOf('list_graphs'), 'after the graphs are loaded');
  });

  test('that come while a batch runs wait for it, and keep their graph', async () => {
    const DROPPED = '/files/dropped.pdf';
    const driver = await openSignedIn({
      answers: { drain_watched_files: [{ ok: [] }, { ok: [REPORT] }] },
      uploads: { [DROPPED]: [{ hold: true }] },
    });
    await driver.dropPaths([DROPPED]);
    await driver.emit('watched-files-ready');
    assert.deepEqual(await uploads(driver), [[DROPPED, 'g-personal', true]]);
    await driver.release('upload_file', { ok: {} });
    assert.deepEqual(await uploads(driver), [[DROPPED, 'g-personal', true], [REPORT.path, 'g-research', true]]);
  });

  test('are kept on the list of files to send with their graph', async () => {
    const driver = await openSignedIn({
      answers: { drain_watched_files: [{ ok: [] }, { ok: [REPORT, SCAN] }] },
      uploads: { [REPORT.path]: [{ hold: true }] },
    });
    await driver.emit('watched-files-ready');
    const saves = await driver.calls('save_pending_uploads');
    const last = saves.at(-1).args;
    assert.deepEqual(last.paths, [REPORT.path, SCAN.path]);
    assert.deepEqual(last.graphIds, { [REPORT.path]: 'g-research', [SCAN.path]: 'g-archive' });
  });

  test('an event during a drain starts no second drain at once, but one more when it ends', async () => {
    const driver = await openSignedIn({ answers: { drain_watched_files: [{ ok: [] }, { hold: true }, { ok: [SCAN] }] } });
    await driver.emit('watched-files-ready');
    await driver.emit('watched-files-ready');
    assert.equal((await driver.calls('drain_watched_files')).length, 2);
    await driver.release('drain_watched_files', { ok: [REPORT] });
    assert.equal((await driver.calls('drain_watched_files')).length, 3);
    assert.deepEqual(await uploads(driver), [[REPORT.path, 'g-research', true], [SCAN.path, 'g-archive', true]]);
  });

  test('are not asked for behind the sign-in view', async () => {
    const driver = await harness.open({ answers: { drain_watched_files: [{ ok: [REPORT] }] } });
    await driver.emit('watched-files-ready');
    assert.deepEqual(await driver.calls('drain_watched_files'), []);
    assert.deepEqual(await driver.calls('upload_file'), []);
  });

  test('drained as the account signs out go nowhere, not even once the next account signs in', async () => {
    const driver = await openSignedIn({
      answers: {
        drain_watched_files: [{ ok: [] }, { hold: true }, { ok: [] }],
        login: [{ ok: { email: 'bob@example.com', user_id: 'user-2' } }],
      },
    });
    await driver.emit('watched-files-ready');
    await driver.emit('signed-out');
    await driver.emit('auth-required');
    await driver.release('drain_watched_files', { ok: [REPORT] });
    await driver.page.type('#email', 'bob@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    assert.equal((await driver.snapshot()).view, 'upload');
    assert.deepEqual(await driver.calls('upload_file'), []);
    assert.deepEqual(await driver.calls('expand_upload_paths'), []);
  });

  test('a failed drain leaves the display alone', async () => {
    const driver = await openSignedIn({
      answers: { drain_watched_files: [{ ok: [] }, { err: { type: 'Internal', message: 'State lock failed' } }] },
    });
    const before = await driver.snapshot();
    await driver.emit('watched-files-ready');
    const after = await driver.snapshot();
    assert.deepEqual(after.dropZone, before.dropZone);
    assert.equal(after.status, before.status);
    assert.deepEqual(driver.errors, []);
  });
});

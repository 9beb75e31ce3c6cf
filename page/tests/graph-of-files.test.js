import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { GRAPHS, NETWORK, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const D = '/files/D.md';
const LATE = '/files/late.pdf';
const FOLDER = '/files/folder';
const OLD = '/old/one.pdf';
const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };
const CANCELLED = { type: 'Cancelled', message: 'Upload cancelled.', filename: 'A.pdf' };

// Personal is the graph shown when the workspace opens.
function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

async function chooseGraph(driver, graphId) {
  await driver.page.select('#graph-selector', graphId);
  await driver.settle();
}

// Each upload_file call as [path, the graph it named].
const uploadGraphs = async (driver) => (await driver.calls('upload_file')).map((call) => [call.args.filePath, call.args.graphId]);
const notifications = async (driver) => (await driver.calls('notify_batch_finished')).map((call) => call.args.message);

function assertEverySendOf(sends, paths, graphId) {
  for (const path of paths) {
    const graphs = sends.filter(([sent]) => sent === path).map(([, graph]) => graph);
    assert.ok(graphs.length > 0, `${path} was sent`);
    assert.deepEqual(graphs, graphs.map(() => graphId), `every send of ${path}`);
  }
}

describe('a file goes into the graph shown when it was dropped', () => {
  // Each drops its files while Personal is shown, chooses Research before
  // they are all sent, drops LATE for Research, and lets everything finish.
  const cases = [
    {
      name: 'chosen while the dropped folder is still being walked',
      script: { answers: { expand_upload_paths: [{ hold: true }, { ok: [LATE] }] } },
      drop: async (driver) => driver.dropPaths([FOLDER]),
      finish: async (driver) => driver.release('expand_upload_paths', { ok: [A, B] }),
      dropped: [A, B],
    },
    {
      name: 'chosen while files dropped during a cancelled batch wait for the next one',
      script: { answers: { cancel_upload: [{ ok: null }] }, uploads: { [A]: [{ hold: true }] } },
      drop: async (driver) => {
        await driver.dropPaths([A]);
        await driver.dropPaths([B, C]);
        await driver.click('#cancel-uploads');
      },
      finish: async (driver) => driver.release('upload_file', { err: CANCELLED }),
      dropped: [B, C],
    },
    {
      name: 'chosen while the batch sends its files',
      script: { uploads: { [A]: [{ hold: true }] } },
      drop: async (driver) => driver.dropPaths([A, B, C]),
      finish: async (driver) => driver.release('upload_file', { ok: {} }),
      dropped: [A, B, C],
    },
    {
      name: 'chosen while a file waits to be tried again',
      script: { uploads: { [A]: [{ err: NETWORK }, { ok: {} }] } },
      drop: async (driver) => driver.dropPaths([A, B]),
      finish: async () => {},
      dropped: [A, B],
    },
  ];
  for (const { name, script, drop, finish, dropped } of cases) {
    test(`another graph ${name}`, async () => {
      const driver = await openSignedIn(script);
      await drop(driver);
      await chooseGraph(driver, 'g-research');
      await driver.dropPaths([LATE]);
      await finish(driver);
      await driver.runTimers();

      const sends = await uploadGraphs(driver);
      assertEverySendOf(sends, dropped, 'g-personal');
      assertEverySendOf(sends, [LATE], 'g-research');
    });
  }

  test('files dropped for different graphs go as batches of one graph each, in the order they came', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    await driver.dropPaths([B]);
    await chooseGraph(driver, 'g-research');
    await driver.dropPaths([C]);
    await chooseGraph(driver, 'g-personal');
    await driver.dropPaths([D]);
    await driver.release('upload_file', { ok: {} });
    await driver.runTimers();

    assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths), [[A], [B], [C], [D]]);
    assert.deepEqual(await uploadGraphs(driver), [[A, 'g-personal'], [B, 'g-personal'], [C, 'g-research'], [D, 'g-personal']]);
    assert.deepEqual(await notifications(driver), [
      '1 file uploaded to Personal',
      '1 file uploaded to Personal',
      '1 file uploaded to Research',
      '1 file uploaded to Personal',
    ]);
  });

  test('Retry failed sends the failed files into their batch\'s graph, whatever is shown now', async () => {
    const driver = await openSignedIn({ uploads: { [B]: [{ err: NOT_SUPPORTED }, { ok: {} }] } });
    await driver.dropPaths([A, B]);
    await chooseGraph(driver, 'g-archive');
    await driver.click('#retry-failed');
    assert.deepEqual(await uploadGraphs(driver), [[A, 'g-personal'], [B, 'g-personal'], [B, 'g-personal']]);
  });

  test('Send anyway is a new choice of the user: into the graph shown when it is clicked', async () => {
    const IN_PERSONAL = { graphId: 'g-personal', graphName: 'Personal', sentAt: '2024-12-31T10:00:00Z' };
    const driver = await openSignedIn({ alreadySent: { [A]: IN_PERSONAL } });
    await driver.dropPaths([A]);
    await chooseGraph(driver, 'g-research');
    await driver.click('#send-skipped');
    assert.deepEqual(await uploadGraphs(driver), [[A, 'g-personal'], [A, 'g-research']]);
  });

  test('resumed files name no graph, retried either: the core sends each where it was kept for', async () => {
    const OLD_TWO = '/old/two.pdf';
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: [OLD, OLD_TWO] }], restore_pending_uploads: [{ ok: [OLD, OLD_TWO] }] },
      uploads: { [OLD_TWO]: [{ err: NOT_SUPPORTED }, { ok: {} }] },
    });
    await chooseGraph(driver, 'g-research');
    await driver.click('#resume-uploads');
    await driver.click('#retry-failed');
    const calls = await driver.calls('upload_file');
    assert.deepEqual(calls.map((call) => call.args), [OLD, OLD_TWO, OLD_TWO].map((filePath) => ({
      filePath, windowVisible: true, skipAlreadySent: true,
    })));
    assert.deepEqual(await notifications(driver), ['1 uploaded, 1 failed', '1 file uploaded'], 'the page cannot name where they went');
  });

  test('files dropped while signed out go into the graph shown once the next sign-in opens the workspace', async () => {
    const driver = await openSignedIn({ answers: { get_active_graph: [{ ok: null }, { ok: GRAPHS[2] }] } });
    await chooseGraph(driver, 'g-research');
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
    await driver.dropPaths([B]);
    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    await driver.runTimers();

    assert.deepEqual(await uploadGraphs(driver), [[B, 'g-archive']], 'not the signed-out account\'s Research');
  });
});

describe('the list kept for the next start', () => {
  const lastSave = async (driver) => (await driver.calls('save_pending_uploads')).at(-1)?.args;

  test('names the graph of each file the page took, and none for a file the core kept', async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: [OLD] }] },
      uploads: { [A]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B]);
    await chooseGraph(driver, 'g-research');
    await driver.dropPaths([C]);
    await driver.advance(1000);

    assert.deepEqual(await lastSave(driver), {
      paths: [OLD, A, B, C],
      graphIds: { [A]: 'g-personal', [B]: 'g-personal', [C]: 'g-research' },
    });
  });

  test('names the graph of a folder still being walked', async () => {
    const driver = await openSignedIn({ answers: { expand_upload_paths: [{ hold: true }] } });
    await driver.dropPaths([FOLDER]);
    await chooseGraph(driver, 'g-archive');
    await driver.dropPaths([LATE]);
    await driver.advance(1000);

    assert.deepEqual(await lastSave(driver), { paths: [FOLDER, LATE], graphIds: { [FOLDER]: 'g-personal', [LATE]: 'g-archive' } });
  });

  test('is saved again when only a file\'s graph changed', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }, { hold: true }] } });
    await driver.dropPaths([A]);
    await driver.advance(1000);
    await chooseGraph(driver, 'g-research');
    await driver.dropPaths([A]);
    // Sent for Personal, A is at once the next batch's, for Research.
    await driver.release('upload_file', { ok: {} });
    await driver.advance(1000);

    const saves = (await driver.calls('save_pending_uploads')).map((call) => call.args);
    assert.deepEqual(saves, [
      { paths: [A], graphIds: { [A]: 'g-personal' } },
      { paths: [A], graphIds: { [A]: 'g-research' } },
    ]);
  });
});

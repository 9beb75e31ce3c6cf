import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { GRAPHS, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';
const C = '/files/C.txt';
const D = '/files/D.md';
const LEFT = ['/old/one.pdf', '/old/two.pdf', '/old/three.pdf'];
const OLD = LEFT[0];
const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

const uploadedPaths = async (driver) => (await driver.calls('upload_file')).map((call) => call.args.filePath);
const savedLists = async (driver) => (await driver.calls('save_pending_uploads')).map((call) => call.args.paths);

function readPanel(driver) {
  return driver.page.evaluate(() => {
    const panel = document.getElementById('resume-panel');
    return { shown: !panel.hidden && panel.getClientRects().length > 0, text: document.getElementById('resume-text').textContent };
  });
}

describe('the files left from last time', () => {
  // sizes: the core's answer about the kept paths; a size marks a plain file.
  const offers = [
    { kept: LEFT, sizes: { ok: [10, 20, 30] }, panel: { shown: true, text: "3 files from last time weren't uploaded" } },
    { kept: [LEFT[0]], sizes: { ok: [10] }, panel: { shown: true, text: "1 file from last time wasn't uploaded" } },
    { kept: [], sizes: { ok: [] }, panel: { shown: false, text: '' } },
    // A folder of 800 files is not one file.
    { kept: ['/old/folder', ...LEFT.slice(1)], sizes: { ok: [null, 20, 30] }, panel: { shown: true, text: "3 items from last time weren't uploaded" } },
    { kept: ['/old/folder'], sizes: { ok: [null] }, panel: { shown: true, text: "1 item from last time wasn't uploaded" } },
    { kept: ['/old/photos.ZIP'], sizes: { ok: [5000] }, panel: { shown: true, text: "1 item from last time wasn't uploaded" } },
    { kept: LEFT, sizes: { err: { type: 'Internal', message: 'No.' } }, panel: { shown: true, text: "3 items from last time weren't uploaded" } },
    { kept: LEFT, sizes: { ok: [10] }, panel: { shown: true, text: "3 items from last time weren't uploaded" } },
  ];
  for (const { kept, sizes, panel } of offers) {
    const answered = 'err' in sizes ? 'sizes that fail' : `sizes ${JSON.stringify(sizes.ok)}`;
    test(`${kept.length} kept, ${answered}: ${panel.shown ? `"${panel.text}"` : 'no panel'}`, async () => {
      const driver = await openSignedIn({ answers: { load_pending_uploads: [{ ok: kept }], file_sizes: [sizes] } });
      assert.deepEqual(await readPanel(driver), panel);
      assert.deepEqual(await savedLists(driver), [], 'opening the view changes nothing kept');
    });
  }

  test('a list that cannot be read offers nothing and the view opens all the same', async () => {
    const driver = await openSignedIn({ answers: { load_pending_uploads: [{ err: { type: 'Internal', message: 'State lock failed' } }] } });
    assert.equal((await driver.snapshot()).view, 'upload');
    assert.equal((await readPanel(driver)).shown, false);
  });

  test('Resume sends the restored files as a batch', async () => {
    const restored = [LEFT[0], '/tmp/corvane-uploads/pack-2/two.pdf', LEFT[2]];
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: LEFT }], restore_pending_uploads: [{ ok: restored }] },
    });
    await driver.click('#resume-uploads');
    assert.equal((await readPanel(driver)).shown, false);
    assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths), [restored]);
    assert.deepEqual((await driver.calls('upload_file')).map((call) => call.args.filePath), restored);
    assert.equal((await driver.snapshot()).status, '3 files uploaded');
    assert.deepEqual((await savedLists(driver)).at(-1), [], 'nothing is left once they are sent');
  });

  test('a failed restore keeps the offer and says why', async () => {
    const driver = await openSignedIn({
      answers: {
        load_pending_uploads: [{ ok: LEFT }],
        restore_pending_uploads: [{ err: { type: 'Auth', message: 'Please sign in again.' } }],
      },
    });
    await driver.click('#resume-uploads');
    assert.equal((await readPanel(driver)).shown, true);
    assert.equal((await driver.snapshot()).status, 'Please sign in again.');
    assert.deepEqual(await driver.calls('upload_file'), []);
  });

  test('Discard forgets them: an empty list is saved and nothing is sent', async () => {
    const driver = await openSignedIn({ answers: { load_pending_uploads: [{ ok: LEFT }] } });
    await driver.click('#discard-uploads');
    assert.equal((await readPanel(driver)).shown, false);
    assert.deepEqual(await savedLists(driver), [[]]);
    assert.deepEqual(await driver.calls('upload_file'), []);
    assert.deepEqual(await driver.calls('restore_pending_uploads'), []);
  });

  test('a batch run before the user decides keeps them in the saved list', async () => {
    const driver = await openSignedIn({ answers: { load_pending_uploads: [{ ok: LEFT }] }, uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A, B]);
    assert.deepEqual((await savedLists(driver)).at(-1), [...LEFT, A, B]);
    await driver.release('upload_file', { ok: {} });
    await driver.advance(250);
    assert.deepEqual((await savedLists(driver)).at(-1), LEFT);
    await driver.click('#discard-uploads');
    assert.deepEqual((await savedLists(driver)).at(-1), []);
  });

  test('the offer is read again at the next sign-in, the core having forgotten the list at sign-out', async () => {
    const driver = await harness.open({
      answers: { ...SIGNED_IN, load_pending_uploads: [{ ok: LEFT }, { ok: [] }], list_graphs: [{ ok: GRAPHS }] },
    });
    assert.equal((await readPanel(driver)).shown, true);
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    assert.equal((await readPanel(driver)).shown, false);
    assert.deepEqual(await savedLists(driver), [], 'signing out needs no save of its own');
  });

  test('Discard after signing in again forgets what the core kept, whatever the last session saved', async () => {
    const driver = await harness.open({
      answers: { ...SIGNED_IN, load_pending_uploads: [{ ok: [] }, { ok: LEFT }], list_graphs: [{ ok: GRAPHS }] },
    });
    await driver.dropPaths([A]);
    assert.deepEqual((await savedLists(driver)).at(-1), []);
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
    await driver.page.type('#email', 'grace@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    await driver.click('#discard-uploads');
    assert.deepEqual(await savedLists(driver), [[A], [], []]);
  });
});

describe('Resume brings back the files offered, and only those', () => {
  test('it asks the core for the offered files', async () => {
    const driver = await openSignedIn({ answers: { load_pending_uploads: [{ ok: LEFT }], restore_pending_uploads: [{ ok: LEFT }] } });
    await driver.click('#resume-uploads');
    assert.deepEqual((await driver.calls('restore_pending_uploads')).map((call) => call.args), [{ paths: LEFT }]);
  });

  test('a file of the offer that a running batch already has is not sent again', async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: LEFT }], restore_pending_uploads: [{ ok: LEFT }] },
      uploads: { [OLD]: [{ hold: true }] },
    });
    await driver.dropPaths([OLD]);
    await driver.click('#resume-uploads');
    await driver.release('upload_file', { ok: {} });
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), LEFT);
  });

  // The core keeps a running batch's files in the same list as the offer; a
  // session that expires mid-batch has the offer read again at the next
  // sign-in. A was sent but the list had not been saved since.
  const runningBatches = [
    {
      name: 'sending its files',
      script: { uploads: { [B]: [{ hold: true }] } },
      finish: ['upload_file', { ok: {} }],
    },
    {
      name: 'preparing its files',
      // D goes where it was dropped for, OLD where the core kept it for: two batches.
      script: { answers: { expand_upload_paths: [{ hold: true }, { ok: [D] }, { ok: [OLD] }] } },
      finish: ['expand_upload_paths', { ok: [A, B, C] }],
    },
  ];
  for (const { name, script, finish } of runningBatches) {
    test(`signing in again while a batch is ${name} offers none of its files or of the queue`, async () => {
      const driver = await openSignedIn({
        ...script,
        answers: {
          load_pending_uploads: [{ ok: [] }, { ok: [OLD, A, B, C, D] }],
          restore_pending_uploads: [{ ok: [OLD] }],
          ...script.answers,
        },
      });
      await driver.dropPaths([A, B, C]);
      await driver.emit('auth-required');
      await driver.dropPaths([D]);
      await driver.page.type('#email', 'ada@example.com');
      await driver.page.type('#password', 'pw');
      await driver.click('#sign-in');
      // The core was not asked about the kinds of paths here.
      assert.deepEqual(await readPanel(driver), { shown: true, text: "1 item from last time wasn't uploaded" });

      await driver.click('#resume-uploads');
      assert.deepEqual((await driver.calls('restore_pending_uploads')).map((call) => call.args), [{ paths: [OLD] }]);
      await driver.release(...finish);
      await driver.runTimers();
      assert.deepEqual(await uploadedPaths(driver), [A, B, C, D, OLD], 'each file once');
    });
  }
});

describe('a file of the offer that the user sends again by hand', () => {
  const outcomes = [
    { name: 'leaves the offer and the saved list once sent', uploads: {}, left: LEFT.slice(1) },
    { name: 'stays in the offer when it could not be sent', uploads: { [OLD]: [{ err: NOT_SUPPORTED }] }, left: LEFT },
  ];
  for (const { name, uploads, left } of outcomes) {
    test(name, async () => {
      const driver = await openSignedIn({
        answers: { load_pending_uploads: [{ ok: LEFT }], file_sizes: [{ ok: [10, 20, 30] }, { ok: [10] }] },
        uploads,
      });
      await driver.dropPaths([OLD]);
      await driver.advance(250);
      assert.deepEqual(await readPanel(driver), { shown: true, text: `${left.length} files from last time weren't uploaded` });
      // No save is needed while the list is the one read at sign-in.
      assert.deepEqual((await savedLists(driver)).at(-1) ?? LEFT, left);
      await driver.click('#resume-uploads');
      assert.deepEqual((await driver.calls('restore_pending_uploads')).map((call) => call.args), [{ paths: left }]);
    });
  }

  test('sent while Resume was restoring it, it is not sent again; a fresh copy from a ZIP is', async () => {
    const freshCopy = '/tmp/corvane-uploads/pack-2/two.pdf';
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: LEFT }], restore_pending_uploads: [{ hold: true }] },
    });
    await driver.click('#resume-uploads');
    await driver.dropPaths([OLD]);
    await driver.release('restore_pending_uploads', { ok: [OLD, freshCopy, LEFT[2]] });
    await driver.runTimers();
    assert.deepEqual(await uploadedPaths(driver), [OLD, freshCopy, LEFT[2]]);
  });
});

describe('keeping the unsent files as the batch goes', () => {
  test('the list shrinks as files finish, holds what is dropped meanwhile, and is empty at the end', async () => {
    const driver = await openSignedIn({
      uploads: { [B]: [{ hold: true }], [C]: [{ err: { type: 'File', message: 'File type not supported.' } }], [D]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B, C]);
    assert.deepEqual(await savedLists(driver), [[A, B, C]]);
    await driver.advance(250);
    assert.deepEqual(await savedLists(driver), [[A, B, C], [B, C]]);
    await driver.dropPaths([D]);
    await driver.advance(250);
    assert.deepEqual((await savedLists(driver)).at(-1), [B, C, D]);
    await driver.release('upload_file', { ok: {} });
    await driver.advance(250);
    // C failed for good: it is not kept to be sent again.
    assert.deepEqual((await savedLists(driver)).at(-1), [D]);
    await driver.release('upload_file', { ok: {} });
    assert.deepEqual((await savedLists(driver)).at(-1), []);
  });

  test('saves come at most every 250 ms while files remain, and at once when none do', async () => {
    const paths = Array.from({ length: 40 }, (_, index) => `/batch/file-${index}.txt`);
    const holds = Object.fromEntries(paths.map((path) => [path, [{ hold: true }]]));
    const driver = await openSignedIn({ uploads: holds });
    await driver.dropPaths(paths);
    for (let index = 0; index < 30; index += 1) {
      await driver.release('upload_file', { ok: {} });
      await driver.advance(25);
    }
    // 750 ms: the first list and one every 250 ms after it.
    const during = await savedLists(driver);
    assert.deepEqual(during.map((list) => list.length), [40, 30, 20, 10]);
    for (let index = 30; index < 40; index += 1) await driver.release('upload_file', { ok: {} });
    assert.deepEqual((await savedLists(driver)).at(-1), [], 'saved without waiting for the interval');
  });

  test('cancelled files are not kept', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A, B, C]);
    await driver.click('#cancel-uploads');
    assert.deepEqual((await savedLists(driver)).at(-1), []);
  });

  test('changes made while a save is on its way are saved together after it', async () => {
    const paths = Array.from({ length: 200 }, (_, index) => `/batch/file-${index}.txt`);
    const driver = await openSignedIn({ answers: { save_pending_uploads: [{ hold: true }, { ok: null }] } });
    await driver.dropPaths(paths);
    assert.equal((await savedLists(driver)).length, 1, 'one save at a time');
    await driver.release('save_pending_uploads', { ok: null });
    await driver.advance(250);
    assert.deepEqual(await savedLists(driver), [paths, []]);
  });

  test('a failed save does not stop the batch, and the next change saves again', async () => {
    const driver = await openSignedIn({
      answers: { save_pending_uploads: [{ err: { type: 'Auth', message: 'Please sign in again.' } }, { ok: null }] },
    });
    await driver.dropPaths([A, B]);
    assert.equal((await driver.snapshot()).status, '2 files uploaded');
    assert.deepEqual((await savedLists(driver)).at(-1), []);
  });
});

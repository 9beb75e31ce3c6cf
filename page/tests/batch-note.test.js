import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { leftOutText } from '../assets/left-out-text.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const LEFT_OUT = 'unsupported-files-left-out';
const FOLDER = '/home/ada/project';
const FILES = [`${FOLDER}/a.pdf`, `${FOLDER}/b.txt`];

const readNote = (driver) =>
  driver.page.evaluate(() => {
    const note = document.getElementById('batch-note');
    return { text: note.textContent, hidden: note.hidden };
  });

// A batch whose expansion answers `files`, with the core's count of left-out
// files (or none) arriving first, as it does from the real core.
async function runBatch(driver, payload, files = FILES) {
  await driver.dropPaths([FOLDER]);
  if (payload !== undefined) await driver.emit(LEFT_OUT, payload);
  await driver.release('expand_upload_paths', { ok: files });
  await driver.runTimers();
}

function openSignedIn() {
  return harness.open({ answers: { ...SIGNED_IN, expand_upload_paths: [{ hold: true }] } });
}

describe('the words of the note', () => {
  const part = (unsupported, unreadableNames, unreadableFolders) =>
    ({ count: unsupported + unreadableNames + unreadableFolders, unsupported, unreadableNames, unreadableFolders });
  const cases = [
    [{ count: 1 }, '1 unsupported file left out'],
    [{ count: 3 }, '3 unsupported files left out'],
    [{ count: 0 }, ''],
    [null, ''],
    [part(1, 0, 0), '1 unsupported file left out'],
    [part(3, 0, 0), '3 unsupported files left out'],
    [part(0, 1, 0), '1 file with an unreadable name left out'],
    [part(0, 4, 0), '4 files with unreadable names left out'],
    [part(0, 0, 1), "1 folder that couldn't be read left out"],
    [part(0, 0, 2), "2 folders that couldn't be read left out"],
    [part(2, 1, 0), '2 unsupported files and 1 file with an unreadable name left out'],
    [part(1, 0, 3), "1 unsupported file and 3 folders that couldn't be read left out"],
    [part(0, 2, 1), "2 files with unreadable names and 1 folder that couldn't be read left out"],
    [part(5, 1, 1), "5 unsupported files, 1 file with an unreadable name and 1 folder that couldn't be read left out"],
    [part(0, 0, 0), ''],
    // The parts decide once any is there, whatever `count` says.
    [{ count: 2, unreadableFolders: 2 }, "2 folders that couldn't be read left out"],
    [{ count: 1, unsupported: 'x', unreadableNames: -1, unreadableFolders: 1.5 }, ''],
  ];
  for (const [payload, text] of cases) {
    test(`${JSON.stringify(payload)} reads ${JSON.stringify(text)}`, () => assert.equal(leftOutText(payload), text));
  }
});

describe('the note about left-out files', () => {
  const cases = [
    { name: 'a count of 3', payload: { count: 3 }, note: { text: '3 unsupported files left out', hidden: false } },
    { name: 'a count of 1', payload: { count: 1 }, note: { text: '1 unsupported file left out', hidden: false } },
    {
      name: 'a count in parts',
      payload: { count: 3, unsupported: 2, unreadableNames: 1, unreadableFolders: 0 },
      note: { text: '2 unsupported files and 1 file with an unreadable name left out', hidden: false },
    },
    { name: 'a count of 0', payload: { count: 0 }, note: { text: '', hidden: true } },
    { name: 'no payload', payload: null, note: { text: '', hidden: true } },
    { name: 'no event at all', payload: undefined, note: { text: '', hidden: true } },
  ];
  for (const { name, payload, note } of cases) {
    test(`${name}: the note after the batch`, async () => {
      const driver = await openSignedIn();
      await runBatch(driver, payload);
      assert.deepEqual(await readNote(driver), note);
      const shown = await driver.snapshot();
      assert.equal(shown.status, '2 files uploaded', 'the status line keeps its own text');
      assert.deepEqual(driver.errors, []);
    });
  }

  test('is hidden at load and sits on the status line, after its text and clear of the menu button', async () => {
    const driver = await openSignedIn();
    assert.deepEqual(await readNote(driver), { text: '', hidden: true });
    await runBatch(driver, { count: 12 });
    const boxes = await driver.page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { status: box('status-text'), note: box('batch-note'), menu: box('menu-button') };
    });
    assert.ok(boxes.note.width > 0 && boxes.note.height > 0, 'the note is drawn');
    assert.ok(boxes.note.left >= boxes.status.right, 'after the status text');
    assert.ok(boxes.note.right <= boxes.menu.left, 'clear of the menu button');
    assert.ok(boxes.note.top < boxes.status.bottom && boxes.note.bottom > boxes.status.top, 'on the same line');
  });

  test('is in place when the rows appear, and stays through the uploads', async () => {
    const driver = await openSignedIn();
    await driver.dropPaths([FOLDER]);
    await driver.emit(LEFT_OUT, { count: 2 });
    await driver.release('expand_upload_paths', { ok: FILES });
    assert.deepEqual(await readNote(driver), { text: '2 unsupported files left out', hidden: false });
    assert.ok((await driver.statusHistory()).includes('Uploading 1 of 2: a.pdf'));
  });

  test('stays beside "No files found" when a folder held only unsupported files', async () => {
    const driver = await openSignedIn();
    await runBatch(driver, { count: 4 }, []);
    assert.equal((await driver.snapshot()).status, 'No files found');
    assert.deepEqual(await readNote(driver), { text: '4 unsupported files left out', hidden: false });
  });

  test("is cleared when the next batch starts, and stays cleared when that batch's expansion fails", async () => {
    const driver = await harness.open({
      answers: {
        ...SIGNED_IN,
        expand_upload_paths: [{ hold: true }, { err: { type: 'File', message: "Can't read this file. Check its permissions.", path: FOLDER } }],
      },
    });
    await runBatch(driver, { count: 5 });
    assert.equal((await readNote(driver)).hidden, false);
    await driver.dropPaths([FOLDER]);
    assert.deepEqual(await readNote(driver), { text: '', hidden: true });
    assert.equal((await driver.snapshot()).status, "Can't read this file. Check its permissions.");
  });
});

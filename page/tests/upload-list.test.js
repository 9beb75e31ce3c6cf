import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

// Large enough that most rows are left out of the document.
const pathOf = (index) => `/batch/file-${index}.txt`;
const nameOf = (index) => `file-${index}.txt`;
const batchOf = (count) => Array.from({ length: count }, (_, index) => pathOf(index));

const NOT_SUPPORTED = { type: 'File', message: 'File type not supported.' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

// The rows in the document, each with its place in the list's scrolled
// content and whether it is wholly inside the list's view.
function readList(driver) {
  return driver.page.evaluate(() => {
    const list = document.getElementById('upload-list');
    const view = list.getBoundingClientRect();
    const rows = [...list.querySelectorAll('.upload-row')].map((row) => {
      const box = row.getBoundingClientRect();
      return {
        name: row.querySelector('.upload-name').textContent,
        status: row.dataset.status,
        text: row.querySelector('.upload-state').textContent,
        top: box.top - view.top + list.scrollTop,
        height: box.height,
        inView: box.top >= view.top - 0.5 && box.bottom <= view.top + list.clientHeight + 0.5,
      };
    });
    return {
      rows,
      scrollTop: list.scrollTop,
      viewHeight: list.clientHeight,
      scrollHeight: list.scrollHeight,
      count: document.getElementById('upload-count').textContent,
    };
  });
}

// Scrolls as a user would and lets the list answer the scroll.
async function scrollListTo(driver, top) {
  await driver.page.evaluate(async (scrollTop) => {
    document.getElementById('upload-list').scrollTop = scrollTop;
    for (let frame = 0; frame < 2; frame += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
  }, top);
}

// The distance from one row's top to the next one's.
function pitchOf({ rows }) {
  return rows[1].top - rows[0].top;
}

describe('a large upload list', () => {
  test('the row of the file in hand is in view, and is brought back after the user scrolled away', async () => {
    const driver = await openSignedIn({ uploads: { [pathOf(450)]: [{ hold: true }], [pathOf(451)]: [{ hold: true }] } });
    await driver.dropPaths(batchOf(600));
    let shown = await readList(driver);
    assert.equal(shown.count, '600');
    assert.deepEqual(
      shown.rows.filter((row) => row.inView && row.status === 'uploading').map((row) => [row.name, row.text]),
      [[nameOf(450), 'Uploading']],
    );

    await scrollListTo(driver, 0);
    assert.ok((await readList(driver)).rows.every((row) => row.name !== nameOf(451)), 'scrolled away from the file in hand');
    await driver.release('upload_file', { ok: {} });
    shown = await readList(driver);
    const inHand = shown.rows.find((row) => row.name === nameOf(451));
    assert.deepEqual([inHand?.status, inHand?.inView], ['uploading', true]);
    const previous = shown.rows.find((row) => row.name === nameOf(450));
    assert.deepEqual([previous?.status, previous?.text], ['complete', 'Uploaded']);
  });

  test('every row can be reached by scrolling, in order, at its place in the whole list', async () => {
    const count = 300;
    const driver = await openSignedIn({ uploads: { [pathOf(7)]: [{ err: NOT_SUPPORTED }] } });
    await driver.dropPaths(batchOf(count));
    const first = await readList(driver);
    const pitch = pitchOf(first);
    const rowHeight = first.rows[0].height;
    assert.equal(first.scrollHeight, Math.round((count - 1) * pitch + rowHeight), 'the scrolled content is as tall as every row');

    const seen = new Map();
    for (let top = 0; top < first.scrollHeight; top += first.viewHeight / 2) {
      await scrollListTo(driver, top);
      for (const { name, status, text, top: rowTop } of (await readList(driver)).rows) {
        seen.set(name, { status, text, top: rowTop });
      }
    }
    const expected = batchOf(count).map((path, index) => [
      nameOf(index),
      index === 7
        ? { status: 'failed', text: NOT_SUPPORTED.message, top: index * pitch }
        : { status: 'complete', text: 'Uploaded', top: index * pitch },
    ]);
    assert.deepEqual([...seen].sort(([, a], [, b]) => a.top - b.top), expected);
  });

  test('rows shown again after scrolling carry their latest status', async () => {
    const driver = await openSignedIn({
      uploads: {
        [pathOf(3)]: [{ err: NOT_SUPPORTED }],
        [pathOf(5)]: [{ err: NETWORK }],
        [pathOf(250)]: [{ hold: true }],
      },
    });
    await driver.dropPaths(batchOf(400));
    const pitch = pitchOf(await readList(driver));
    const cases = [
      [0, 'complete', 'Uploaded'],
      [3, 'failed', NOT_SUPPORTED.message],
      [5, 'delayed', 'Delayed'],
      [249, 'complete', 'Uploaded'],
      [250, 'uploading', 'Uploading'],
      [251, 'queued', 'Queued'],
      [399, 'queued', 'Queued'],
    ];
    // Far jumps in both directions, so that every row checked was made anew.
    for (const [index, status, text] of [...cases.slice(0, 3), ...cases.slice(3).reverse()]) {
      await scrollListTo(driver, index * pitch);
      const row = (await readList(driver)).rows.find((shown) => shown.name === nameOf(index));
      assert.deepEqual([row?.status, row?.text, row?.inView], [status, text, true], nameOf(index));
    }
  });

  test('only the rows near the view are in the document', async () => {
    const driver = await openSignedIn();
    await driver.dropPaths(batchOf(2000));
    const shown = await readList(driver);
    assert.equal(shown.count, '2000');
    const rowsInView = shown.viewHeight / pitchOf(shown);
    assert.ok(shown.rows.length <= rowsInView + 25, `${shown.rows.length} rows in the document`);
    assert.equal(shown.rows.at(-1).name, nameOf(1999));
    assert.equal(shown.rows.at(-1).inView, true);
  });

  test('rows listed while the upload view was hidden are shown when it returns', async () => {
    const driver = await openSignedIn({
      answers: { saved_email: [{ ok: 'ada@example.com' }] },
      uploads: { [pathOf(0)]: [{ hold: true }] },
    });
    await driver.dropPaths(batchOf(500));
    await driver.emit('auth-required');
    await driver.release('upload_file', { ok: {} });
    assert.equal((await driver.snapshot()).view, 'sign-in');

    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    const shown = await readList(driver);
    assert.equal(shown.count, '500');
    const last = shown.rows.find((row) => row.name === nameOf(499));
    assert.deepEqual([last?.status, last?.inView], ['complete', true]);
  });
});

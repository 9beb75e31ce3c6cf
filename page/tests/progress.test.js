import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { formatBytes } from '../assets/byte-sizes.js';
import { NETWORK, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const A = '/files/A.pdf';
const B = '/files/B.docx';

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

const progressOf = (path, sentBytes, totalBytes) =>
  ({ filename: path.split('/').pop(), filePath: path, sentBytes, totalBytes });

// The progress shown on each row in the document, and beside the status line.
function readProgress(driver) {
  return driver.page.evaluate(() => {
    const batch = document.getElementById('batch-progress');
    return {
      rows: [...document.querySelectorAll('#upload-list .upload-row')].map((row) => {
        const bar = row.querySelector('[role="progressbar"]');
        const percent = row.querySelector('.upload-percent');
        return {
          name: row.querySelector('.upload-name').textContent,
          text: row.querySelector('.upload-state').textContent,
          bar: bar ? bar.getAttribute('aria-valuenow') : null,
          percent: percent ? percent.textContent : null,
        };
      }),
      batch: batch.hidden ? null : batch.textContent,
      status: document.getElementById('status-text').textContent,
      subtitle: document.getElementById('drop-subtitle').textContent,
    };
  });
}

describe('byte counts', () => {
  const cases = [
    [0, '0 B'],
    [999, '999 B'],
    [1000, '1.0 KB'],
    [18_200_000, '18.2 MB'],
    [64_000_000, '64.0 MB'],
    // Rounds up into the next unit instead of reading "1000.0 KB".
    [999_960, '1.0 MB'],
    [52_428_800, '52.4 MB'],
    [3_500_000_000, '3.5 GB'],
  ];
  for (const [bytes, text] of cases) {
    test(`${bytes} bytes read "${text}"`, () => assert.equal(formatBytes(bytes), text));
  }
});

describe('progress of the file being sent', () => {
  test('the row shows its bar and percentage, the status line and subtitle stay as they were', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    let shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Uploading', bar: null, percent: null }], 'no bar before the first numbers');

    await driver.emit('upload-progress', progressOf(A, 0, 18_200_000));
    assert.deepEqual((await readProgress(driver)).rows[0], { name: 'A.pdf', text: 'Uploading', bar: '0', percent: '0%' });

    await driver.emit('upload-progress', progressOf(A, 7_280_000, 18_200_000));
    shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Uploading', bar: '40', percent: '40%' }]);
    assert.equal(shown.batch, '7.3 MB of 18.2 MB');
    assert.equal(shown.status, 'Uploading 1 of 1: A.pdf');
    assert.equal(shown.subtitle, 'A.pdf');

    await driver.emit('upload-progress', progressOf(A, 18_200_000, 18_200_000));
    assert.deepEqual((await readProgress(driver)).rows[0], { name: 'A.pdf', text: 'Uploading', bar: '100', percent: '100%' });

    await driver.release('upload_file', { ok: { size_bytes: 18_200_000 } });
    shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Uploaded', bar: null, percent: null }]);
    assert.equal(shown.batch, null, 'the batch bytes go with the batch');
  });

  test('the batch bytes count every file, whole once all sizes are known', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }], [B]: [{ hold: true }] } });
    await driver.dropPaths([A, B]);
    assert.equal((await readProgress(driver)).batch, '0 B sent');
    await driver.emit('upload-progress', progressOf(A, 500, 1000));
    assert.equal((await readProgress(driver)).batch, '500 B sent', "B's size is not known yet");
    await driver.release('upload_file', { ok: { size_bytes: 1000 } });
    await driver.emit('upload-progress', progressOf(B, 1000, 3000));
    const shown = await readProgress(driver);
    assert.equal(shown.batch, '2.0 KB of 4.0 KB');
    assert.deepEqual(shown.rows.map((row) => row.bar), [null, '33']);
  });

  test('files that failed for good or were cancelled leave the batch bytes', async () => {
    const C = '/files/C.txt';
    const driver = await openSignedIn({
      uploads: { [A]: [{ err: { type: 'File', message: 'File type not supported.' } }], [B]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B, C]);
    await driver.page.evaluate(() => {
      [...document.querySelectorAll('.upload-row')].find((row) => row.dataset.path.endsWith('C.txt'))
        .querySelector('.upload-cancel').click();
    });
    await driver.emit('upload-progress', progressOf(B, 500, 1000));
    assert.equal((await readProgress(driver)).batch, '500 B of 1.0 KB');
  });

  test('another attempt starts from 0, and a file waiting for it shows no bar', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }, { hold: true }] } });
    await driver.dropPaths([A]);
    await driver.emit('upload-progress', progressOf(A, 600, 1000));
    await driver.release('upload_file', { err: NETWORK });
    let shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Delayed', bar: null, percent: null }]);
    assert.equal(shown.batch, '0 B of 1.0 KB', 'bytes of a failed attempt no longer count as sent');

    await driver.advance(15000);
    await driver.emit('upload-progress', progressOf(A, 100, 1000));
    shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Uploading', bar: '10', percent: '10%' }]);
  });

  test('events of a path outside the batch change nothing', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    await driver.emit('upload-progress', progressOf('/elsewhere/other.pdf', 10, 20));
    await driver.emit('upload-progress', null);
    const shown = await readProgress(driver);
    assert.deepEqual(shown.rows, [{ name: 'A.pdf', text: 'Uploading', bar: null, percent: null }]);
    assert.equal(shown.batch, '0 B sent');
    assert.deepEqual(driver.errors, []);
  });
});

describe("the batch's speed and time left", () => {
  const SIZE = 64_000_000;
  const PER_SECOND = 2_100_000;

  // Sends PER_SECOND more each second, from `seconds` on, and answers the text then.
  async function sendFor(driver, fromSecond, toSecond) {
    const texts = [];
    for (let second = fromSecond + 1; second <= toSecond; second += 1) {
      await driver.advance(1000);
      await driver.emit('upload-progress', progressOf(A, second * PER_SECOND, SIZE));
      texts.push((await readProgress(driver)).batch);
    }
    return texts;
  }

  test('the speed once a second of bytes is in, the time left once steady, neither while nothing moves', async () => {
    const driver = await openSignedIn({ answers: { file_sizes: [{ ok: [SIZE] }] }, uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    await driver.emit('upload-progress', progressOf(A, 0, SIZE));
    assert.equal((await readProgress(driver)).batch, '0 B of 64.0 MB', 'no speed yet');

    assert.deepEqual(await sendFor(driver, 0, 6), [
      '2.1 MB of 64.0 MB \u00b7 2.1 MB/s',
      '4.2 MB of 64.0 MB \u00b7 2.1 MB/s',
      '6.3 MB of 64.0 MB \u00b7 2.1 MB/s',
      '8.4 MB of 64.0 MB \u00b7 2.1 MB/s',
      '10.5 MB of 64.0 MB \u00b7 2.1 MB/s',
      '12.6 MB of 64.0 MB \u00b7 2.1 MB/s \u00b7 about 25 s left',
    ]);

    await driver.advance(3000);
    await driver.emit('upload-progress', progressOf(A, 6 * PER_SECOND, SIZE));
    assert.equal((await readProgress(driver)).batch, '12.6 MB of 64.0 MB', 'stalled: no speed, no time');
  });

  test('the time left counts the files still queued', async () => {
    const driver = await openSignedIn({
      answers: { file_sizes: [{ ok: [SIZE, 126_000_000] }] },
      uploads: { [A]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B]);
    await driver.emit('upload-progress', progressOf(A, 0, SIZE));
    const texts = await sendFor(driver, 0, 6);
    // (190.0 MB - 12.6 MB) at 2.1 MB/s: 84.5 s.
    assert.equal(texts.at(-1), '12.6 MB of 190.0 MB \u00b7 2.1 MB/s \u00b7 about 1 min left');
  });
  test('a pause hides the speed at once, and after it the speed is measured afresh', async () => {
    const driver = await openSignedIn({
      answers: { file_sizes: [{ ok: [SIZE] }] },
      uploads: { [A]: [{ hold: true }, { hold: true }] },
    });
    await driver.dropPaths([A]);
    await driver.emit('upload-progress', progressOf(A, 0, SIZE));
    await sendFor(driver, 0, 6);

    await driver.click('#pause-uploads');
    assert.equal((await readProgress(driver)).batch, '0 B of 64.0 MB', 'the stopped file goes back to its start');
    await driver.advance(4000);

    await driver.click('#resume-batch');
    await driver.emit('upload-progress', progressOf(A, 0, SIZE));
    assert.deepEqual(await sendFor(driver, 0, 2), [
      '2.1 MB of 64.0 MB \u00b7 2.1 MB/s',
      '4.2 MB of 64.0 MB \u00b7 2.1 MB/s',
    ], 'the seconds before the pause and the pause itself do not count');
  });
});

describe("the batch's bytes from its start", () => {
  test('one call for the whole batch, with its files, and "of" the total before anything is sent', async () => {
    const ZIPPED = '/tmp/unpacked/C.png';
    const driver = await openSignedIn({
      answers: {
        // The expansion lists one file twice; it is asked about, and counted, once.
        expand_upload_paths: [{ ok: [A, ZIPPED, B, ZIPPED] }],
        file_sizes: [{ ok: [18_200_000, 800_000, 45_000_000] }],
      },
      uploads: { [A]: [{ hold: true }] },
    });
    await driver.dropPaths([A, '/files/photos.zip', B]);
    assert.deepEqual((await driver.calls('file_sizes')).map((call) => call.args), [{ paths: [A, ZIPPED, B] }]);
    assert.equal((await readProgress(driver)).batch, '0 B of 64.0 MB');

    await driver.emit('upload-progress', progressOf(A, 18_200_000, 18_200_000));
    assert.equal((await readProgress(driver)).batch, '18.2 MB of 64.0 MB');
  });

  const unknownCases = [
    ['the call fails', { err: { type: 'Internal', message: 'No.' } }],
    ['the answer is not a list', { ok: null }],
    ['the answer has another length', { ok: [1000] }],
  ];
  for (const [name, answer] of unknownCases) {
    test(`${name}: the bytes count what has been sent`, async () => {
      const driver = await openSignedIn({ answers: { file_sizes: [answer] }, uploads: { [A]: [{ hold: true }] } });
      await driver.dropPaths([A, B]);
      await driver.emit('upload-progress', progressOf(A, 500, 1000));
      assert.equal((await readProgress(driver)).batch, '500 B sent');
      assert.deepEqual(await driver.calls('upload_file').then((calls) => calls.map((call) => call.args.filePath)), [A], 'the batch goes on');
    });
  }

  test('a size the core could not tell is learnt when its file starts', async () => {
    const driver = await openSignedIn({
      answers: { file_sizes: [{ ok: [1000, null] }] },
      uploads: { [A]: [{ hold: true }], [B]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B]);
    assert.equal((await readProgress(driver)).batch, '0 B sent');
    await driver.release('upload_file', { ok: { size_bytes: 1000 } });
    await driver.emit('upload-progress', progressOf(B, 1000, 3000));
    assert.equal((await readProgress(driver)).batch, '2.0 KB of 4.0 KB');
  });

  test('a file that cannot be read leaves the total once it fails', async () => {
    const driver = await openSignedIn({
      answers: { file_sizes: [{ ok: [null, 1000] }] },
      uploads: { [A]: [{ err: { type: 'File', message: 'File not found: A.pdf' } }], [B]: [{ hold: true }] },
    });
    await driver.dropPaths([A, B]);
    assert.equal((await readProgress(driver)).batch, '0 B of 1.0 KB');
  });
});

describe('painting progress', () => {
  test('many events before a frame are painted once, with the latest numbers', async () => {
    const driver = await openSignedIn({ uploads: { [A]: [{ hold: true }] } });
    await driver.dropPaths([A]);
    await driver.emit('upload-progress', progressOf(A, 0, 1000));
    const beforeFrame = await driver.page.evaluate((path) => {
      window.__barWrites = 0;
      const bar = document.querySelector('.upload-row [role="progressbar"]');
      new MutationObserver((records) => { window.__barWrites += records.length; })
        .observe(bar, { attributes: true, attributeFilter: ['aria-valuenow'] });
      for (let sent = 1; sent <= 50; sent += 1) {
        window.__mock.emit('upload-progress', { filename: 'A.pdf', filePath: path, sentBytes: sent * 10, totalBytes: 1000 });
      }
      return {
        bar: bar.getAttribute('aria-valuenow'),
        batch: document.getElementById('batch-progress').textContent,
      };
    }, A);
    assert.deepEqual(beforeFrame, { bar: '0', batch: '0 B of 1.0 KB' }, 'nothing is written before the frame');
    await driver.settle();
    const afterFrame = await driver.page.evaluate(() => ({
      bar: document.querySelector('.upload-row [role="progressbar"]').getAttribute('aria-valuenow'),
      writes: window.__barWrites,
    }));
    assert.deepEqual(afterFrame, { bar: '50', writes: 1 });
    assert.equal((await readProgress(driver)).batch, '500 B of 1.0 KB');
  });

  test('progress keeps the rows one line of one height and leaves the list where the user scrolled it', async () => {
    const paths = Array.from({ length: 60 }, (_, index) => `/batch/file-${index}.txt`);
    const driver = await openSignedIn({ uploads: { [paths[5]]: [{ hold: true }] } });
    await driver.dropPaths(paths);
    await driver.emit('upload-progress', progressOf(paths[5], 400, 1000));
    const heights = await driver.page.evaluate(() =>
      [...new Set([...document.querySelectorAll('#upload-list .upload-row')].map((row) => row.getBoundingClientRect().height))]);
    assert.equal(heights.length, 1, `rows of one height: ${heights}`);

    const scrolledTo = await driver.page.evaluate(() => {
      const list = document.getElementById('upload-list');
      list.scrollTop = list.scrollHeight;
      return list.scrollTop;
    });
    await driver.settle();
    await driver.emit('upload-progress', progressOf(paths[5], 800, 1000));
    assert.ok(scrolledTo > 0);
    assert.equal(await driver.page.evaluate(() => document.getElementById('upload-list').scrollTop), scrolledTo);
  });
});

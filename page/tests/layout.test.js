import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { NETWORK, SIGNED_IN, harnessForThisFile } from './support/harness.js';
import { historyEntry } from './support/history.js';

const harness = harnessForThisFile();

// The window as it opens on a 1366x768 laptop screen.
const LAPTOP = { width: 820, height: 699 };
const NORMAL = { width: 820, height: 900 };

const LONG_NAME = 'Quarterly board report with appendices, final version approved by finance and the board (3).pdf';
// Near the 255 bytes a file name may take.
const LONGEST_NAME = `${'Quarterly board report with appendices, final version approved by finance, '.repeat(3)}(3).pdf`;
const GIVEN_UP = { type: 'File', message: 'File type not supported.' };
const LONG_MESSAGE = `The server refused this file: ${'the upload was rejected for a reason given at length, '.repeat(4)}end.`;

function openSignedIn(script = {}, size = NORMAL) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } }, size);
}

// The parts whose places the user's eye holds on to, in window pixels.
function readPlaces(driver) {
  return driver.page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    return {
      dropZoneHeight: box('#drop-zone').height,
      listTop: box('#upload-list-panel').top,
      statusBarBottom: box('.statusbar').bottom,
      menuButton: [box('#menu-button').top, box('#menu-button').bottom, box('#menu-button').right],
      window: [window.innerWidth, window.innerHeight],
      subtitleLines: Math.round(box('#drop-subtitle').height / parseFloat(getComputedStyle(document.getElementById('drop-subtitle')).lineHeight)),
    };
  });
}

describe('a window 699 pixels tall', () => {
  test('the offer, a running batch and a long name leave the status bar and the settings button in the window', async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: ['/old/a.pdf', '/old/b.pdf'] }] },
      uploads: { [`/docs/${LONGEST_NAME}`]: [{ hold: true }] },
    }, LAPTOP);
    await driver.dropPaths([`/docs/${LONGEST_NAME}`, '/docs/notes.md']);
    const shown = await driver.page.evaluate(() => ({
      offer: !document.getElementById('resume-panel').hidden,
      cancel: !document.getElementById('cancel-uploads').hidden,
    }));
    assert.deepEqual(shown, { offer: true, cancel: true });
    const places = await readPlaces(driver);
    assert.ok(places.statusBarBottom <= LAPTOP.height, `the status bar ends at ${places.statusBarBottom}`);
    const [top, bottom, right] = places.menuButton;
    assert.ok(top >= 0 && bottom <= LAPTOP.height && right <= LAPTOP.width, `the settings button at ${places.menuButton}`);
  });
});

describe('the drop zone holds still', () => {
  // Each display of a batch's life, in turn, on one page.
  const steps = [
    ['ready', async () => {}],
    ['a drag over it', (driver) => driver.emit('drag-over', null)],
    ['files being prepared', async (driver) => {
      await driver.emit('drag-leave', null);
      await driver.dropPaths(['/docs']);
    }],
    ['a long name being sent', (driver) => driver.release('expand_upload_paths', {
      ok: [`/docs/${LONG_NAME}`, '/docs/retried.pdf', '/docs/refused.pdf'],
    })],
    ['a wait to retry', (driver) => driver.release('upload_file', { ok: {} })],
    // Four retries, 15 + 30 + 60 + 120 s apart; the summary stays 5 s.
    ['the summary of failures', (driver) => driver.advance(225_000)],
    ['a long message', (driver) => driver.emit('opened-files-ready')],
    ['a cancelled batch', async (driver) => {
      await driver.dropPaths(['/docs/last.pdf']);
      await driver.click('#cancel-uploads');
    }],
    ['ready again', (driver) => driver.advance(5000)],
  ];
  for (const size of [NORMAL, LAPTOP]) {
    test(`through a batch at ${size.width}x${size.height}: one height, and the list starts where it did`, async () => {
      const driver = await openSignedIn({
        answers: {
          expand_upload_paths: [{ hold: true }, { ok: ['/docs/last.pdf'] }],
          drain_opened_files: [{ ok: [] }, { err: { type: 'File', message: LONG_MESSAGE } }],
        },
        uploads: {
          [`/docs/${LONG_NAME}`]: [{ hold: true }],
          '/docs/retried.pdf': [{ err: NETWORK }],
          '/docs/refused.pdf': [{ err: GIVEN_UP }],
          '/docs/last.pdf': [{ hold: true }],
        },
      }, size);
      const seen = [];
      for (const [display, reach] of steps) {
        await reach(driver);
        const { dropZoneHeight, listTop, subtitleLines } = await readPlaces(driver);
        seen.push({ display, title: (await driver.snapshot()).dropZone.title, dropZoneHeight, listTop, subtitleLines });
      }
      const first = seen[0];
      assert.deepEqual(
        seen.map(({ display, dropZoneHeight, listTop }) => ({ display, dropZoneHeight, listTop })),
        seen.map(({ display }) => ({ display, dropZoneHeight: first.dropZoneHeight, listTop: first.listTop })),
      );
      assert.deepEqual(seen.map(({ title }) => title), [
        'Drop files here', 'Release to upload', 'Preparing files', 'Uploading 1 of 3', 'Uploading 2 of 3',
        '2 failed', 'Could not open files', '1 cancelled', 'Drop files here',
      ]);
      const lines = Object.fromEntries(seen.map(({ display, subtitleLines }) => [display, subtitleLines]));
      assert.equal(lines['a long name being sent'], 2, 'room for two lines kept');
    });
  }

  test('a long name in the subtitle is one line, cut, and whole in its tooltip; a long message two lines at most', async () => {
    const driver = await openSignedIn({
      answers: { drain_opened_files: [{ ok: [] }, { err: { type: 'File', message: LONG_MESSAGE } }] },
      uploads: { [`/docs/${LONG_NAME}`]: [{ hold: true }] },
    });
    const readSubtitle = () => driver.page.evaluate(() => {
      const subtitle = document.getElementById('drop-subtitle');
      const range = document.createRange();
      range.selectNodeContents(subtitle);
      const lineTops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
      return {
        lines: lineTops.size,
        linesShown: Math.round(subtitle.clientHeight / parseFloat(getComputedStyle(subtitle).lineHeight)),
        cut: subtitle.scrollWidth > subtitle.clientWidth || subtitle.scrollHeight > subtitle.clientHeight,
        tooltip: subtitle.title,
      };
    });
    await driver.dropPaths([`/docs/${LONG_NAME}`]);
    const name = await readSubtitle();
    assert.deepEqual([name.lines, name.cut, name.tooltip], [1, true, LONG_NAME]);
    await driver.click('#cancel-uploads');
    await driver.emit('opened-files-ready');
    const message = await readSubtitle();
    assert.deepEqual([message.linesShown, message.cut, message.tooltip], [2, true, LONG_MESSAGE]);
    assert.ok(message.lines > 2, `${message.lines} lines laid out`);
  });
});

describe('long names in the list', () => {
  test('are cut in the middle, so that names that differ at the end can be told apart; the tooltip has the path', async () => {
    const paths = [
      ...['/a/', '/b/'].map((folder, index) => `${folder}${LONG_NAME.replace('(3)', `(${index + 2})`)}`),
      // The cut falls on a space, which must not stand after the ellipsis.
      `/c/${LONG_NAME.replace('(3).pdf', 'signed (13).pdf')}`,
    ];
    const driver = await openSignedIn();
    await driver.dropPaths(paths);
    const names = await driver.page.evaluate(() => [...document.querySelectorAll('.upload-name')].map((name) => {
      const [start, end] = name.children;
      const box = name.getBoundingClientRect();
      const endBox = end.getBoundingClientRect();
      return {
        startCut: start.scrollWidth > start.clientWidth,
        endInSight: endBox.right <= box.right + 0.5 && endBox.width > 0,
        end: end.textContent,
        tooltip: name.title,
      };
    }));
    assert.deepEqual(names, [
      { startCut: true, endInSight: true, end: 'he board (2).pdf', tooltip: paths[0] },
      { startCut: true, endInSight: true, end: 'he board (3).pdf', tooltip: paths[1] },
      { startCut: true, endInSight: true, end: 'signed (13).pdf', tooltip: paths[2] },
    ]);
  });
});

describe('the history view', () => {
  for (const size of [NORMAL, LAPTOP]) {
    test(`at ${size.width}x${size.height}: a long record scrolls inside its list, the status bar keeps its place, and every entry is one height`, async () => {
      const history = [
        historyEntry({ name: LONGEST_NAME, outcome: 'failed', message: LONG_MESSAGE, graphName: 'Quarterly research notes for the whole board of directors' }),
        ...Array.from({ length: 300 }, (_, index) => historyEntry({ name: `file-${index}.pdf`, minutesAgo: index })),
      ];
      const driver = await openSignedIn({ history }, size);
      await driver.openHistory();
      const read = await driver.page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect();
        const list = document.getElementById('history-list');
        const rows = [...list.querySelectorAll('.history-row')];
        const first = rows[0];
        const [nameStart, nameEnd] = first.querySelector('.history-name').children;
        const inRow = (part) => box(part).right <= box(first).right + 0.5 && box(part).left >= box(first).left - 0.5;
        return {
          listScrolls: list.scrollHeight > list.clientHeight,
          rowHeights: new Set(rows.map((row) => box(row).height)).size,
          nameCut: nameStart.scrollWidth > nameStart.clientWidth && box(nameEnd).width > 0,
          partsInRow: [...first.querySelectorAll('.history-time, .history-show, .history-send-again, .history-outcome')].every(inRow),
          page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
          statusBarBottom: box(document.querySelector('.statusbar')).bottom,
          listBottom: box(list).bottom,
          statusBarTop: box(document.querySelector('.statusbar')).top,
        };
      });
      assert.deepEqual(
        { listScrolls: read.listScrolls, rowHeights: read.rowHeights, nameCut: read.nameCut, partsInRow: read.partsInRow, page: read.page },
        { listScrolls: true, rowHeights: 1, nameCut: true, partsInRow: true, page: [size.width, size.height] },
      );
      assert.ok(read.statusBarBottom <= size.height, `the status bar ends at ${read.statusBarBottom}`);
      assert.ok(read.listBottom <= read.statusBarTop, 'the list ends above the status bar');
    });
  }
});

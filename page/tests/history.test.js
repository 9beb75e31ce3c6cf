import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';
import { historyEntry, readHistoryRows } from './support/history.js';

const harness = harnessForThisFile();

const REPORT = historyEntry({ name: 'report.pdf', minutesAgo: 2 });
const REFUSED = historyEntry({ name: 'setup.exe', minutesAgo: 5, outcome: 'failed', message: 'File type not supported.' });
const SKIPPED = historyEntry({ name: 'Report notes.md', minutesAgo: 90, outcome: 'skipped', graphName: 'Archive' });
const STOPPED = historyEntry({ name: 'interview.mov', minutesAgo: 3000, outcome: 'cancelled' });
const FROM_ZIP = historyEntry({
  name: 'scan.png',
  minutesAgo: 4000,
  outcome: 'failed',
  path: '/tmp/corvane-uploads-1000/photos-1735689600000/scan.png',
  archivePath: '/files/photos.zip',
  entryName: 'march/scan.png',
});
const RECORD = [REPORT, REFUSED, SKIPPED, STOPPED, FROM_ZIP];

function openSignedIn(script = {}) {
  return harness.open({ history: RECORD, ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

async function openHistory(script) {
  const driver = await openSignedIn(script);
  await driver.openHistory();
  return driver;
}

const historyQueries = async (driver) => (await driver.calls('upload_history')).map((call) => call.args);
const uploadCalls = async (driver) => (await driver.calls('upload_file')).map((call) => call.args);
const names = async (driver) => (await readHistoryRows(driver)).map((row) => row.name);

function readView(driver) {
  return driver.page.evaluate(() => {
    const shown = (id) => document.getElementById(id).checkVisibility();
    const empty = document.getElementById('history-empty');
    return {
      history: shown('history-view'),
      upload: shown('drop-zone'),
      focus: document.activeElement?.id || document.activeElement?.className,
      count: document.getElementById('history-count').textContent,
      empty: empty.hidden ? null : empty.textContent,
    };
  });
}

async function press(driver, key) {
  await driver.page.keyboard.press(key);
  await driver.settle();
}

async function typeSearch(driver, text) {
  await driver.page.type('#history-search', text);
  await driver.advance(200);
}

describe('opening the history', () => {
  test('the settings menu opens the record, newest first: name, graph, time and outcome', async () => {
    const driver = await openHistory();
    assert.deepEqual(await historyQueries(driver), [{ onlyFailed: false, search: '' }]);
    assert.deepEqual(await readHistoryRows(driver), [
      { name: 'report.pdf', graph: 'Research', time: '2 min ago', outcome: 'Uploaded', buttons: ['Show in folder'] },
      { name: 'setup.exe', graph: 'Research', time: '5 min ago', outcome: 'Failed: File type not supported.', buttons: ['Send again', 'Show in folder'] },
      { name: 'Report notes.md', graph: 'Archive', time: '1 hour ago', outcome: 'Already in Archive', buttons: ['Show in folder'] },
      { name: 'interview.mov', graph: 'Research', time: '2 days ago', outcome: 'Cancelled', buttons: ['Send again', 'Show in folder'] },
      { name: 'scan.png', graph: 'Research', time: '2 days ago', outcome: 'Failed', buttons: ['Send again', 'Show in folder'] },
    ]);
    assert.deepEqual(await readView(driver), { history: true, upload: false, focus: 'history-search', count: '5', empty: null });
  });

  test('each opening shows the whole record again, whatever was searched last time', async () => {
    const driver = await openHistory();
    await driver.click('#history-failed-only');
    await typeSearch(driver, 'scan');
    await press(driver, 'Escape');
    await press(driver, 'Escape');
    await driver.openHistory();
    const query = await driver.page.evaluate(() => [
      document.getElementById('history-search').value,
      document.getElementById('history-failed-only').checked,
    ]);
    assert.deepEqual(query, ['', false]);
    assert.deepEqual((await historyQueries(driver)).at(-1), { onlyFailed: false, search: '' });
    assert.equal((await readHistoryRows(driver)).length, RECORD.length);
  });

  const empties = [
    { name: 'an empty record', history: [], act: async () => {}, text: 'No uploads yet' },
    { name: 'no failure', history: [REPORT], act: (driver) => driver.click('#history-failed-only'), text: 'No failed uploads' },
    { name: 'no name found', history: [REPORT], act: (driver) => typeSearch(driver, 'zz'), text: 'No uploads whose name contains \u201czz\u201d' },
    {
      name: 'no failure found by name',
      history: [REFUSED],
      act: async (driver) => {
        await driver.click('#history-failed-only');
        await typeSearch(driver, 'zz');
      },
      text: 'No failed uploads whose name contains \u201czz\u201d',
    },
  ];
  for (const { name, history, act, text } of empties) {
    test(`${name}: "${text}"`, async () => {
      const driver = await openHistory({ history });
      await act(driver);
      const view = await readView(driver);
      assert.deepEqual([view.empty, view.count], [text, '0']);
      assert.deepEqual(await readHistoryRows(driver), []);
    });
  }

  test('a record that cannot be read says why, in the view and on the status line', async () => {
    const failure = { type: 'Internal', message: 'The history could not be read.' };
    const driver = await openHistory({ answers: { upload_history: [{ err: failure }] } });
    assert.equal((await readView(driver)).empty, failure.message);
    assert.deepEqual([(await driver.snapshot()).status, (await driver.snapshot()).statusKind], [failure.message, 'error']);
  });
});

describe('finding an entry', () => {
  test('the search asks the core once the typing pauses, and shows what it finds', async () => {
    const driver = await openHistory();
    await driver.page.type('#history-search', 'REPORT');
    await driver.advance(199);
    assert.equal((await historyQueries(driver)).length, 1, 'not while typing');
    await driver.advance(1);
    assert.deepEqual((await historyQueries(driver)).slice(1), [{ onlyFailed: false, search: 'REPORT' }]);
    assert.deepEqual(await names(driver), ['report.pdf', 'Report notes.md']);
    assert.equal((await readView(driver)).count, '2');
  });

  test('Failed only asks at once, and goes with the search', async () => {
    const driver = await openHistory();
    await driver.click('#history-failed-only');
    assert.deepEqual(await names(driver), ['setup.exe', 'scan.png']);
    await typeSearch(driver, ' scan ');
    assert.deepEqual((await historyQueries(driver)).slice(1), [{ onlyFailed: true, search: '' }, { onlyFailed: true, search: 'scan' }]);
    assert.deepEqual(await names(driver), ['scan.png']);
  });

  test('only the latest reading is shown, whatever order the answers come in', async () => {
    const driver = await openHistory({ answers: { upload_history: [{ ok: RECORD }, { hold: true }, { ok: [REFUSED] }] } });
    await typeSearch(driver, 'x');
    await driver.click('#history-failed-only');
    await driver.release('upload_history', { ok: [REPORT] });
    assert.deepEqual(await names(driver), ['setup.exe']);
  });
});

describe('the times', () => {
  // The user's own language and time zone decide how dates read; these are
  // a British user's in Paris.
  async function openInParis(history) {
    const driver = await openSignedIn({ history });
    // The harness ends the session, and with it the overrides, at the next test.
    driver.cdp ??= await driver.page.createCDPSession();
    const { cdp } = driver;
    await cdp.send('Emulation.setLocaleOverride', { locale: 'en-GB' });
    await cdp.send('Emulation.setTimezoneOverride', { timezoneId: 'Europe/Paris' });
    await driver.openHistory();
    return driver;
  }

  const MINUTE = 1;
  const HOUR = 60 * MINUTE;
  const DAY = 24 * HOUR;
  const ages = [
    [0, 'just now'],
    [0.99 * MINUTE, 'just now'],
    [-5 * MINUTE, 'just now'],
    [MINUTE, '1 min ago'],
    [59 * MINUTE, '59 min ago'],
    [HOUR, '1 hour ago'],
    [23 * HOUR + 59 * MINUTE, '23 hours ago'],
    [DAY, '1 day ago'],
    [6 * DAY, '6 days ago'],
    [7 * DAY, '25 Dec 2024'],
    [400 * DAY, '28 Nov 2023'],
  ];
  test('read as people say them, and as dates after a week', async () => {
    const history = ages.map(([minutesAgo], index) => historyEntry({ name: `file-${index}.pdf`, minutesAgo }));
    const driver = await openInParis(history);
    assert.deepEqual((await readHistoryRows(driver)).map((row) => row.time), ages.map(([, time]) => time));
  });

  test('the exact time is in the tooltip and in what a screen reader is told, and the words keep up with the clock', async () => {
    const driver = await openInParis([historyEntry({ name: 'report.pdf', minutesAgo: 2 })]);
    const read = () => driver.page.evaluate(() => {
      const time = document.querySelector('.history-time');
      return { text: time.textContent, tooltip: time.title, label: document.querySelector('.history-row').getAttribute('aria-label') };
    });
    assert.deepEqual(await read(), {
      text: '2 min ago',
      tooltip: 'Wednesday, 1 January 2025 at 00:58',
      label: 'report.pdf, Uploaded, Research, 2 min ago, Wednesday, 1 January 2025 at 00:58',
    });
    await driver.advance(60_000);
    assert.equal((await read()).text, '3 min ago');
  });
});

describe('what an entry offers', () => {
  const shows = [
    { name: 'a file', entry: 'report.pdf', path: REPORT.path },
    { name: 'a file unpacked from a ZIP, by its archive', entry: 'scan.png', path: FROM_ZIP.archivePath },
  ];
  for (const { name, entry, path } of shows) {
    test(`Show in folder asks the core to show ${name}`, async () => {
      const driver = await openHistory();
      await driver.click(`.history-row[data-id="${entry}"] .history-show`);
      assert.deepEqual((await driver.calls('show_in_folder')).map((call) => call.args), [{ path }]);
      assert.equal((await readView(driver)).history, true, 'the view stays');
    });
  }

  test('a file that cannot be shown says why on the status line', async () => {
    const missing = { type: 'File', message: 'File not found: /files/report.pdf' };
    const driver = await openHistory({ answers: { show_in_folder: [{ err: missing }] } });
    await driver.click('.history-row[data-id="report.pdf"] .history-show');
    const shown = await driver.snapshot();
    assert.deepEqual([shown.status, shown.statusKind], [missing.message, 'error']);
  });

  test('Send again goes back to the upload view and sends the file as a batch, without the check', async () => {
    const driver = await openHistory({ alreadySent: { [REFUSED.path]: { graphId: 'g-research', graphName: 'Research', sentAt: REFUSED.at } } });
    await driver.click('.history-row[data-id="setup.exe"] .history-send-again');
    assert.deepEqual((await uploadCalls(driver)).map((call) => [call.filePath, call.skipAlreadySent]), [[REFUSED.path, false]]);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows, [{ name: 'setup.exe', status: 'complete', text: 'Uploaded' }]);
    assert.equal(shown.status, '1 file uploaded');
    const view = await readView(driver);
    assert.deepEqual([view.history, view.upload, view.focus], [false, true, 'drop-zone']);
  });

  test('sent again during a batch, the file goes next, and files dropped meanwhile keep the check', async () => {
    const driver = await openSignedIn({ uploads: { '/files/first.pdf': [{ hold: true }] } });
    await driver.dropPaths(['/files/first.pdf']);
    await driver.openHistory();
    await driver.click('.history-row[data-id="interview.mov"] .history-send-again');
    await driver.dropPaths(['/files/dropped.pdf']);
    await driver.release('upload_file', { ok: {} });
    assert.deepEqual((await uploadCalls(driver)).map((call) => [call.filePath, call.skipAlreadySent]), [
      ['/files/first.pdf', true], [STOPPED.path, false], ['/files/dropped.pdf', true],
    ]);
  });
});

describe('clearing the history', () => {
  test('asks first; Clear empties the record and the view', async () => {
    const driver = await openHistory();
    await driver.click('#clear-history');
    assert.deepEqual(await driver.calls('clear_upload_history'), [], 'nothing cleared before the answer');
    assert.equal((await readView(driver)).focus, 'clear-history-keep');
    await driver.click('#clear-history-confirm');
    assert.equal((await driver.calls('clear_upload_history')).length, 1);
    assert.deepEqual(await readHistoryRows(driver), []);
    const view = await readView(driver);
    assert.deepEqual([view.empty, view.count, view.focus], ['No uploads yet', '0', 'clear-history']);
    assert.equal((await driver.snapshot()).status, 'History cleared');
  });

  const keeps = [
    ['Keep', (driver) => driver.click('#clear-history-keep')],
    ['Escape', (driver) => press(driver, 'Escape')],
  ];
  for (const [name, keep] of keeps) {
    test(`${name} keeps the record and stays in the view`, async () => {
      const driver = await openHistory();
      await driver.click('#clear-history');
      await keep(driver);
      assert.deepEqual(await driver.calls('clear_upload_history'), []);
      assert.equal((await readHistoryRows(driver)).length, RECORD.length);
      const question = await driver.page.evaluate(() => document.getElementById('clear-history-question').hidden);
      const view = await readView(driver);
      assert.deepEqual([question, view.history, view.focus], [true, true, 'clear-history']);
    });
  }

  test('a record that cannot be cleared stays, and the status line says why', async () => {
    const driver = await openHistory({ answers: { clear_upload_history: [{ err: { type: 'Internal', message: 'State lock failed' } }] } });
    await driver.click('#clear-history');
    await driver.click('#clear-history-confirm');
    assert.equal((await readHistoryRows(driver)).length, RECORD.length);
    assert.equal((await driver.snapshot()).status, 'State lock failed');
  });
});

describe('leaving the history', () => {
  const ways = [
    ['the Back button', (driver) => driver.click('#history-back')],
    ['Escape in the empty search', (driver) => press(driver, 'Escape')],
    ['Escape on an entry', async (driver) => {
      await driver.page.focus('.history-row');
      await press(driver, 'Escape');
    }],
  ];
  for (const [name, leave] of ways) {
    test(`${name} goes back to the upload view, the focus on the settings button`, async () => {
      const driver = await openHistory();
      await leave(driver);
      const view = await readView(driver);
      assert.deepEqual([view.history, view.upload, view.focus], [false, true, 'menu-button']);
    });
  }

  test('Escape in a search empties it first, and leaves at the next press', async () => {
    const driver = await openHistory();
    await typeSearch(driver, 'scan');
    await press(driver, 'Escape');
    assert.equal((await readView(driver)).history, true);
    assert.deepEqual(await names(driver), RECORD.map((entry) => entry.name));
    await press(driver, 'Escape');
    assert.equal((await readView(driver)).history, false);
  });

  test('Escape that closes the settings menu leaves the view alone', async () => {
    const driver = await openHistory();
    await driver.page.focus('#menu-button');
    await press(driver, 'Enter');
    await press(driver, 'Escape');
    const view = await readView(driver);
    assert.deepEqual([(await driver.snapshot()).menuHidden, view.history], [true, true]);
  });

  test('a batch goes on while the view is open, and shows as it is on return', async () => {
    const driver = await openSignedIn({ uploads: { '/files/a.pdf': [{ hold: true }] } });
    await driver.dropPaths(['/files/a.pdf', '/files/b.pdf']);
    await driver.openHistory();
    assert.equal((await driver.snapshot()).status, 'Uploading 1 of 2: a.pdf', 'the status line stays in sight');
    await driver.release('upload_file', { ok: {} });
    await driver.click('#history-back');
    const shown = await driver.snapshot();
    assert.deepEqual(shown.rows.map((row) => row.text), ['Uploaded', 'Uploaded']);
    assert.equal(shown.dropZone.title, '2 files uploaded');
  });

  const arrivals = [
    ['files dragged over the window', (driver) => driver.emit('drag-over', null), 'Release to upload'],
    ['files dropped on the window', (driver) => driver.dropPaths(['/files/a.pdf']), 'Uploaded'],
    ['files opened with the app', (driver) => driver.emit('opened-files-ready'), 'Uploaded'],
  ];
  for (const [name, arrive, title] of arrivals) {
    test(`${name} bring the upload view back, the focus on the drop zone`, async () => {
      const driver = await openHistory({ answers: { drain_opened_files: [{ ok: [] }, { ok: ['/files/a.pdf'] }] } });
      await arrive(driver);
      const view = await readView(driver);
      assert.deepEqual([view.history, view.upload, view.focus], [false, true, 'drop-zone']);
      assert.equal((await driver.snapshot()).dropZone.title, title);
    });
  }

  const signOuts = [
    ['a sign-out from the settings menu', async (driver) => {
      await driver.click('#menu-button');
      await driver.click('#sign-out-button');
    }, true],
    ['a sign-out from the tray', async (driver) => {
      await driver.emit('signed-out');
      await driver.emit('auth-required');
    }, true],
    ['an expired session', (driver) => driver.emit('auth-required'), false],
  ];
  for (const [name, signOut, forgets] of signOuts) {
    test(`${name} leaves no history view behind${forgets ? ', nor any of its entries' : ''}`, async () => {
      const driver = await openHistory();
      await signOut(driver);
      assert.equal((await driver.snapshot()).view, 'sign-in');
      assert.equal((await readHistoryRows(driver)).length, forgets ? 0 : RECORD.length);
      await driver.page.type('#email', 'ada@example.com');
      await driver.page.type('#password', 'pw');
      await driver.click('#sign-in');
      const view = await readView(driver);
      assert.deepEqual([(await driver.snapshot()).view, view.history, view.upload], ['upload', false, true]);
    });
  }

  test("a reading the sign-out overtook shows nothing of the signed-out account's record", async () => {
    const driver = await openHistory({ answers: { upload_history: [{ hold: true }] } });
    await driver.emit('signed-out');
    await driver.emit('auth-required');
    await driver.release('upload_history', { ok: RECORD });
    assert.deepEqual(await readHistoryRows(driver), []);
  });
});

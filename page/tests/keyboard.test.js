import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { contrastOver } from './support/contrast.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';
import { historyEntry } from './support/history.js';

const harness = harnessForThisFile();

const GIVEN_UP = { type: 'File', message: 'File type not supported.' };
const IN_RESEARCH = { graphId: 'g-research', graphName: 'Research', sentAt: '2024-12-31T09:00:00Z' };
const pathOf = (index) => `/batch/file-${index}.txt`;
const batchOf = (count) => Array.from({ length: count }, (_, index) => pathOf(index));

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

// The element with the focus: its id, the file name of a row, or the
// accessible name of a row's button.
function focused(driver) {
  return driver.page.evaluate(() => {
    const element = document.activeElement;
    if (element?.classList.contains('upload-row')) return `row ${element.querySelector('.upload-name').textContent}`;
    if (element?.classList.contains('history-row')) return `entry ${element.querySelector('.history-name').textContent}`;
    return element?.id || element?.getAttribute('aria-label') || element?.tagName.toLowerCase();
  });
}

const FAILED_ENTRY = historyEntry({ name: 'setup.exe', outcome: 'failed', message: 'File type not supported.' });
const UPLOADED_ENTRY = historyEntry({ name: 'report.pdf', minutesAgo: 3 });

async function openHistory(history = [FAILED_ENTRY, UPLOADED_ENTRY]) {
  const driver = await openSignedIn({ history });
  await driver.openHistory();
  return driver;
}

async function press(driver, key, times = 1) {
  for (let time = 0; time < times; time += 1) await driver.page.keyboard.press(key);
  await driver.settle();
}

// Presses Tab until the element matching selector has the focus; a control
// reached this way shows its focus as it would to a keyboard user.
async function tabTo(driver, selector) {
  for (let tab = 0; tab < 20; tab += 1) {
    if (await driver.page.evaluate((css) => document.activeElement?.matches(css), selector)) return;
    await driver.page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${selector}`);
}

// The ring of the focused control (an outline, a box shadow or, for a row
// of the list, a frame drawn after it) and the background it is drawn on.
function readFocusRing(driver) {
  return driver.page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    const after = getComputedStyle(element, '::after');
    let ring = null;
    if (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2) {
      ring = { colour: style.outlineColor, inside: parseFloat(style.outlineOffset) < 0 };
    } else if (style.boxShadow !== 'none') {
      ring = { colour: style.boxShadow.match(/rgba?\([^)]*\)/)[0], inside: style.boxShadow.includes('inset') };
    } else if (after.content !== 'none' && parseFloat(after.borderTopWidth) >= 2) {
      ring = { colour: after.borderTopColor, inside: false };
    }
    if (!ring) return null;
    const background = [];
    for (let at = ring.inside ? element : element.parentElement; at; at = at.parentElement) {
      const colour = getComputedStyle(at).backgroundColor;
      if (colour === 'rgba(0, 0, 0, 0)') continue;
      background.push(colour);
      if (!colour.startsWith('rgba')) break;
    }
    return { colour: ring.colour, background, focusVisible: element.matches(':focus-visible') };
  });
}

// Whether the row of that file is in the document and wholly in the list's view.
function rowInView(driver, name) {
  return driver.page.evaluate((fileName) => {
    const list = document.getElementById('upload-list');
    const row = [...list.querySelectorAll('.upload-row')]
      .find((shown) => shown.querySelector('.upload-name').textContent === fileName);
    if (!row) return false;
    const view = list.getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5;
  }, name);
}

describe('the focus can be seen', () => {
  const controls = [
    { view: 'sign-in', open: () => harness.open(), selectors: ['#email', '#password', '#toggle-password', '#sign-in', '.site-link'] },
    {
      view: 'upload, with an offer and a batch running',
      open: async () => {
        const driver = await openSignedIn({
          answers: { load_pending_uploads: [{ ok: ['/old/left.pdf'] }] },
          uploads: { '/f/a.pdf': [{ hold: true }] },
        });
        await driver.dropPaths(['/f/a.pdf', '/f/b.pdf']);
        await driver.page.focus('#graph-selector');
        return driver;
      },
      selectors: ['#resume-uploads', '#discard-uploads', '#drop-zone', '#cancel-uploads', '.upload-row', '#menu-button'],
    },
    {
      view: 'upload, after a batch with failures',
      open: async () => {
        const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ err: GIVEN_UP }] } });
        await driver.dropPaths(['/f/a.pdf']);
        await driver.page.focus('#graph-selector');
        return driver;
      },
      selectors: ['#graph-selector', '#drop-zone', '#retry-failed'],
    },
    {
      view: 'upload, after a batch with a file already sent',
      open: async () => {
        const driver = await openSignedIn({ alreadySent: { '/f/a.pdf': IN_RESEARCH } });
        await driver.dropPaths(['/f/a.pdf']);
        await driver.page.focus('#graph-selector');
        return driver;
      },
      selectors: ['#send-skipped'],
    },
    {
      view: 'the history',
      open: () => openHistory(),
      selectors: [
        '#history-failed-only', '.history-row', '.history-send-again', '.history-show', '#menu-button',
        '#history-back', '#clear-history', '#history-search',
      ],
    },
    {
      view: 'the question before clearing the history',
      open: async () => {
        const driver = await openHistory();
        await driver.click('#clear-history');
        return driver;
      },
      selectors: ['#clear-history-confirm', '#clear-history-keep'],
    },
    {
      view: 'the settings menu',
      open: async () => {
        const driver = await openSignedIn();
        await driver.page.focus('#menu-button');
        await press(driver, 'Enter');
        return driver;
      },
      selectors: ['#about-button', '#settings-button', '#sign-out-button'],
    },
    {
      view: 'the settings',
      open: async () => {
        const driver = await openSignedIn({ settings: { watchedFolders: [{ path: '/home/ada/Scans', graphId: 'g-research' }] } });
        await driver.openSettings();
        return driver;
      },
      selectors: [
        '#add-watched-folder', '.watched-folder-graph', '.watched-folder-remove', '#keep-running-in-tray', '#start-at-login',
        '#menu-button', '#settings-back',
      ],
    },
    {
      view: 'the settings\u2019 manual proxy',
      open: async () => {
        const driver = await openSignedIn({ settings: { proxy: { mode: 'manual', url: 'http://proxy.example:3128', noProxy: '' } } });
        await driver.openSettings();
        return driver;
      },
      selectors: ['#proxy-mode-manual', '#proxy-url', '#proxy-no-proxy'],
    },
    {
      view: 'the sign-in view\u2019s proxy settings',
      open: async () => {
        const driver = await harness.open({ settings: { proxy: { mode: 'manual', url: 'http://proxy.example:3128', noProxy: '' } } });
        await tabTo(driver, '#sign-in-proxy-button');
        await press(driver, 'Enter');
        return driver;
      },
      selectors: ['#sign-in-proxy-back', '#proxy-mode-manual', '#proxy-url', '#proxy-no-proxy'],
    },
    {
      view: 'the proxy sign-in form',
      open: () => harness.open({
        answers: { check_session: [{ err: { type: 'ProxyAuth', message: 'The proxy proxy.example:3128 asks for a user name and password.', proxy: 'proxy.example:3128', refused: false } }] },
      }),
      selectors: ['#proxy-username', '#proxy-password', '#proxy-sign-in-cancel', '#proxy-sign-in-submit'],
    },
  ];
  for (const { view, open, selectors } of controls) {
    test(`every control of ${view} shows a ring that stands out from what is around it`, async () => {
      const driver = await open();
      const faint = [];
      for (const selector of selectors) {
        await tabTo(driver, selector);
        const ring = await readFocusRing(driver);
        const ratio = ring && ring.focusVisible ? contrastOver(ring.colour, ring.background) : 0;
        if (ratio < 3) faint.push(`${selector}: ${ratio.toFixed(2)}:1`);
      }
      assert.deepEqual(faint, []);
    });
  }
});

describe('the upload list from the keyboard', () => {
  test('a batch of 10,000 files is one Tab stop; the keys walk it and the list stays with the focused row', async () => {
    const driver = await openSignedIn({ uploads: { [pathOf(3)]: [{ hold: true }], [pathOf(4)]: [{ hold: true }] } });
    await driver.dropPaths(batchOf(10000));
    await driver.page.focus('#graph-selector');
    const walk = [];
    for (let tab = 0; tab < 5; tab += 1) {
      await press(driver, 'Tab');
      walk.push(await focused(driver));
    }
    assert.deepEqual(walk, ['drop-zone', 'pause-uploads', 'cancel-uploads', 'row file-3.txt', 'menu-button'], 'the row of the file in hand');

    await driver.page.keyboard.down('Shift');
    await press(driver, 'Tab');
    await driver.page.keyboard.up('Shift');
    assert.equal(await focused(driver), 'row file-3.txt');
    const moves = [['ArrowDown', 'file-4.txt'], ['End', 'file-9999.txt'], ['ArrowUp', 'file-9998.txt'], ['Home', 'file-0.txt'], ['PageDown', null]];
    for (const [key, name] of moves) {
      await press(driver, key);
      const now = await focused(driver);
      if (name) assert.equal(now, `row ${name}`, key);
      assert.ok(await rowInView(driver, now.slice(4)), `${now} is in view after ${key}`);
    }

    await press(driver, 'End');
    await press(driver, 'Delete');
    let shown = await driver.snapshot();
    assert.deepEqual(shown.rows.at(-1), { name: 'file-9999.txt', status: 'cancelled', text: 'Cancelled' });
    assert.equal(await focused(driver), 'row file-9999.txt');

    // The next file starts: the list does not go back to it.
    await driver.release('upload_file', { ok: {} });
    shown = await driver.snapshot();
    assert.equal(shown.status, 'Uploading 6 of 10000: file-4.txt');
    assert.deepEqual([await focused(driver), await rowInView(driver, 'file-9999.txt')], ['row file-9999.txt', true]);

    // Scrolled away from the focused row, the focus goes to a row in view.
    const box = await (await driver.page.$('#upload-list')).boundingBox();
    await driver.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await driver.page.mouse.wheel({ deltaY: -20000 });
    await driver.settle();
    await driver.settle();
    const now = await focused(driver);
    assert.match(now, /^row /);
    assert.ok(await rowInView(driver, now.slice(4)), `${now} is in view`);
  });

  test("after the user's own scroll the list stays where they took it, and follows again a while later", async () => {
    const held = { [pathOf(450)]: [{ hold: true }], [pathOf(451)]: [{ hold: true }], [pathOf(452)]: [{ hold: true }] };
    const driver = await openSignedIn({ uploads: held });
    await driver.dropPaths(batchOf(600));
    assert.ok(await rowInView(driver, 'file-450.txt'));
    const box = await (await driver.page.$('#upload-list')).boundingBox();
    await driver.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await driver.page.mouse.wheel({ deltaY: -2000 });
    await driver.settle();

    await driver.release('upload_file', { ok: {} });
    assert.equal(await rowInView(driver, 'file-451.txt'), false, 'the next file does not pull the view back');
    await driver.advance(10000);
    await driver.release('upload_file', { ok: {} });
    assert.equal(await rowInView(driver, 'file-452.txt'), true, 'followed again');
  });

  test('the cancel control of a row takes no Tab stop, and a click on it keeps the focus where it was', async () => {
    const driver = await openSignedIn({ uploads: { [pathOf(0)]: [{ hold: true }] } });
    await driver.dropPaths(batchOf(3));
    await driver.page.focus('#menu-button');
    await driver.page.click('.upload-row[data-path="/batch/file-2.txt"] .upload-cancel');
    await driver.settle();
    const shown = await driver.snapshot();
    assert.equal(shown.rows[2].status, 'cancelled');
    assert.equal(await focused(driver), 'menu-button');
    const stops = await driver.page.evaluate(() => [...document.querySelectorAll('.upload-cancel')].map((control) => control.tabIndex));
    assert.deepEqual(stops, [-1, -1, -1]);
  });
});

describe('the history from the keyboard', () => {
  test("the list is one Tab stop, followed by the buttons of the entry in hand", async () => {
    const driver = await openHistory([FAILED_ENTRY, UPLOADED_ENTRY, historyEntry({ name: 'notes.md', minutesAgo: 9, outcome: 'cancelled' })]);
    const walk = [];
    for (let tab = 0; tab < 5; tab += 1) {
      await press(driver, 'Tab');
      walk.push(await focused(driver));
    }
    assert.deepEqual(walk, ['history-failed-only', 'entry setup.exe', 'Send again: setup.exe', 'Show in folder: setup.exe', 'menu-button']);

    await driver.page.focus('.history-row');
    await press(driver, 'ArrowDown');
    await press(driver, 'Tab');
    assert.equal(await focused(driver), 'Show in folder: report.pdf', 'the next entry has no Send again');
    await driver.page.keyboard.down('Shift');
    await press(driver, 'Tab');
    await press(driver, 'Tab');
    await driver.page.keyboard.up('Shift');
    assert.equal(await focused(driver), 'history-failed-only', "the first entry's buttons are no stops any more");
  });

  test('a record of 10,000 entries is one Tab stop; End reaches the oldest, and Enter on its button sends it again', async () => {
    const history = Array.from({ length: 10000 }, (_, index) => historyEntry({ name: `file-${index}.pdf`, minutesAgo: index, outcome: 'failed' }));
    const driver = await openHistory(history);
    await driver.page.focus('.history-row');
    await press(driver, 'End');
    assert.equal(await focused(driver), 'entry file-9999.pdf');
    await press(driver, 'Tab');
    assert.equal(await focused(driver), 'Send again: file-9999.pdf');
    await press(driver, 'Enter');
    assert.deepEqual((await driver.calls('upload_file')).map((call) => call.args.filePath), ['/files/file-9999.pdf']);
    assert.equal(await focused(driver), 'drop-zone');
  });
});

describe('where the focus goes', () => {
  const disappearing = [
    {
      control: 'Cancel',
      selector: '#cancel-uploads',
      open: async () => {
        const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ hold: true }] } });
        await driver.dropPaths(['/f/a.pdf']);
        return driver;
      },
    },
    {
      control: 'Retry failed',
      selector: '#retry-failed',
      open: async () => {
        const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ err: GIVEN_UP }, { hold: true }] } });
        await driver.dropPaths(['/f/a.pdf']);
        return driver;
      },
    },
    {
      control: 'Send anyway',
      selector: '#send-skipped',
      open: async () => {
        const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ ok: { alreadyIn: IN_RESEARCH } }, { hold: true }] } });
        await driver.dropPaths(['/f/a.pdf']);
        return driver;
      },
    },
    { control: 'Resume', selector: '#resume-uploads', open: () => openSignedIn({ answers: { load_pending_uploads: [{ ok: ['/old/a.pdf'] }] } }) },
    { control: 'Discard', selector: '#discard-uploads', open: () => openSignedIn({ answers: { load_pending_uploads: [{ ok: ['/old/a.pdf'] }] } }) },
  ];
  for (const { control, selector, open } of disappearing) {
    test(`${control} chosen from the keyboard hands the focus to the drop zone`, async () => {
      const driver = await open();
      await driver.page.focus(selector);
      await press(driver, 'Enter');
      assert.equal(await driver.page.evaluate((css) => document.querySelector(css).checkVisibility(), selector), false);
      assert.equal(await focused(driver), 'drop-zone');
    });
  }

  test('a row with the focus that a new batch clears hands it to the drop zone', async () => {
    const driver = await openSignedIn({ uploads: { '/f/b.pdf': [{ hold: true }] } });
    await driver.dropPaths(['/f/a.pdf']);
    await driver.page.focus('.upload-row');
    await driver.dropPaths(['/f/b.pdf']);
    assert.equal(await focused(driver), 'drop-zone');
  });

  const menuEnds = [
    ['Escape', async (driver) => press(driver, 'Escape'), 'Ready'],
    ['About', async (driver) => press(driver, 'Enter'), 'Corvane 1.0.0'],
  ];
  for (const [name, end, status] of menuEnds) {
    test(`${name} closes the settings menu and gives the focus back to its button`, async () => {
      const driver = await openSignedIn();
      await driver.page.focus('#menu-button');
      await press(driver, 'Enter');
      await press(driver, 'Tab');
      assert.equal(await focused(driver), 'about-button');
      await end(driver);
      const shown = await driver.snapshot();
      assert.deepEqual([shown.menuHidden, shown.status, await focused(driver)], [true, status, 'menu-button']);
    });
  }
});

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode } from './support/accessibility.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const SCANS = { path: '/home/ada/Scans', graphId: 'g-research' };
const NOTES = { path: '/home/ada/Notes', graphId: 'g-archive' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

async function openSettings(script) {
  const driver = await openSignedIn(script);
  await driver.openSettings();
  return driver;
}

const changesSent = async (driver) => (await driver.calls('update_settings')).map((call) => call.args.changes);

function readView(driver) {
  return driver.page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    const shownText = (id) => (byId(id).hidden ? null : byId(id).textContent);
    return {
      settings: byId('settings-view').checkVisibility(),
      upload: byId('drop-zone').checkVisibility(),
      focus: document.activeElement?.id || document.activeElement?.className,
      folders: [...document.querySelectorAll('.watched-folder')].map((row) => ({
        path: row.querySelector('.watched-folder-path').textContent,
        graph: row.querySelector('.watched-folder-graph').selectedOptions[0]?.textContent,
        state: row.querySelector('.watched-folder-state').textContent,
        detail: row.querySelector('.watched-folder-detail').hidden ? null : row.querySelector('.watched-folder-detail').textContent,
      })),
      empty: shownText('watched-folders-empty'),
      keepRunningInTray: byId('keep-running-in-tray').checked,
      startAtLogin: byId('start-at-login').checked,
      note: shownText('settings-note'),
      errors: {
        watchedFolders: shownText('watched-folders-error'),
        keepRunningInTray: shownText('keep-running-in-tray-error'),
        startAtLogin: shownText('start-at-login-error'),
      },
    };
  });
}

const NO_ERRORS = { watchedFolders: null, keepRunningInTray: null, startAtLogin: null };

async function press(driver, key) {
  await driver.page.keyboard.press(key);
  await driver.settle();
}

describe('opening the settings', () => {
  test('the settings menu keeps its entries and adds Settings, which shows what the core keeps', async () => {
    const driver = await openSignedIn({ settings: { watchedFolders: [SCANS, NOTES], startAtLogin: true } });
    await driver.click('#menu-button');
    const entries = await driver.page.$$eval('#settings-menu .menu-entry', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(entries, ['About', 'History', 'Settings', 'Sign Out']);
    await driver.click('#settings-button');
    assert.equal((await driver.calls('get_settings')).length, 1);
    assert.deepEqual(await readView(driver), {
      settings: true,
      upload: false,
      focus: 'settings-back',
      folders: [
        { path: '/home/ada/Scans', graph: 'Research', state: '', detail: null },
        { path: '/home/ada/Notes', graph: 'Archive', state: '', detail: null },
      ],
      empty: null,
      keepRunningInTray: false,
      startAtLogin: true,
      note: null,
      errors: NO_ERRORS,
    });
  });

  const notes = [
    {
      name: 'a settings file set aside says so, with the defaults shown',
      script: { settings: { setAside: true } },
      note: 'The settings file could not be read. It was kept aside as settings.json.bad, and the default settings are in use.',
      empty: 'No watched folders',
    },
    {
      name: 'settings that cannot be read say why',
      script: { answers: { get_settings: [{ err: { type: 'Auth', message: 'Please sign in again.', recoverable: false } }] } },
      note: 'Please sign in again.',
      empty: null,
    },
  ];
  for (const { name, script, note, empty } of notes) {
    test(name, async () => {
      const view = await readView(await openSettings(script));
      assert.deepEqual({ note: view.note, empty: view.empty, folders: view.folders }, { note, empty, folders: [] });
    });
  }

  test('a folder whose graph the account no longer lists keeps it until another is chosen', async () => {
    const driver = await openSettings({ settings: { watchedFolders: [{ path: '/srv/in', graphId: 'g-gone' }] } });
    assert.deepEqual((await readView(driver)).folders, [{ path: '/srv/in', graph: 'Graph not found', state: '', detail: null }]);
    assert.deepEqual(await changesSent(driver), []);
  });
});

describe('how each watched folder stands', () => {
  const LIMIT = 'The system\u2019s limit of watched folders is reached, so this folder is looked through every 5 minutes.';
  const GONE = 'This folder can\u2019t be found. It is watched again once it is back.';

  test('each row tells what the core answers, with a line for a folder the user should know about', async () => {
    const driver = await openSettings({
      settings: { watchedFolders: [SCANS, NOTES] },
      folderStates: [{ ...SCANS, state: 'rescanning' }, { ...NOTES, state: 'unavailable' }],
    });
    assert.deepEqual((await readView(driver)).folders, [
      { path: SCANS.path, graph: 'Research', state: 'Every 5 min', detail: LIMIT },
      { path: NOTES.path, graph: 'Archive', state: 'Unavailable', detail: GONE },
    ]);
  });

  test('a change the core tells replaces the state, and a row written afresh keeps it', async () => {
    const driver = await openSettings({ settings: { watchedFolders: [SCANS, NOTES] } });
    await driver.emit('watched-folders-changed', {
      paused: false,
      folders: [{ ...SCANS, state: 'watching' }, { ...NOTES, state: 'starting' }],
    });
    await driver.settle();
    const states = async () => (await readView(driver)).folders.map(({ state, detail }) => ({ state, detail }));
    assert.deepEqual(await states(), [{ state: 'Watching', detail: null }, { state: 'Starting…', detail: null }]);

    await driver.page.select(`.watched-folder[data-path="${NOTES.path}"] select`, 'g-research');
    await driver.settle();
    assert.deepEqual(await states(), [{ state: 'Watching', detail: null }, { state: 'Starting…', detail: null }]);

    await driver.emit('watched-folders-changed', {
      paused: true,
      folders: [{ ...SCANS, state: 'paused' }, { ...NOTES, state: 'paused' }],
    });
    await driver.settle();
    assert.deepEqual(await states(), [{ state: 'Paused', detail: null }, { state: 'Paused', detail: null }]);
  });
});

describe('changing the settings', () => {
  test('Add folder… asks for a folder and sends its files to the graph in use; the graph can then be chosen', async () => {
    const driver = await openSettings({
      settings: { watchedFolders: [SCANS] },
      answers: { openDialog: [{ ok: '/home/ada/Downloads' }] },
    });
    await driver.click('#add-watched-folder');
    assert.deepEqual((await driver.calls('openDialog')).map((call) => call.args), [{ directory: true }]);
    const added = { path: '/home/ada/Downloads', graphId: 'g-personal' };
    assert.deepEqual(await changesSent(driver), [{ watchedFolders: [SCANS, added] }]);
    const view = await readView(driver);
    assert.equal(view.focus, 'watched-folder-graph', 'the new row takes the focus to choose its graph');
    assert.deepEqual(view.folders.at(-1), { path: '/home/ada/Downloads', graph: 'Personal', state: '', detail: null });

    await driver.page.select('.watched-folder[data-path="/home/ada/Downloads"] select', 'g-archive');
    await driver.settle();
    assert.deepEqual((await changesSent(driver)).at(-1), { watchedFolders: [SCANS, { ...added, graphId: 'g-archive' }] });
    assert.equal((await readView(driver)).folders.at(-1).graph, 'Archive');
  });

  const unchanged = [
    { name: 'a closed dialog', dialog: { ok: null } },
    { name: 'a folder already watched', dialog: { ok: SCANS.path } },
  ];
  for (const { name, dialog } of unchanged) {
    test(`${name} changes nothing`, async () => {
      const driver = await openSettings({ settings: { watchedFolders: [SCANS] }, answers: { openDialog: [dialog] } });
      await driver.click('#add-watched-folder');
      assert.deepEqual(await changesSent(driver), []);
      assert.equal((await readView(driver)).folders.length, 1);
    });
  }

  test('Remove drops the folder and hands the focus on, to Add folder… after the last', async () => {
    const driver = await openSettings({ settings: { watchedFolders: [SCANS, NOTES] } });
    await driver.page.focus('.watched-folder[data-path="/home/ada/Scans"] .watched-folder-remove');
    await press(driver, 'Enter');
    let view = await readView(driver);
    assert.deepEqual(view.folders.map((folder) => folder.path), ['/home/ada/Notes']);
    assert.match(view.focus, /watched-folder-remove/);
    await press(driver, 'Enter');
    view = await readView(driver);
    assert.deepEqual({ folders: view.folders, empty: view.empty, focus: view.focus }, {
      folders: [], empty: 'No watched folders', focus: 'add-watched-folder',
    });
    assert.deepEqual(await changesSent(driver), [{ watchedFolders: [NOTES] }, { watchedFolders: [] }]);
  });

  test('each checkbox is saved as it is changed from the keyboard', async () => {
    const driver = await openSettings();
    await driver.page.focus('#keep-running-in-tray');
    await press(driver, 'Space');
    await driver.page.focus('#start-at-login');
    await press(driver, 'Space');
    await press(driver, 'Space');
    assert.deepEqual(await changesSent(driver), [{ keepRunningInTray: true }, { startAtLogin: true }, { startAtLogin: false }]);
    const view = await readView(driver);
    assert.deepEqual([view.keepRunningInTray, view.startAtLogin], [true, false]);
  });

  test('a refused change is told beside its setting, which shows what the core kept again', async () => {
    const refused = {
      type: 'Validation',
      message: 'Could not change how Corvane starts at login: Permission denied',
      key: 'startAtLogin',
    };
    const driver = await openSettings({ answers: { update_settings: [{ err: refused }] } });
    await driver.click('#start-at-login');
    const view = await readView(driver);
    assert.deepEqual(view.errors, { ...NO_ERRORS, startAtLogin: refused.message });
    assert.equal(view.startAtLogin, false);
    assert.equal((await driver.calls('get_settings')).length, 2, 'read again after the refusal');
  });
});

describe('leaving the settings', () => {
  for (const [name, leave] of [
    ['Escape', (driver) => press(driver, 'Escape')],
    ['Back', (driver) => driver.click('#settings-back')],
  ]) {
    test(`${name} returns to the uploads, with the focus on the menu button`, async () => {
      const driver = await openSettings();
      await leave(driver);
      const view = await readView(driver);
      assert.deepEqual([view.settings, view.upload, view.focus], [false, true, 'menu-button']);
    });
  }

  test('Escape in the settings menu closes only the menu', async () => {
    const driver = await openSettings();
    await driver.click('#menu-button');
    await press(driver, 'Escape');
    assert.equal((await readView(driver)).settings, true);
    assert.equal((await driver.snapshot()).menuHidden, true);
  });

  test('a sign-out meanwhile leaves the view, and a late answer does not bring it back', async () => {
    const driver = await openSignedIn({ answers: { get_settings: [{ hold: true }] } });
    await driver.openSettings();
    await driver.emit('signed-out');
    await driver.emit('auth-required');
    await driver.release('get_settings', { ok: { watchedFolders: [SCANS], keepRunningInTray: true, startAtLogin: false } });
    const view = await readView(driver);
    assert.deepEqual([view.settings, view.folders, view.keepRunningInTray], [false, [], false]);
  });
});

describe('the settings to a screen reader', () => {
  test('names the view, each control and each folder row by its folder', async () => {
    const driver = await openSettings({ settings: { watchedFolders: [SCANS] } });
    const read = async (selector) => accessibleNode(driver, selector);
    assert.deepEqual(
      await Promise.all(['#settings-view', '#settings-back', '#add-watched-folder', '#watched-folder-list', '.watched-folder-graph',
        '.watched-folder-remove', '#keep-running-in-tray', '#start-at-login'].map(read)),
      [
        { role: 'region', name: 'Settings', description: '' },
        { role: 'button', name: 'Back', description: '' },
        { role: 'button', name: 'Add folder…', description: '' },
        { role: 'list', name: 'Watched folders', description: '' },
        { role: 'combobox', name: 'Graph for /home/ada/Scans', description: '' },
        { role: 'button', name: 'Remove /home/ada/Scans', description: '' },
        { role: 'checkbox', name: 'Keep running in the tray when the window is closed', description: '' },
        { role: 'checkbox', name: 'Start at login', description: '' },
      ],
    );
  });
});

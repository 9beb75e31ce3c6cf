import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode, accessibleText, liveRegionIds } from './support/accessibility.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';
import { historyEntry } from './support/history.js';

const harness = harnessForThisFile();

const GIVEN_UP = { type: 'File', message: 'File type not supported.' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

describe('what a screen reader announces', () => {
  test('only the status line, once a file in a batch of 100', async () => {
    const driver = await openSignedIn();
    assert.deepEqual(await liveRegionIds(driver), ['status-text']);
    await driver.page.evaluate((ids) => {
      window.__announcements = 0;
      const regions = ids.map((id) => document.getElementById(id));
      new MutationObserver((records) => {
        window.__announcements += records.filter((record) => regions.some((region) => region.contains(record.target))).length;
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    }, await liveRegionIds(driver));
    await driver.dropPaths(Array.from({ length: 100 }, (_, index) => `/batch/file-${index}.txt`));
    assert.equal((await driver.snapshot()).status, '100 files uploaded');
    const announcements = await driver.page.evaluate(() => window.__announcements);
    assert.ok(announcements <= 101, `${announcements} announcements`);
  });
});

describe('what a screen reader reads', () => {
  test('the bar of the file being sent and its row are named after it; the drop zone by what it shows', async () => {
    const driver = await openSignedIn({ uploads: { '/f/interview.mov': [{ hold: true }] } });
    await driver.dropPaths(['/f/interview.mov', '/f/notes.md']);
    await driver.emit('upload-progress', { filename: 'interview.mov', filePath: '/f/interview.mov', sentBytes: 40, totalBytes: 100 });
    assert.deepEqual(await accessibleNode(driver, '.upload-progress'), { role: 'progressbar', name: 'Uploading interview.mov', description: '' });
    assert.deepEqual(await accessibleNode(driver, '.upload-row'), { role: 'listitem', name: 'interview.mov, Uploading', description: '' });
    assert.deepEqual(await accessibleNode(driver, '#drop-zone'), { role: 'button', name: 'Uploading 1 of 2', description: 'interview.mov' });
  });

  test('the drop zone after a batch with failures is named by its title', async () => {
    const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ err: GIVEN_UP }] } });
    await driver.dropPaths(['/f/a.pdf', '/f/b.pdf']);
    assert.deepEqual(await accessibleNode(driver, '#drop-zone'), { role: 'button', name: '1 failed', description: '1 uploaded' });
  });

  test('texts drawn in capitals reach it as written', async () => {
    const driver = await openSignedIn({
      answers: { load_pending_uploads: [{ ok: ['/old/a.pdf'] }] },
      uploads: { '/f/a.pdf': [{ hold: true }] },
    });
    await driver.dropPaths(['/f/a.pdf']);
    const buttons = [];
    for (const selector of ['#resume-uploads', '#discard-uploads', '#cancel-uploads']) buttons.push((await accessibleNode(driver, selector)).name);
    assert.deepEqual(buttons, ['Resume', 'Discard', 'Cancel']);
    const texts = [];
    for (const selector of ['#status-text', '.graph-label']) texts.push(await accessibleText(driver, selector));
    assert.deepEqual(texts, ['Uploading 1 of 1: a.pdf', 'Memory Graph']);
  });
});

describe('the history to a screen reader', () => {
  const FAILED = historyEntry({ name: 'setup.exe', minutesAgo: 5, outcome: 'failed', message: 'File type not supported.' });

  async function openHistory() {
    const driver = await openSignedIn({ history: [FAILED] });
    await driver.openHistory();
    return driver;
  }

  test('names the view, its controls and each entry, the exact time and the file included', async () => {
    const driver = await openHistory();
    const nodes = {};
    const selectors = [
      '#history-view', '#history-heading', '#history-back', '#clear-history', '#history-search', '#history-failed-only',
      '#history-list', '.history-row', '.history-send-again', '.history-show',
    ];
    for (const selector of selectors) {
      const { role, name } = await accessibleNode(driver, selector);
      nodes[selector] = `${role}: ${name}`;
    }
    assert.deepEqual(nodes, {
      '#history-view': 'region: History',
      '#history-heading': 'heading: History',
      '#history-back': 'button: Back',
      '#clear-history': 'button: Clear history',
      '#history-search': 'searchbox: Search by name',
      '#history-failed-only': 'checkbox: Failed only',
      '#history-list': 'list: Upload history',
      '.history-row': `listitem: setup.exe, Failed: File type not supported., Research, 5 min ago, ${await exactTimeOf(driver)}`,
      '.history-send-again': 'button: Send again: setup.exe',
      '.history-show': 'button: Show in folder: setup.exe',
    });
  });

  test('the question before clearing is read with its buttons, and only the status line is announced', async () => {
    const driver = await openHistory();
    await driver.click('#clear-history');
    assert.deepEqual(await accessibleNode(driver, '#clear-history-question'),
      { role: 'group', name: "Clear the whole history? This can't be undone.", description: '' });
    assert.deepEqual(await liveRegionIds(driver), ['status-text']);
  });
});

// The tooltip's text: the exact time as the user's own settings write it.
function exactTimeOf(driver) {
  return driver.page.evaluate(() => document.querySelector('.history-time').title);
}

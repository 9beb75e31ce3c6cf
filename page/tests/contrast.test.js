import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { contrastOver, readShownColours } from './support/contrast.js';
import { NETWORK, SIGNED_IN, harnessForThisFile } from './support/harness.js';
import { historyEntry } from './support/history.js';

const harness = harnessForThisFile();

// The page's white body text on its blue reads at 4.02:1; whatever else tells
// something must read at least about as well. Large text needs less.
const TEXT_MINIMUM = 4;
const LARGE_TEXT_MINIMUM = 3;
const LARGE_TEXT_PX = 24;
// A line that shows a state, against what it sits on.
const STATE_LINE_MINIMUM = 3;
// The drop zone's dashed line only marks where to drop; these show a state.
const STATES_WITH_A_LINE = new Set(['success', 'error', 'active']);

const GIVEN_UP = { type: 'File', message: 'File type not supported.' };

function openSignedIn(script = {}) {
  return harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
}

// An entry of every outcome.
const HISTORY = [
  historyEntry({ name: 'report.pdf', minutesAgo: 2 }),
  historyEntry({ name: 'setup.exe', minutesAgo: 5, outcome: 'failed', message: 'File type not supported.' }),
  historyEntry({ name: 'notes.md', minutesAgo: 90, outcome: 'skipped' }),
  historyEntry({ name: 'interview.mov', minutesAgo: 3000, outcome: 'cancelled', graphName: 'Archive' }),
];

async function openHistory(history = HISTORY) {
  const driver = await openSignedIn({ history });
  await driver.openHistory();
  return driver;
}

// One row in each state, the batch's bytes and its note, and the offer of
// the files left from last time above it all.
async function batchInEveryRowState() {
  const driver = await openSignedIn({
    answers: {
      load_pending_uploads: [{ ok: ['/old/left.pdf'] }],
      expand_upload_paths: [{ hold: true }],
      file_sizes: [{ ok: [1000, 1000, 1000, 1000, 1000, 1000] }],
    },
    uploads: { '/f/failed.pdf': [{ err: GIVEN_UP }], '/f/delayed.pdf': [{ err: NETWORK }], '/f/uploading.pdf': [{ hold: true }] },
  });
  const paths = ['/f/complete.pdf', '/f/failed.pdf', '/f/delayed.pdf', '/f/uploading.pdf', '/f/queued.pdf', '/f/cancelled.pdf'];
  await driver.dropPaths(['/f']);
  await driver.emit('unsupported-files-left-out', { unsupported: 2 });
  await driver.release('expand_upload_paths', { ok: paths });
  await driver.emit('upload-progress', { filename: 'uploading.pdf', filePath: '/f/uploading.pdf', sentBytes: 400, totalBytes: 1000 });
  await driver.page.click('.upload-row[data-path="/f/cancelled.pdf"] .upload-cancel');
  await driver.settle();
  return driver;
}

const displays = [
  {
    name: 'the sign-in view with a message and empty fields',
    shows: ['#login-error', '#email "Email" placeholder', '#password "Password" placeholder', '#sign-in'],
    open: () => harness.open({ answers: { check_session: [{ err: { type: 'Network', message: "Can't reach Corvane." } }] } }),
  },
  {
    name: 'the ready upload view',
    shows: ['.graph-label', '#graph-selector "Personal ★"', '#drop-subtitle "pdf, docx', '#upload-count "0"', '#status-text "Ready"'],
    open: () => openSignedIn(),
  },
  {
    name: 'a batch with a row in every state',
    shows: [
      '#resume-text', '#discard-uploads', '#cancel-uploads', '#batch-progress', '#batch-note',
      '.upload-name-end "complete.pdf"', '.upload-state "Uploaded"', '.upload-state "File type not supported."',
      '.upload-state "Delayed"', '.upload-state "Uploading"', '.upload-percent "40%"', '.upload-state "Queued"',
      '.upload-state "Cancelled"', '.upload-cancel',
    ],
    open: batchInEveryRowState,
  },
  {
    name: 'a batch waiting to retry',
    shows: ['#status-text "Waiting 15s', '.upload-state "Delayed"'],
    open: async () => {
      const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ err: NETWORK }] } });
      await driver.dropPaths(['/f/a.pdf']);
      await driver.advance(1000);
      return driver;
    },
  },
  {
    name: 'a batch that succeeded',
    shows: ['#drop-title "Uploaded"', '#status-text "1 file uploaded"'],
    open: async () => {
      const driver = await openSignedIn();
      await driver.dropPaths(['/f/a.pdf']);
      return driver;
    },
  },
  {
    name: 'a batch with failures, offering to retry them',
    shows: ['#drop-title "1 failed"', '#retry-failed', `.upload-state "${'File type not supported.'}"`],
    open: async () => {
      const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ err: GIVEN_UP }] } });
      await driver.dropPaths(['/f/a.pdf', '/f/b.pdf']);
      return driver;
    },
  },
  {
    name: 'a batch with a file already in the graph, offering to send it anyway',
    shows: ['#drop-title "1 file uploaded"', '#drop-subtitle "1 already in Research"', '.upload-state "Already in Research"', '#send-skipped'],
    open: async () => {
      const driver = await openSignedIn({ alreadySent: { '/f/b.pdf': { graphId: 'g-research', graphName: 'Research', sentAt: '2024-12-31T09:00:00Z' } } });
      await driver.dropPaths(['/f/a.pdf', '/f/b.pdf']);
      return driver;
    },
  },
  {
    name: 'a cancelled batch',
    shows: ['#drop-title "2 cancelled"', '.upload-state "Cancelled"'],
    open: async () => {
      const driver = await openSignedIn({ uploads: { '/f/a.pdf': [{ hold: true }] } });
      await driver.dropPaths(['/f/a.pdf', '/f/b.pdf']);
      await driver.click('#cancel-uploads');
      return driver;
    },
  },
  {
    name: 'a drag over the window',
    shows: ['#drop-title "Release to upload"', '#drop-subtitle'],
    open: async () => {
      const driver = await openSignedIn();
      await driver.emit('drag-over', null);
      return driver;
    },
  },
  {
    name: 'the history with an entry of every outcome',
    shows: [
      '#history-back', '#history-heading', '#history-count "4"', '#clear-history', '.graph-label "Search by name"',
      '#history-search "File name" placeholder', '.check-option', '.history-name-end "report.pdf"', '.history-graph "Research"',
      '.history-time "2 min ago"', '.history-outcome "Uploaded"', '.history-outcome "Failed: File type not supported."',
      '.history-outcome "Already in Research"', '.history-outcome "Cancelled"', '.history-send-again', '.history-show',
    ],
    open: () => openHistory(),
  },
  {
    name: 'the history searched, failures only, with the question before clearing',
    shows: ['#history-search "setup"', '#clear-history-question-text', '#clear-history-confirm', '#clear-history-keep', '.history-outcome "Failed: File'],
    open: async () => {
      const driver = await openHistory();
      await driver.click('#history-failed-only');
      await driver.page.type('#history-search', 'setup');
      await driver.advance(200);
      await driver.click('#clear-history');
      return driver;
    },
  },
  {
    name: 'an empty history',
    shows: ['#history-empty "No uploads yet"', '#history-count "0"'],
    open: () => openHistory([]),
  },
  {
    name: 'the settings with folders, a note and a refused change',
    shows: [
      '#settings-back', '#settings-heading "Settings"', '#settings-note "The settings file', '#watched-folders-heading "Watched folders"',
      '#add-watched-folder', '.settings-hint', '.watched-folder-path "/home/ada/Scans"', '.watched-folder-graph "Research"',
      '.panel-button "Remove"', '.check-option "Keep running', '.check-option "Start at login"', '#start-at-login-error',
      '.watched-folder-state "Every 5 min"', '.watched-folder-detail "The system',
    ],
    open: async () => {
      const driver = await openSignedIn({
        settings: { watchedFolders: [{ path: '/home/ada/Scans', graphId: 'g-research' }], setAside: true },
        folderStates: [{ path: '/home/ada/Scans', graphId: 'g-research', state: 'rescanning' }],
        answers: { update_settings: [{ err: { type: 'Validation', message: 'Could not change how Corvane starts at login.', key: 'startAtLogin' } }] },
      });
      await driver.openSettings();
      await driver.click('#start-at-login');
      await driver.page.hover('#add-watched-folder');
      return driver;
    },
  },
  {
    name: 'the settings with a manual proxy and a refused address',
    shows: [
      '#proxy-heading "Proxy"', '.check-option "System"', '.check-option "Manual"', '.check-option "No proxy"',
      '.proxy-field-label "Proxy URL"', '#proxy-url', '.proxy-field-label "Hosts to reach directly"', '#proxy-error',
    ],
    open: async () => {
      const driver = await openSignedIn({
        settings: { proxy: { mode: 'manual', url: 'http://proxy.example:3128', noProxy: '' } },
        answers: { update_settings: [{ err: { type: 'Validation', message: 'The setting "proxy" must be …', key: 'proxy' } }] },
      });
      await driver.openSettings();
      await driver.page.type('#proxy-no-proxy', 'localhost');
      await driver.page.keyboard.press('Enter');
      await driver.settle();
      await driver.page.evaluate(() => document.getElementById('proxy-url').scrollIntoView());
      return driver;
    },
  },
  {
    name: 'the sign-in view\u2019s proxy settings with a refused address',
    shows: [
      '#sign-in-proxy-back', '#sign-in-proxy-heading "Settings"', '.settings-hint "Only the proxy can be changed',
      '#proxy-heading "Proxy"', '.check-option "Manual"', '#proxy-url', '#proxy-error',
    ],
    open: async () => {
      const driver = await harness.open({
        settings: { proxy: { mode: 'manual', url: 'http://proxy.example:3128', noProxy: '' } },
        answers: { update_settings: [{ err: { type: 'Validation', message: 'The setting "proxy" must be …', key: 'proxy' } }] },
      });
      await driver.click('#sign-in-proxy-button');
      await driver.page.type('#proxy-no-proxy', 'localhost');
      await driver.page.keyboard.press('Enter');
      await driver.settle();
      return driver;
    },
  },
  {
    name: 'the sign-in view\u2019s way to the proxy settings',
    shows: ['#sign-in-proxy-button "Proxy settings"'],
    open: async () => {
      const driver = await harness.open();
      await driver.page.hover('#sign-in-proxy-button');
      return driver;
    },
  },
  {
    name: 'the proxy sign-in form after a refusal',
    shows: [
      '#proxy-sign-in-title "Sign in to the proxy"', '#proxy-sign-in-host "proxy.example:3128"',
      '.proxy-sign-in-label "User name"', '.proxy-sign-in-label "Password"', '#proxy-username "ada"',
      '#proxy-sign-in-error "The proxy refused that user name', '#proxy-sign-in-cancel "Cancel"',
      '#proxy-sign-in-submit "Sign in"',
    ],
    open: async () => {
      const refused = {
        type: 'ProxyAuth', message: 'The proxy refused that user name or password.', proxy: 'proxy.example:3128', refused: true,
      };
      const driver = await harness.open({ answers: { check_session: [{ err: refused }] } });
      await driver.page.keyboard.type('ada');
      return driver;
    },
  },
  {
    name: 'the settings with no folders',
    shows: ['#watched-folders-empty "No watched folders"'],
    open: async () => {
      const driver = await openSignedIn();
      await driver.openSettings();
      return driver;
    },
  },
  {
    name: 'the settings menu',
    shows: ['#about-button "About"', '#history-button "History"', '#settings-button "Settings"', '#sign-out-button "Sign Out"'],
    open: async () => {
      const driver = await openSignedIn();
      await driver.click('#menu-button');
      await driver.page.hover('#about-button');
      return driver;
    },
  },
];

describe('contrast', () => {
  for (const { name, shows, open } of displays) {
    test(`every text of ${name} reads at least as well as the body text`, async () => {
      const driver = await open();
      const { texts, dropZone } = await driver.page.evaluate(readShownColours);
      const missing = shows.filter((part) => !texts.some(({ what }) => what.startsWith(part)));
      assert.deepEqual(missing, [], 'the display shows what it is meant to');
      const tooFaint = texts.flatMap(({ what, colour, background, fontSize }) => {
        const ratio = contrastOver(colour, background);
        const minimum = fontSize >= LARGE_TEXT_PX ? LARGE_TEXT_MINIMUM : TEXT_MINIMUM;
        return ratio < minimum ? [`${what}: ${ratio.toFixed(2)}:1 < ${minimum}:1`] : [];
      });
      if (STATES_WITH_A_LINE.has(dropZone.state)) {
        const ratio = contrastOver(dropZone.border, dropZone.background);
        if (ratio < STATE_LINE_MINIMUM) tooFaint.push(`the drop zone's ${dropZone.state} line: ${ratio.toFixed(2)}:1`);
      }
      assert.deepEqual(tooFaint, []);
    });
  }
});

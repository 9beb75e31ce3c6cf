// Renders the views at the window's normal size, at a compact height and
// as the window opens on a 1366x768 laptop screen, with representative
// content (a file being sent, a paused batch, a batch with failures, files left from last
// time, files already sent, all of it at once with a long name, the history
// of uploads, the settings with watched folders), and controls with the
// keyboard focus, so the look can be checked by eye.
// Usage: node scripts/screenshots.mjs OUTPUT_DIR
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { GRAPHS, SIGNED_IN, startHarness } from '../tests/support/harness.js';
import { historyEntry } from '../tests/support/history.js';

const outputDir = process.argv[2];
if (!outputDir) {
  console.error('usage: node scripts/screenshots.mjs OUTPUT_DIR');
  process.exit(2);
}

const SIZES = [
  { name: 'normal', width: 820, height: 900 },
  { name: 'compact', width: 820, height: 740 },
  // The window shrinks to the screen's free area: 768 less a 32 px top bar
  // and a 37 px title bar on a common desktop.
  { name: 'laptop-1366x768', width: 820, height: 699 },
];

const LONG_NAME = '/Users/ada/Documents/Quarterly board report with appendices, final version approved by finance (2).pdf';

// One row in every status: uploaded, failed, delayed, uploading and queued.
const UPLOAD_SCRIPT = {
  answers: {
    ...SIGNED_IN,
    get_active_graph: [{ ok: GRAPHS[1] }],
    // In the order of UPLOAD_PATHS.
    file_sizes: [{ ok: [2_400_000, 31_000_000, 12_400, 45_500_000, 1_240_000] }],
  },
  uploads: {
    '/Users/ada/Downloads/installer.exe': [{ err: { type: 'File', message: 'File type not supported.', path: '' } }],
    '/Users/ada/Documents/notes.md': [{ err: { type: 'Network', message: "Can't reach Corvane. Check your internet connection." } }],
    '/Users/ada/Movies/interview.mov': [{ hold: true }],
  },
};
const UPLOAD_PATHS = [
  LONG_NAME,
  '/Users/ada/Downloads/installer.exe',
  '/Users/ada/Documents/notes.md',
  '/Users/ada/Movies/interview.mov',
  '/Users/ada/Documents/budget.csv',
];

async function signInView(harness, size) {
  const driver = await harness.open({
    answers: {
      saved_email: [{ ok: 'ada.lovelace@example.com' }],
      login: [{ err: { type: 'Auth', message: 'Incorrect email or password.', recoverable: true } }],
    },
  }, size);
  await driver.page.type('#password', 'not the password');
  await driver.click('#sign-in');
  return driver;
}

async function uploadView(harness, size) {
  const driver = await harness.open(UPLOAD_SCRIPT, size);
  await driver.dropPaths(UPLOAD_PATHS);
  return driver;
}

async function readyUploadView(harness, size) {
  return harness.open(UPLOAD_SCRIPT, size);
}

// The file in hand at about 40 %, with the cancel controls, and a file
// still in line whose bytes already count in the batch's.
async function uploadProgressView(harness, size) {
  const driver = await harness.open({
    answers: { ...SIGNED_IN, file_sizes: [{ ok: [1_240_000, 12_400, 45_500_000, 17_247_600] }] },
    uploads: {
      '/Users/ada/Documents/budget.csv': [{ ok: { size_bytes: 1_240_000 } }],
      '/Users/ada/Documents/notes.md': [{ ok: { size_bytes: 12_400 } }],
      '/Users/ada/Movies/interview.mov': [{ hold: true }],
    },
  }, size);
  await driver.dropPaths([
    '/Users/ada/Documents/budget.csv',
    '/Users/ada/Documents/notes.md',
    '/Users/ada/Movies/interview.mov',
    '/Users/ada/Documents/survey results.xlsx',
  ]);
  await driver.emit('upload-progress', {
    filename: 'interview.mov',
    filePath: '/Users/ada/Movies/interview.mov',
    sentBytes: 18_200_000,
    totalBytes: 45_500_000,
  });
  return driver;
}

async function pausedView(harness, size) {
  const driver = await uploadProgressView(harness, size);
  await driver.click('#pause-uploads');
  return driver;
}

// A batch that ended with failures offers to try them again.
async function retryFailedView(harness, size) {
  const driver = await harness.open({ ...UPLOAD_SCRIPT, uploads: { ...UPLOAD_SCRIPT.uploads, '/Users/ada/Movies/interview.mov': [] } }, size);
  await driver.dropPaths(UPLOAD_PATHS);
  // notes.md's four retries, 15 + 30 + 60 + 120 s apart; the summary stays 5 s.
  await driver.advance(225_000);
  return driver;
}

async function resumeView(harness, size) {
  return harness.open({
    answers: { ...SIGNED_IN, load_pending_uploads: [{ ok: UPLOAD_PATHS.slice(1) }] },
  }, size);
}

// Two of the files were sent to the graph before: Send anyway offers them.
async function alreadySentView(harness, size) {
  const inResearch = { graphId: 'g-research', graphName: 'Research', sentAt: '2024-12-30T10:00:00Z' };
  const driver = await harness.open({
    answers: SIGNED_IN,
    alreadySent: { [UPLOAD_PATHS[0]]: inResearch, '/Users/ada/Documents/budget.csv': inResearch },
  }, size);
  await driver.dropPaths([UPLOAD_PATHS[0], '/Users/ada/Documents/budget.csv', '/Users/ada/Documents/notes.md']);
  return driver;
}

const HISTORY = [
  historyEntry({ name: 'interview.mov', path: '/Users/ada/Movies/interview.mov', minutesAgo: 2 }),
  historyEntry({ name: 'installer.exe', path: '/Users/ada/Downloads/installer.exe', minutesAgo: 5, outcome: 'failed', message: 'File type not supported.' }),
  historyEntry({ name: LONG_NAME.split('/').pop(), path: LONG_NAME, minutesAgo: 95, outcome: 'skipped' }),
  historyEntry({ name: 'notes.md', path: '/Users/ada/Documents/notes.md', minutesAgo: 1500, outcome: 'cancelled', graphName: 'Personal' }),
  historyEntry({
    name: 'budget.csv', path: '/Users/ada/Documents/budget.csv', minutesAgo: 60 * 24 * 40, outcome: 'failed',
    message: "Can't reach Corvane. Check your internet connection.",
  }),
  ...Array.from({ length: 12 }, (_, index) => historyEntry({ name: `scan-${index + 1}.png`, minutesAgo: 60 * 24 * 50 + index })),
];

async function historyView(harness, size) {
  const driver = await harness.open({ answers: SIGNED_IN, history: HISTORY }, size);
  await driver.openHistory();
  return driver;
}

async function historyClearQuestion(harness, size) {
  const driver = await historyView(harness, size);
  await driver.click('#clear-history');
  return driver;
}

async function uploadViewWithMenu(harness, size) {
  const driver = await uploadView(harness, size);
  await driver.click('#menu-button');
  return driver;
}

// Everything the upload view can hold at once: the offer of files left from
// last time, a batch being sent with its Cancel, and a name near the longest
// a file may have.
const LONGEST_NAME = `/Users/ada/Documents/${'Quarterly board report with appendices, final version approved by finance, '.repeat(3)}(3).pdf`;

async function crowdedView(harness, size) {
  const driver = await harness.open({
    answers: {
      ...SIGNED_IN,
      load_pending_uploads: [{ ok: ['/Users/ada/Desktop/minutes.docx', '/Users/ada/Desktop/slides.pptx'] }],
      // The kept paths first, then the batch's files.
      file_sizes: [{ ok: [52_000, 3_400_000] }, { ok: null }],
    },
    uploads: { [LONGEST_NAME]: [{ hold: true }] },
  }, size);
  await driver.dropPaths([...UPLOAD_PATHS, LONGEST_NAME]);
  return driver;
}

// Presses Tab until the control has the focus, as a keyboard user would, so
// that it shows its focus ring.
async function tabTo(driver, selector) {
  for (let tab = 0; tab < 20; tab += 1) {
    if (await driver.page.evaluate((css) => document.activeElement?.matches(css), selector)) return driver;
    await driver.page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${selector}`);
}

const focusedIn = (prepare, selector) => async (harness, size) => tabTo(await prepare(harness, size), selector);

async function menuFromTheKeyboard(harness, size) {
  const driver = await readyUploadView(harness, size);
  await driver.page.focus('#menu-button');
  await driver.page.keyboard.press('Enter');
  return driver;
}

// Three watched folders in the states a user meets: watched, looked
// through on a timer as the system's watch limit ran out, and unplugged.
const WATCHED = [
  { path: '/home/ada/Scans', graphId: 'g-research', state: 'watching' },
  { path: '/home/ada/Downloads/Papers from the reading group, autumn term', graphId: 'g-archive', state: 'rescanning' },
  { path: '/media/ada/USB stick/Notes', graphId: 'g-personal', state: 'unavailable' },
];

async function settingsView(harness, size) {
  const driver = await harness.open({
    answers: SIGNED_IN,
    settings: { watchedFolders: WATCHED.map(({ path, graphId }) => ({ path, graphId })), keepRunningInTray: true, uploadLimitKBps: 800 },
    folderStates: WATCHED,
  }, size);
  await driver.openSettings();
  return driver;
}

async function settingsSetAside(harness, size) {
  const driver = await harness.open({ answers: SIGNED_IN, settings: { setAside: true } }, size);
  await driver.openSettings();
  return driver;
}

async function settingsManualProxy(harness, size) {
  const proxy = { mode: 'manual', url: 'http://proxy.corp.example:3128', noProxy: 'localhost, .corp.example' };
  const driver = await harness.open({ answers: SIGNED_IN, settings: { proxy } }, size);
  await driver.openSettings();
  await driver.page.evaluate(() => document.getElementById('proxy-heading').scrollIntoView());
  return driver;
}

// The session check at start is the first call that meets a proxy asking for
// credentials; `refused` is the form asking again.
function proxySignIn(refused) {
  return async (harness, size) => {
    const asks = { type: 'ProxyAuth', message: 'The proxy proxy.corp.example:3128 asks for a user name and password.', proxy: 'proxy.corp.example:3128', refused: false };
    const refusal = { ...asks, message: 'The proxy refused that user name or password.', refused: true };
    const driver = await harness.open({ answers: { check_session: [{ err: asks }, { err: refusal }] } }, size);
    if (refused) {
      await driver.page.keyboard.type('ada');
      await driver.page.keyboard.press('Tab');
      await driver.page.keyboard.type('wrong');
      await driver.page.keyboard.press('Enter');
      await driver.settle();
    }
    return driver;
  };
}

// The office's manual proxy, opened from the sign-in view that it blocks.
async function signInProxyView(harness, size) {
  const driver = await harness.open({
    settings: { proxy: { mode: 'manual', url: 'http://proxy.corp.example:3128', noProxy: 'localhost, .corp.example' } },
  }, size);
  await driver.click('#sign-in-proxy-button');
  return driver;
}

const VIEWS = [
  ['sign-in', signInView],
  ['upload-ready', readyUploadView],
  ['upload', uploadView],
  ['upload-menu', uploadViewWithMenu],
  ['upload-progress', uploadProgressView],
  ['upload-paused', pausedView],
  ['upload-retry-failed', retryFailedView],
  ['upload-resume', resumeView],
  ['upload-crowded', crowdedView],
  ['upload-already-sent', alreadySentView],
  ['history', historyView],
  ['history-clear-question', historyClearQuestion],
  ['settings', settingsView],
  ['settings-set-aside', settingsSetAside],
  ['settings-proxy-manual', settingsManualProxy],
  ['sign-in-proxy', signInProxyView],
  ['proxy-sign-in', proxySignIn(false)],
  ['proxy-sign-in-refused', proxySignIn(true)],
  ['focus-sign-in-button', focusedIn(signInView, '#sign-in')],
  ['focus-sign-in-proxy-button', focusedIn(signInView, '#sign-in-proxy-button')],
  ['focus-sign-in-proxy-back', focusedIn(signInProxyView, '#sign-in-proxy-back')],
  ['focus-drop-zone-failed', focusedIn(retryFailedView, '#drop-zone')],
  ['focus-retry-failed', focusedIn(retryFailedView, '#retry-failed')],
  ['focus-cancel', focusedIn(uploadView, '#cancel-uploads')],
  ['focus-pause', focusedIn(uploadProgressView, '#pause-uploads')],
  ['focus-list-row', focusedIn(uploadView, '.upload-row')],
  ['focus-menu-entry', focusedIn(menuFromTheKeyboard, '#about-button')],
  ['focus-send-anyway', focusedIn(alreadySentView, '#send-skipped')],
  ['focus-history-entry', focusedIn(historyView, '.history-row')],
  ['focus-history-failed-only', focusedIn(historyView, '#history-failed-only')],
  ['focus-settings-graph', focusedIn(settingsView, '.watched-folder-graph')],
  ['focus-settings-checkbox', focusedIn(settingsView, '#keep-running-in-tray')],
  ['focus-upload-limit', focusedIn(settingsView, '#upload-limit-kbps')],
  ['focus-proxy-url', focusedIn(settingsManualProxy, '#proxy-url')],
];

await mkdir(outputDir, { recursive: true });
const harness = await startHarness();
try {
  for (const size of SIZES) {
    for (const [viewName, prepare] of VIEWS) {
      const driver = await prepare(harness, size);
      await driver.page.evaluate(() => document.fonts.ready);
      await driver.page.mouse.move(1, 1); // no hover effect in the picture
      const file = resolve(join(outputDir, `${viewName}-${size.name}-${size.width}x${size.height}.png`));
      await driver.page.screenshot({ path: file });
      console.log(file);
    }
  }
} finally {
  await harness.close();
}

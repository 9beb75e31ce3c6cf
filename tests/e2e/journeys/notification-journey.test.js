// A batch ends: a person who dropped it and is watching the window hears
// nothing more, though the file manager they dragged the files from kept the
// focus; one who minimised the window hears of it from the desktop. On the
// private session bus there is no tray host, so the app asks the desktop's
// notification service itself.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { until } from '../support/app.js';
import { dropFiles } from '../support/file-drop.js';
import { watchNotifications } from '../support/notification-watch.js';
import { waitFor } from '../support/page-wait.js';
import { setUpUploads, sleep } from '../support/upload-setting.js';
import { signIn } from '../support/upload-view.js';
import { minimize, openFileManager } from '../support/x11-windows.js';

const mainWindow = (w) => w.title === 'Corvane';
// Each file takes a second on the line: time enough to minimise the window
// while a batch is on its way.
const FILE_BYTES = 256 * 1024;
// Long enough for a second notification of the same batch to show.
const SECOND_NOTICE_WATCH_MS = 500;

let setting;
let fileManager;
let notifications;

before(async () => {
  setting = await setUpUploads({
    bytesPerSecond: FILE_BYTES,
    names: ['agenda.pdf', 'minutes.pdf', 'slides.pdf'],
    size: FILE_BYTES,
  });
  notifications = await watchNotifications(setting.secrets.address);
  // Before the app starts, so that its window has never had the focus or the pointer.
  fileManager = await openFileManager();
});

after(async () => {
  await notifications?.stop();
  await fileManager?.close();
  await setting?.tearDown();
});

test('only the batch that ends while the window is minimised is told through the notification service', async () => {
  const app = await setting.startApp();
  const { page, child } = app;
  await signIn(page, setting.server);
  const [agenda, ...rest] = setting.files.map((file) => file.path);

  assert.equal(await fileManager.hasFocus(), true, 'the file manager has the focus');
  assert.equal(await dropFiles(child.pid, mainWindow, [agenda]), true);
  await waitFor(page, () => document.getElementById('status-text').textContent === '1 file uploaded');

  assert.equal(await dropFiles(child.pid, mainWindow, rest), true);
  await minimize(child.pid, mainWindow);
  await waitFor(page, () => document.getElementById('status-text').textContent === '2 files uploaded');

  await until('a notification', async () => notifications.shown().length > 0, 5000);
  await sleep(SECOND_NOTICE_WATCH_MS);
  assert.deepEqual(notifications.shown(), [
    { appName: 'Corvane', summary: 'Corvane', body: '2 files uploaded to Personal notes' },
  ]);
});

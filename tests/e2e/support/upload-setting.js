// All a batch journey stands on: a person's home and keyring, the local
// backend (with any of its fault switches), a line to it of a set speed,
// files to send, and the app on them, started again at will on the same
// home, state folder and keyring.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { createUserHome, launchApp } from './app.js';
import { writeRandomFiles } from './batch-files.js';
import { startDevServer } from './devserver.js';
import { dropFiles } from './file-drop.js';
import { startSecretService } from './secret-service.js';
import { startSlowLink } from './slow-link.js';
import { signIn } from './upload-view.js';

// Files far larger than the few megabytes the system buffers between the
// app and the line, so that one cut partway never reaches the backend whole,
// and a line that still sends one in four seconds.
export const FILE_BYTES = 16 * 1024 * 1024;
export const LINE_BYTES_PER_SECOND = 4 * 1024 * 1024;

// Long enough for a request the app failed to stop to show on the line.
export const QUIET_WATCH_MS = 3000;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A journey file's batch of `names` on the slow line, set up before its
// tests and torn down after them; the tests read it as `.current`.
export function slowLineSetting(names) {
  const holder = { current: null };
  before(async () => {
    holder.current = await setUpUploads({ bytesPerSecond: LINE_BYTES_PER_SECOND, names, size: FILE_BYTES });
  });
  after(() => holder.current?.tearDown());
  return holder;
}

// Waits for upload `index` to end on the line: true when the app closed the
// request before the last byte of its body went through.
export async function stoppedBeforeLastByte(link, index) {
  const ended = await link.uploadEnded(index);
  return Boolean(ended.closedByApp) && !ended.complete;
}

// A setting for one test alone, torn down when that test ends.
export async function settingForTest(t, options) {
  const setting = await setUpUploads(options);
  t.after(() => setting.tearDown());
  return setting;
}

// How long the backend holds each upload's answer once the whole body is in.
export const HELD_ANSWER_SECONDS = 3;

// Two small memos, for a test that acts while the first one's answer is held.
export function heldAnswerSetting(t) {
  return settingForTest(t, {
    serverArgs: ['--stall-uploads', String(HELD_ANSWER_SECONDS)],
    names: ['memo-1.txt', 'memo-2.txt'],
    size: 64 * 1024,
  });
}

// `names` are written as files of `size` random bytes; `bytesPerSecond`
// is the line's speed (Infinity for a plain relay).
export async function setUpUploads({ serverArgs = [], bytesPerSecond = Infinity, names, size }) {
  const cleanups = [];
  const setting = {
    app: null,
    // `launch` holds more of launchApp's options (args, chromiumFlags).
    async startApp(launch = {}) {
      setting.app = await launchApp({ ...launch, home, apiBaseUrl: setting.link.baseUrl, sessionBus: setting.secrets.address });
      return setting.app;
    },
    // The app started, signed in, and every file of the batch dropped on its window.
    async startWithFilesDropped() {
      const app = await setting.startApp();
      await signIn(app.page, setting.server);
      const dropped = await dropFiles(app.child.pid, (w) => w.title === 'Corvane', setting.files.map((file) => file.path));
      assert.equal(dropped, true, "the batch's files reached the window");
      return app;
    },
    // The paths the app keeps for a later start, in its state folder beside the log.
    pendingList: null,
    keptPaths: async () => JSON.parse(await readFile(setting.pendingList, 'utf8')).uploads.map((upload) => upload.filePath),
    async tearDown() {
      await setting.app?.stop();
      for (const cleanup of cleanups.reverse()) await cleanup();
    },
  };
  const home = await createUserHome();
  cleanups.push(() => home.remove());
  try {
    const [server, secrets] = await Promise.all([startDevServer({ args: serverArgs }), startSecretService(home)]);
    cleanups.push(() => server.stop(), () => secrets.stop());
    const link = await startSlowLink(server.baseUrl, { bytesPerSecond });
    cleanups.push(() => link.stop());
    const files = await writeRandomFiles(join(home.root, 'documents'), names, size);
    const pendingList = join(home.dirs.XDG_STATE_HOME, 'corvane', 'pending-uploads.json');
    return Object.assign(setting, { home, server, secrets, link, files, pendingList });
  } catch (error) {
    await setting.tearDown();
    throw error;
  }
}

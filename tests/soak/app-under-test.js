// The real app on the soak's home, started again after every kill, and a
// person's hands on its window: what they see, click, type and drop.
import { launchApp, until } from '../e2e/support/app.js';
import { dropFiles } from '../e2e/support/file-drop.js';

const onTheWindow = (window) => window.title === 'Corvane';
const START_UP_MS = 90000;
const SIGN_IN_ATTEMPTS = 15;

// What the window shows, read in one go inside the page.
function readWindow() {
  const element = (id) => document.getElementById(id);
  const shown = (id) => !element(id).hidden && !element(id).closest('[hidden]');
  return {
    workspace: shown('drop-view'),
    signInShown: shown('login-view'),
    signInReady: shown('login-view') && !element('sign-in').disabled,
    signInFailed: shown('login-error') && element('login-error').dataset.kind === 'error',
    startedUp: shown('drop-view') || ['email', 'password'].includes(document.activeElement?.id),
    busy: shown('cancel-uploads'),
    retry: shown('retry-failed'),
    sendAnyway: shown('send-skipped'),
    offer: shown('resume-panel') ? element('resume-text').textContent : null,
    status: element('status-text').textContent,
    rowCount: Number.parseInt(element('upload-count').textContent, 10) || 0,
    rows: [...document.querySelectorAll('#upload-list .upload-row')].map((row) => ({
      path: row.dataset.path,
      status: row.dataset.status,
    })),
    graph: element('graph-selector').value,
  };
}

// Every batch's closing words on the status line, with the row count beside
// them at that moment, kept in the page until the soak collects them.
function watchBatchEnds() {
  if (window.soakBatchEnds) return;
  window.soakBatchEnds = [];
  const status = document.getElementById('status-text');
  const closing = /^(\d+ files? (uploaded|already in .+|already sent)|\d+ uploaded, .*)$/;
  new MutationObserver(() => {
    const text = status.textContent;
    if (!closing.test(text)) return;
    const last = window.soakBatchEnds.at(-1);
    if (last?.text === text && last.at > Date.now() - 1000) return;
    window.soakBatchEnds.push({
      text,
      at: Date.now(),
      rowCount: Number.parseInt(document.getElementById('upload-count').textContent, 10) || 0,
    });
  }).observe(status, { childList: true, characterData: true, subtree: true });
}

export class AppUnderTest {
  #launch;
  #app = null;

  // launch: starts the app on the soak's home and backend.
  constructor(launch) {
    this.#launch = launch;
  }

  get pid() {
    return this.#app.child.pid;
  }

  get page() {
    return this.#app.page;
  }

  // Started, with its first view decided (the upload view, or the sign-in
  // form when no session could be restored).
  async start() {
    this.#app = await this.#launch();
    await until('the app to start up', () => this.look().then((seen) => seen.startedUp), START_UP_MS);
    await this.page.evaluate(watchBatchEnds);
  }

  // As a crash or a power cut ends it. Resolves once the process is gone.
  async kill() {
    const app = this.#app;
    this.#app = null;
    await app.kill();
  }

  async stop() {
    await this.#app?.stop();
    this.#app = null;
  }

  look() {
    return this.page.evaluate(readWindow);
  }

  async batchEnds() {
    return this.page.evaluate(() => window.soakBatchEnds.splice(0));
  }

  // Clicks a control if the window shows it; false when it does not.
  click(id) {
    return this.page.evaluate((target) => {
      const control = document.getElementById(target);
      if (!control || control.hidden || control.closest('[hidden]') || control.disabled) return false;
      control.click();
      return true;
    }, id);
  }

  // Cancel, and the batch's rows as it left them: those it cancelled, the
  // one it stops sending, and those done before. Null when there was no
  // batch to cancel; `complete` is false when the rows do not tell the
  // batch's files: it was still being prepared (it had no rows yet), or the
  // list held more rows than the window had laid out.
  cancelBatch() {
    return this.page.evaluate(() => {
      const control = document.getElementById('cancel-uploads');
      if (control.hidden) return null;
      const preparing = document.getElementById('drop-title').textContent === 'Preparing files';
      control.click();
      const rows = [...document.querySelectorAll('#upload-list .upload-row')].map((row) => ({
        path: row.dataset.path,
        status: row.dataset.status,
      }));
      const rowCount = Number.parseInt(document.getElementById('upload-count').textContent, 10) || 0;
      return { rows, complete: !preparing && rows.length === rowCount };
    });
  }

  // Send anyway, if the rows laid out are all the last batch's, so that
  // those it found already sent are known: their paths. Null (and nothing
  // clicked) otherwise.
  sendAnyway() {
    return this.page.evaluate(() => {
      const control = document.getElementById('send-skipped');
      const rows = [...document.querySelectorAll('#upload-list .upload-row')];
      const rowCount = Number.parseInt(document.getElementById('upload-count').textContent, 10) || 0;
      if (control.hidden || rows.length !== rowCount) return null;
      control.click();
      return rows.filter((row) => row.dataset.status === 'skipped').map((row) => row.dataset.path);
    });
  }

  // The × of the row of `path`, if the row shows one.
  cancelRow(path) {
    return this.page.evaluate((target) => {
      const row = [...document.querySelectorAll('#upload-list .upload-row')].find((r) => r.dataset.path === target);
      const control = row?.querySelector('.upload-cancel');
      if (!control) return false;
      control.click();
      return true;
    }, path);
  }

  drop(paths) {
    return dropFiles(this.pid, onTheWindow, paths);
  }

  async chooseGraph(graphId) {
    await this.page.select('#graph-selector', graphId);
  }

  async signOut() {
    await this.page.evaluate(() => {
      document.getElementById('menu-button').click();
      document.getElementById('sign-out-button').click();
    });
    await until('the sign-in form after signing out', () => this.look().then((seen) => seen.signInReady));
  }

  // Signs in as a person does, again after each refusal (the backend may
  // fail a sign-in or the graph list). Resolves once the upload view shows.
  async signIn({ email, password }) {
    for (let attempt = 1; attempt <= SIGN_IN_ATTEMPTS; attempt += 1) {
      await until('the sign-in form', () => this.look().then((seen) => seen.signInReady), START_UP_MS);
      await this.page.evaluate(
        (typed) => {
          document.getElementById('email').value = typed.email;
          document.getElementById('password').value = typed.password;
          document.getElementById('sign-in').click();
        },
        { email, password },
      );
      const seen = await until(
        'the sign-in to end',
        async () => {
          const now = await this.look();
          return (now.workspace || (now.signInReady && now.signInFailed)) && now;
        },
        START_UP_MS,
      );
      if (seen.workspace) return attempt;
    }
    throw new Error(`could not sign in as ${email} in ${SIGN_IN_ATTEMPTS} attempts`);
  }

  // The core's record of what this account sent, through the page's bridge.
  uploadHistory() {
    return this.page.evaluate(() => window.corvaneBridge.invoke('upload_history', {}));
  }
}

// One browser and one static server per test file; one fresh tab per test,
// with the mock bridge installed before the page's modules run. The page's
// clock is the mock's, never the machine's, so two test files run side by
// side (npm test) without a slow moment changing what a test sees.
import { after, before } from 'node:test';

import { launchChromium } from './chromium.js';
import { CLOCK_START, installMockBridge } from './mock-bridge.js';
import { startStaticServer } from './static-server.js';

export const GRAPHS = [
  { id: 'g-research', label: 'Research', is_default: false, node_count: 12 },
  { id: 'g-personal', label: 'Personal', is_default: true, node_count: 3 },
  { id: 'g-archive', label: 'Archive', is_default: false, node_count: null },
];

// Answers of a user who is already signed in and has the three graphs above.
export const SIGNED_IN = {
  check_session: [{ ok: { email: 'ada@example.com', user_id: 'user-1' } }],
  list_graphs: [{ ok: GRAPHS }],
};

// The core's answer to an upload the network cut off: one it retries.
export const NETWORK = { type: 'Network', message: 'Upload interrupted. Check your connection and try again.' };

// The harness of the calling test file: started before its tests, closed
// after them.
export function harnessForThisFile() {
  let harness;
  before(async () => { harness = await startHarness(); });
  after(() => harness.close());
  return { open: (...args) => harness.open(...args) };
}

export async function startHarness() {
  const chromium = await launchChromium();
  const server = await startStaticServer();
  // Tests of one file run one after another, so they share one tab: each
  // test swaps in its own mock and loads the page afresh.
  const page = await chromium.browser.newPage();
  let previous = null;
  return {
    async open(script = {}, { width = 820, height = 900 } = {}) {
      if (previous) {
        previous.driver.detach();
        await page.removeScriptToEvaluateOnNewDocument(previous.mockScript);
      }
      const driver = new PageDriver(page);
      await page.setViewport({ width, height });
      const { identifier } = await page.evaluateOnNewDocument(installMockBridge, { clockStart: CLOCK_START, ...script });
      previous = { driver, mockScript: identifier };
      await page.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
      await driver.settle();
      return driver;
    },
    async close() {
      await chromium.close();
      await server.close();
    },
  };
}

export class PageDriver {
  constructor(page) {
    this.page = page;
    this.errors = [];
    this.onPageError = (error) => this.errors.push(error.message);
    this.onConsole = (message) => {
      if (message.type() === 'error') this.errors.push(message.text());
    };
    page.on('pageerror', this.onPageError);
    page.on('console', this.onConsole);
  }

  detach() {
    this.page.off('pageerror', this.onPageError);
    this.page.off('console', this.onConsole);
    this.cdp?.detach().catch(() => {});
  }

  settle() {
    return this.page.evaluate(() => window.__mock.settle());
  }

  advance(ms) {
    return this.page.evaluate((step) => window.__mock.advance(step), ms);
  }

  runTimers() {
    return this.page.evaluate(() => window.__mock.runTimers());
  }

  async emit(eventName, payload = null) {
    await this.page.evaluate((name, value) => window.__mock.emit(name, value), eventName, payload);
    await this.settle();
  }

  async release(name, outcome) {
    await this.page.evaluate((command, result) => window.__mock.release(command, result), name, outcome);
    await this.settle();
  }

  // Every recorded call, optionally of one command; `at` is the fake clock's time.
  calls(name) {
    return this.page.evaluate(
      (only) => window.__mock.calls.filter((call) => !only || call.name === only),
      name ?? null,
    );
  }

  async callNames() {
    return (await this.calls()).map((call) => call.name);
  }

  statusHistory() {
    return this.page.evaluate(() => window.__mock.statusHistory);
  }

  rowHistory(name) {
    return this.page.evaluate((rowName) => window.__mock.rowHistory[rowName] ?? [], name);
  }

  async click(selector) {
    await this.page.click(selector);
    await this.settle();
  }

  async openHistory() {
    await this.click('#menu-button');
    await this.click('#history-button');
  }

  async openSettings() {
    await this.click('#menu-button');
    await this.click('#settings-button');
  }

  async dropPaths(paths) {
    await this.emit('drag-drop', { paths });
  }

  // What the shell leaves to the page: a drag that carries no local file (a
  // link, a picture, a network address), dragged in by the browser itself.
  // `items` are { mimeType, data }; `steps` are the browser's drag event types.
  async dragOntoDropZone(items, steps = ['dragEnter', 'dragOver', 'drop']) {
    await this.dragOnto('#drop-zone', items, steps);
  }

  // The same, onto the middle of whatever element `selector` finds.
  async dragOnto(selector, items, steps = ['dragEnter', 'dragOver', 'drop']) {
    const box = await (await this.page.$(selector)).boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    this.cdp ??= await this.page.createCDPSession();
    const data = { items, dragOperationsMask: 1 };
    for (const type of steps) await this.cdp.send('Input.dispatchDragEvent', { type, ...at, data });
    await this.settle();
  }

  // What the tests reason about, read from the document in one go.
  snapshot() {
    return this.page.evaluate(() => {
      const byId = (id) => document.getElementById(id);
      const message = byId('login-error');
      const selector = byId('graph-selector');
      return {
        view: byId('login-view').hidden ? 'upload' : 'sign-in',
        uploadViewHidden: byId('drop-view').hidden,
        focus: document.activeElement?.id ?? '',
        email: byId('email').value,
        password: byId('password').value,
        message: { text: message.textContent, hidden: message.hidden, kind: message.dataset.kind },
        signInButton: { text: byId('sign-in').textContent, disabled: byId('sign-in').disabled },
        status: byId('status-text').textContent,
        statusKind: byId('status-text').dataset.kind,
        dropZone: {
          state: byId('drop-zone').dataset.state,
          title: byId('drop-title').textContent,
          subtitle: byId('drop-subtitle').textContent,
        },
        count: byId('upload-count').textContent,
        rows: [...document.querySelectorAll('#upload-list .upload-row')].map((row) => ({
          name: row.querySelector('.upload-name').textContent,
          status: row.dataset.status,
          text: row.querySelector('.upload-state').textContent,
        })),
        graphs: {
          options: [...selector.options].map((option) => ({
            value: option.value,
            text: option.textContent,
            selected: option.selected,
          })),
          value: selector.value,
          disabled: selector.disabled,
        },
        menuHidden: byId('settings-menu').hidden,
      };
    });
  }
}

// Whether the element that selector finds is in the document and shown.
export function isShown(driver, selector) {
  return driver.page.evaluate((css) => {
    const found = document.querySelector(css);
    return Boolean(found) && !found.hidden && found.getClientRects().length > 0;
  }, selector);
}

export const READY_SUBTITLE =
  'pdf, docx, doc, txt, md, csv, xlsx, pptx, html, epub, png, jpg, jpeg, gif, webp, svg, tiff, mp3, wav, m4a, mp4, mov, webm, zip';

export const READY_DROP_ZONE = { state: 'ready', title: 'Drop files here', subtitle: READY_SUBTITLE };

// The window itself: where it opens on small and large screens, and what a
// right click offers.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchApp, until } from '../support/app.js';
import { startXServer } from '../support/x-server.js';
import { windowGeometries } from '../support/x11-windows.js';

const artifacts = process.env.E2E_ARTIFACTS ?? resolve(dirname(fileURLToPath(import.meta.url)), '../artifacts');

const mainWindow = async (app, display) =>
  until('the main window', async () => (await windowGeometries(app.child.pid, display)).find((w) => w.title === 'Corvane'));

const pageSize = (app) => app.page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));

test('on a screen larger than the window it opens at its normal size, centred', async () => {
  const app = await launchApp();
  try {
    // The runner's screen is 1280x1024, and there is no window manager to frame it.
    assert.deepEqual(await mainWindow(app), { title: 'Corvane', x: 230, y: 62, width: 820, height: 900 });
    assert.deepEqual(await pageSize(app), { width: 820, height: 900 });
  } finally {
    await app.stop();
  }
});

test('on a 1366x768 screen the window fits the screen, title bar and all', async () => {
  const screen = await startXServer({ width: 1366, height: 768 });
  const app = await launchApp({ display: screen.display }).catch(async (error) => {
    await screen.stop();
    throw error;
  });
  try {
    const window = await mainWindow(app, screen.display);
    assert.ok(window.y >= 0 && window.y + window.height <= 768, `window at y ${window.y}, ${window.height} high`);
    assert.ok(window.x >= 0 && window.x + window.width <= 1366, `window at x ${window.x}, ${window.width} wide`);
    assert.deepEqual(await pageSize(app), { width: 820, height: 768 });
    await mkdir(artifacts, { recursive: true });
    await app.page.screenshot({ path: join(artifacts, 'small-screen-1366x768.png') });
  } finally {
    await app.stop();
    await screen.stop();
  }
});

// A right click shows a menu in a window of its own; the page gets none.
async function menusAfterRightClick(app, selector) {
  const before = (await windowGeometries(app.child.pid)).length;
  const box = await (await app.page.$(selector)).boundingBox();
  await app.page.mouse.click(box.x + 5, box.y + 5, { button: 'right' });
  // Long enough for a menu to be mapped, had one been asked for.
  await new Promise((r) => setTimeout(r, 1500));
  return (await windowGeometries(app.child.pid)).length - before;
}

test('a right click on the page offers no page commands; a text field keeps its edit menu', async () => {
  const app = await launchApp();
  try {
    assert.equal(await menusAfterRightClick(app, '#login-view .brand-lockup'), 0, 'a menu opened on the page');
    assert.equal(await menusAfterRightClick(app, '#email'), 1, 'no edit menu in the e-mail field');
  } finally {
    await app.stop();
  }
});

// Waits until an app that someone else started (an installed one, say) has
// loaded its page with the bridge to the core, seen over the DevTools port it
// was given, and shows the sign-in view a user without a session meets.
// Usage: node installed-app-page.mjs PORT
import puppeteer from 'puppeteer-core';
import { PAGE_URL, until } from './app.js';

const port = process.argv[2];
if (!port) {
  console.error('usage: node installed-app-page.mjs PORT');
  process.exit(2);
}
const browser = await until(
  'the DevTools endpoint',
  () => puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }),
  120000,
);
try {
  const page = await until('the app page', async () => (await browser.pages()).find((p) => p.url() === PAGE_URL), 120000);
  await page.waitForFunction(() => document.readyState === 'complete' && window.corvaneBridge, { timeout: 120000 });
  await page.waitForSelector('#login-view:not([hidden])', { timeout: 120000 });
  console.log(`page loaded: ${PAGE_URL} shows the sign-in view`);
} finally {
  browser.disconnect();
}

// The history view with a long record: the time from choosing History in
// the settings menu to the end of the frame that shows the entries, and the
// longest main-thread task (from a Chromium trace, so tasks under 50 ms
// count too) while it opens and while the list is scrolled as a user
// scrolls it: the mouse wheel, the scroll bar dragged to far places, the
// keyboard's End and Home. Each run is a fresh tab. A task's wall time
// grows when other work shares the cores; its CPU time, given beside it,
// is the page's own.
// Usage: node measure.mjs [--runs N] [--entries N]   (see run.sh)
import { parseArgs } from 'node:util';
import { launchChromium } from '../../page/tests/support/chromium.js';
import { startStaticServer } from '../../page/tests/support/static-server.js';
import { mainThreadTasks } from '../../page/tests/support/trace.js';
import { installInstantBridge } from '../page-batch/instant-bridge.js';
import { installHistoryRecord } from './history-record.js';

const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '9' },
    entries: { type: 'string', default: '10000' },
  },
});
const runs = Number(options.runs);
const entries = Number(options.entries);

// What the view is held to.
const OPEN_GOAL_MS = 200;
const TASK_GOAL_MS = 50;

const WHEEL_STEPS = 40;
const WHEEL_DELTA_PX = 900;
const SCROLL_BAR_JUMPS = 20;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Two frames: the one a scroll asks for, and the one after it, by which
// the list has placed its rows.
const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

async function longestTaskOf(page, work) {
  await page.tracing.start({ categories: ['toplevel'] });
  const result = await work();
  const { traceEvents } = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
  const { tasks } = mainThreadTasks(traceEvents);
  return {
    result,
    longestTaskMs: Math.max(0, ...tasks.map((task) => task.duration)),
    longestTaskCpuMs: Math.max(0, ...tasks.map((task) => task.cpu)),
  };
}

async function scrollLikeAUser(page) {
  const box = await (await page.$('#history-list')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let step = 0; step < WHEEL_STEPS; step += 1) {
    await page.mouse.wheel({ deltaY: WHEEL_DELTA_PX });
    await nextFrames(page);
  }
  // Far places in no order, as a dragged scroll bar reaches them.
  for (let jump = 1; jump <= SCROLL_BAR_JUMPS; jump += 1) {
    const fraction = ((jump * 7) % SCROLL_BAR_JUMPS) / SCROLL_BAR_JUMPS;
    await page.evaluate((to) => {
      const list = document.getElementById('history-list');
      list.scrollTop = to * (list.scrollHeight - list.clientHeight);
    }, fraction);
    await nextFrames(page);
  }
  await page.focus('.history-row');
  for (const key of ['End', 'Home']) {
    await page.keyboard.press(key);
    await nextFrames(page);
  }
}

async function measureOnce(browser, origin) {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width: 820, height: 900 });
    await page.evaluateOnNewDocument(installInstantBridge);
    await page.evaluateOnNewDocument(installHistoryRecord, entries);
    await page.goto(`${origin}/index.html`, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('drop-view').hidden);
    await page.click('#menu-button');
    const opening = await longestTaskOf(page, () => page.evaluate(() => window.__history.open()));
    const scrolling = await longestTaskOf(page, () => scrollLikeAUser(page));
    return {
      openMs: opening.result,
      openLongestTaskMs: opening.longestTaskMs,
      openLongestTaskCpuMs: opening.longestTaskCpuMs,
      scrollLongestTaskMs: scrolling.longestTaskMs,
      scrollLongestTaskCpuMs: scrolling.longestTaskCpuMs,
      rowsInDocument: await page.evaluate(() => window.__history.rowsInDocument()),
    };
  } finally {
    await page.close();
  }
}

const format = (value, digits = 1) => value.toFixed(digits);
const spread = (values) => `${format(median(values))} / ${format(Math.max(...values))}`;

const chromium = await launchChromium();
const server = await startStaticServer();
const results = [];
try {
  for (let run = 0; run < runs; run += 1) {
    const result = await measureOnce(chromium.browser, server.origin);
    results.push(result);
    console.error(`run ${run + 1}/${runs}: open ${format(result.openMs)} ms (longest task ${format(result.openLongestTaskMs)} ms, ` +
      `CPU ${format(result.openLongestTaskCpuMs)} ms), longest task while scrolling ${format(result.scrollLongestTaskMs)} ms ` +
      `(CPU ${format(result.scrollLongestTaskCpuMs)} ms), ${result.rowsInDocument} rows in the document`);
  }
} finally {
  await chromium.close();
  await server.close();
}

const column = (key) => results.map((result) => result[key]);
console.log(`${entries} entries, median / max of ${runs} runs; goals: open under ${OPEN_GOAL_MS} ms, no task over ${TASK_GOAL_MS} ms while scrolling`);
console.log('| open ms | longest task while opening ms, wall | CPU | longest task while scrolling ms, wall | CPU | rows in the document |');
console.log('|---|---|---|---|---|---|');
console.log(`| ${spread(column('openMs'))} | ${spread(column('openLongestTaskMs'))} | ${spread(column('openLongestTaskCpuMs'))} ` +
  `| ${spread(column('scrollLongestTaskMs'))} | ${spread(column('scrollLongestTaskCpuMs'))} | ${median(column('rowsInDocument'))} |`);

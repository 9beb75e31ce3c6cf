// The page's cost in large batches: for each batch size, the page time per
// file from the drop to the summary, the main thread's CPU time per file,
// the longest main-thread task (from a Chromium trace, so tasks under 50 ms
// count too), and memory at the end of the largest batch.
// Usage: node measure.mjs [--runs N] [--sizes 100,400,...] [--reference PAGE-DIR]
//        [--reference-max N]   (see run.sh)
import { readFile } from 'node:fs/promises';
import { parseArgs } from 'node:util';
import { launchChromium } from '../../page/tests/support/chromium.js';
import { startStaticServer } from '../../page/tests/support/static-server.js';
import { mainThreadTasks } from '../../page/tests/support/trace.js';
import { installInstantBridge } from './instant-bridge.js';

const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '9' },
    sizes: { type: 'string', default: '100,400,1000,2000,10000' },
    reference: { type: 'string' },
    'reference-max': { type: 'string', default: '400' },
  },
});
const runs = Number(options.runs);
const sizes = options.sizes.split(',').map(Number);
const referenceMax = Number(options['reference-max']);

// A page that freezes longer than this is reported as such, not waited for.
const BATCH_LIMIT_MS = 20 * 60 * 1000;
const POLL_MS = 100;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function residentMiB(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  const kib = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? NaN);
  return kib / 1024;
}

async function measureBatch(browser, origin, count, { withMemory }) {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(installInstantBridge);
    await page.goto(`${origin}/index.html`, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('drop-view').hidden);
    await page.evaluate((n) => window.__bench.prepare(n), count);

    await page.tracing.start({ categories: ['toplevel'] });
    await page.evaluate(() => window.__bench.drop());
    const waitedSince = Date.now();
    while ((await page.evaluate(() => window.__bench.batchEndedAt)) === null) {
      if (Date.now() - waitedSince > BATCH_LIMIT_MS) throw new Error(`a batch of ${count} did not end in ${BATCH_LIMIT_MS / 60000} min`);
      await sleep(POLL_MS);
    }
    // Two frames more, so that the last rows' rendering is in the trace.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const { traceEvents } = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));

    const { droppedAt, batchEndedAt } = await page.evaluate(() => window.__bench);
    const { pid, tasks } = mainThreadTasks(traceEvents);
    const longest = tasks.reduce((a, b) => (b.duration > a.duration ? b : a), { start: 0, duration: 0, cpu: 0 });
    const result = {
      pageMsPerFile: (batchEndedAt - droppedAt) / count,
      cpuMsPerFile: tasks.reduce((sum, task) => sum + task.cpu, 0) / count,
      longestTaskMs: longest.duration,
      longestTaskCpuMs: Math.max(0, ...tasks.map((task) => task.cpu)),
      longestTaskAtMs: longest.start - (tasks[0]?.start ?? 0),
    };
    if (withMemory) {
      const session = await page.createCDPSession();
      await session.send('HeapProfiler.collectGarbage');
      const metrics = await page.metrics();
      result.memory = {
        jsHeapMiB: metrics.JSHeapUsedSize / 2 ** 20,
        domNodes: metrics.Nodes,
        rendererResidentMiB: pid === null ? NaN : await residentMiB(pid),
      };
    }
    return result;
  } finally {
    await page.close();
  }
}

const format = (value, digits = 3) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');

function summarise(label, results) {
  const perFile = median(results.map((r) => r.pageMsPerFile));
  const cpu = median(results.map((r) => r.cpuMsPerFile));
  const longest = results.map((r) => r.longestTaskMs);
  const longestCpu = results.map((r) => r.longestTaskCpuMs);
  return {
    label, perFile, cpu,
    longestMedian: median(longest), longestMax: Math.max(...longest),
    longestCpuMedian: median(longestCpu), longestCpuMax: Math.max(...longestCpu),
  };
}

const chromium = await launchChromium({ protocolTimeout: BATCH_LIMIT_MS });
const current = await startStaticServer();
const reference = options.reference ? await startStaticServer({ pageDir: options.reference }) : null;
const largest = Math.max(...sizes);
const results = new Map(sizes.map((size) => [size, { current: [], reference: [] }]));
try {
  for (let round = 0; round < runs; round += 1) {
    // Alternate the order of sizes, and of the two pages, from round to round.
    const order = round % 2 ? [...sizes].reverse() : sizes;
    for (const size of order) {
      const pages = [['current', current]];
      if (reference && size <= referenceMax) pages[round % 2 ? 'unshift' : 'push'](['reference', reference]);
      for (const [which, server] of pages) {
        const result = await measureBatch(chromium.browser, server.origin, size, { withMemory: size === largest });
        results.get(size)[which].push(result);
        console.error(`round ${round + 1}/${runs} ${which} ${size} files: ${format(result.pageMsPerFile)} ms/file, ` +
          `longest task ${format(result.longestTaskMs, 1)} ms (${format(result.longestTaskAtMs, 0)} ms into the trace), ` +
          `longest task CPU ${format(result.longestTaskCpuMs, 1)} ms`);
      }
    }
  }
} finally {
  await chromium.close();
  await current.close();
  await reference?.close();
}

const base = summarise('', results.get(sizes[0]).current).perFile;
console.log(`medians of ${runs} runs; page time = drop to summary (wall clock), CPU = the main thread's CPU time in tasks`);
console.log('| files | page ms/file | vs first size | main-thread CPU ms/file | longest task ms, wall (median / max) | longest task ms, CPU (median / max) | reference page ms/file | current / reference |');
console.log('|---|---|---|---|---|---|---|---|');
for (const size of sizes) {
  const { current: mine, reference: theirs } = results.get(size);
  const now = summarise('current', mine);
  const before = theirs.length ? summarise('reference', theirs) : null;
  console.log(`| ${size} | ${format(now.perFile)} | ${format(now.perFile / base, 2)}× | ${format(now.cpu)} | ${format(now.longestMedian, 1)} / ${format(now.longestMax, 1)} | ${format(now.longestCpuMedian, 1)} / ${format(now.longestCpuMax, 1)} | ${before ? `${format(before.perFile)} (longest ${format(before.longestMedian, 1)} ms)` : '–'} | ${before ? `${format(now.perFile / before.perFile, 3)}×` : '–'} |`);
}
const memory = results.get(largest).current.map((r) => r.memory);
console.log(`memory at the end of a ${largest}-file batch (medians, after a garbage collection): ` +
  `JS heap ${format(median(memory.map((m) => m.jsHeapMiB)), 1)} MiB, ` +
  `renderer resident ${format(median(memory.map((m) => m.rendererResidentMiB)), 1)} MiB, ` +
  `${median(memory.map((m) => m.domNodes))} DOM nodes`);

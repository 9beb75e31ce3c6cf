// What a Chromium trace (puppeteer's page.tracing, category 'toplevel')
// tells of the page's main thread, for the page's benchmarks.

// The renderer's main-thread tasks, as { start, duration, cpu } in ms: the
// busiest CrRendererMain thread of the trace's pages (the other tabs are
// idle or closed), and its process id. A renderer of the browser's own, such
// as the one of a WebUI page, may be busier than an idle page, and is left
// out where the trace names the pages' processes.
export function mainThreadTasks(traceEvents) {
  const frames = traceEvents.find((event) => event.name === 'TracingStartedInBrowser')?.args?.data?.frames ?? [];
  const pageProcesses = new Set(frames.map((frame) => frame.processId));
  const mainThreads = new Set(traceEvents
    .filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain')
    .filter((event) => pageProcesses.size === 0 || pageProcesses.has(event.pid))
    .map((event) => `${event.pid}:${event.tid}`));
  const byThread = new Map();
  for (const event of traceEvents) {
    const thread = `${event.pid}:${event.tid}`;
    if (event.ph !== 'X' || event.name !== 'ThreadControllerImpl::RunTask' || !mainThreads.has(thread)) continue;
    if (!byThread.has(thread)) byThread.set(thread, { pid: event.pid, tasks: [] });
    byThread.get(thread).tasks.push({ start: event.ts / 1000, duration: event.dur / 1000, cpu: (event.tdur ?? event.dur) / 1000 });
  }
  const busiest = (thread) => thread.tasks.reduce((sum, task) => sum + task.duration, 0);
  return [...byThread.values()].sort((a, b) => busiest(b) - busiest(a))[0] ?? { pid: null, tasks: [] };
}

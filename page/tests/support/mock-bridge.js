// The time at which the page's clock starts in every test.
export const CLOCK_START = Date.UTC(2025, 0, 1);

// Runs inside the page before its modules (puppeteer's evaluateOnNewDocument),
// so it must not use anything from its surrounding module; the harness hands
// it the clock's start as `script.clockStart`.
//
// It stands in for the shell: `window.corvaneBridge` answers commands from a
// script, records every call and lets a test emit events. It also replaces the
// page's clock (Date.now, performance.now, setTimeout) with one that only moves when the test
// says so, and records the history of the status line and of every upload row.
//
// script = {
//   answers: { command: [outcome, …] }   outcomes are used in turn, the last one repeats
//   uploads: { path: [outcome, …] }      upload_file answers by filePath (default: success)
//   alreadySent: { path: alreadyIn }     files this account sent before, as the core finds them: by
//                                        default an upload that asks to skip them answers with
//                                        { …, alreadyIn } ({ graphId, graphName, sentAt })
//   history: [entry, …]                  the upload record, newest first: by default upload_history
//                                        filters it as the core does, and clear_upload_history empties it
//   settings: { … }                      the account's settings: by default get_settings answers them
//                                        and update_settings changes the keys given
//   folderStates: [{ path, state }]      what watched_folder_states answers
// }
// outcome = { ok: value } | { err: value } | { hold: true } (answered later by release)
export function installMockBridge(script) {
  const realSetTimeout = window.setTimeout.bind(window);
  const nextMacrotask = () => new Promise((resolve) => realSetTimeout(resolve, 0));
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

  // --- the clock -----------------------------------------------------------
  let now = script.clockStart;
  let timerSequence = 0;
  const timers = new Map();
  Date.now = () => now;
  performance.now = () => now - script.clockStart;
  window.setTimeout = (callback, delay = 0, ...args) => {
    timerSequence += 1;
    timers.set(timerSequence, { id: timerSequence, at: now + Math.max(0, Number(delay) || 0), callback, args });
    return timerSequence;
  };
  window.clearTimeout = (id) => timers.delete(id);

  function nextTimerDue(limit) {
    let next = null;
    for (const timer of timers.values()) {
      if (timer.at > limit) continue;
      if (!next || timer.at < next.at || (timer.at === next.at && timer.id < next.id)) next = timer;
    }
    return next;
  }

  // Settled includes a frame: the upload list places its rows and scrolls at
  // the next frame.
  async function settle() {
    await nextMacrotask();
    await nextMacrotask();
    await nextFrame();
  }

  async function advance(ms) {
    const target = now + ms;
    await settle();
    for (let timer = nextTimerDue(target); timer; timer = nextTimerDue(target)) {
      timers.delete(timer.id);
      now = Math.max(now, timer.at);
      timer.callback(...timer.args);
      await settle();
    }
    now = target;
    await settle();
  }

  // --- the bridge ----------------------------------------------------------
  const calls = [];
  const held = [];
  const listeners = new Map();
  const answerQueues = new Map(Object.entries(script.answers ?? {}).map(([name, list]) => [name, [...list]]));
  const uploadQueues = new Map(Object.entries(script.uploads ?? {}).map(([path, list]) => [path, [...list]]));
  const history = [...(script.history ?? [])];
  const matchesHistoryQuery = ({ onlyFailed, search }) => (entry) => (!onlyFailed || entry.outcome === 'failed')
    && entry.name.toLowerCase().includes((search ?? '').toLowerCase());

  const settings = { watchedFolders: [], keepRunningInTray: false, startAtLogin: false, ...script.settings };

  const DEFAULT_ANSWERS = {
    check_session: () => null,
    saved_email: () => null,
    login: (args) => ({ email: args.email, user_id: 'user-1' }),
    logout: () => null,
    list_graphs: () => [],
    get_active_graph: () => null,
    set_active_graph: () => null,
    expand_upload_paths: (args) => args.paths,
    upload_file: (args) => {
      const alreadyIn = args.skipAlreadySent ? script.alreadySent?.[args.filePath] : undefined;
      const result = { success: true, file_id: `id-${args.filePath}`, filename: args.filePath, graph_id: 'default' };
      return alreadyIn ? { ...result, alreadyIn } : result;
    },
    drain_opened_files: () => [],
    drain_watched_files: () => [],
    load_pending_uploads: () => [],
    restore_pending_uploads: () => [],
    // Sizes unknown unless a test gives them: the batch then counts what it has sent.
    file_sizes: (args) => args.paths.map(() => null),
    // As the core does: a held upload of that path answers Cancelled at once.
    cancel_upload: (args) => {
      const index = held.findIndex((entry) => entry.name === 'upload_file' && entry.filePath === args.filePath);
      if (index >= 0) {
        const filename = args.filePath.split('/').pop();
        held.splice(index, 1)[0].deliver({ err: { type: 'Cancelled', message: 'Upload cancelled.', filename } });
      }
      return null;
    },
    upload_history: (args) => history.filter(matchesHistoryQuery(args ?? {})).slice(0, args?.limit ?? Infinity),
    clear_upload_history: () => {
      history.length = 0;
      return null;
    },
    show_in_folder: () => null,
    watched_folder_states: () => ({ paused: false, folders: structuredClone(script.folderStates ?? []) }),
    get_settings: () => structuredClone(settings),
    update_settings: (args) => structuredClone(Object.assign(settings, args.changes)),
    openDialog: () => null,
  };

  function takeOutcome(queue) {
    if (!queue || queue.length === 0) return null;
    return queue.length > 1 ? queue.shift() : queue[0];
  }

  function answer(name, args) {
    calls.push({ name, args: JSON.parse(JSON.stringify(args ?? null)), at: now });
    const queue = name === 'upload_file' ? uploadQueues.get(args?.filePath) : answerQueues.get(name);
    const outcome = takeOutcome(queue) ?? { ok: DEFAULT_ANSWERS[name]?.(args) ?? null };
    return new Promise((resolve, reject) => {
      const deliver = (result) => ('err' in result ? reject(result.err) : resolve(result.ok));
      if (outcome.hold) held.push({ name, filePath: args?.filePath, deliver });
      else deliver(outcome);
    });
  }

  window.corvaneBridge = {
    invoke: (name, args) => answer(name, args),
    listen(eventName, handler) {
      if (!listeners.has(eventName)) listeners.set(eventName, []);
      listeners.get(eventName).push(handler);
    },
    openDialog: (options) => answer('openDialog', options),
  };

  // --- what the page showed --------------------------------------------------
  const statusHistory = [];
  const rowHistory = {};
  const rowName = (row) => row.querySelector('.upload-name')?.textContent ?? '';

  // Mutation records keep every intermediate text, even one replaced in the
  // same task; a row's status is recovered from the attribute's old values.
  new MutationObserver((records) => {
    const pendingStatus = new Map();
    records.forEach((record, index) => {
      const target = record.target;
      if (record.type === 'attributes' && target.classList?.contains('upload-row')) {
        const later = records.slice(index + 1).find((other) => other.type === 'attributes' && other.target === target);
        pendingStatus.set(target, later ? later.oldValue : target.dataset.status);
      } else if (record.type === 'childList' && target.id === 'status-text') {
        for (const node of record.addedNodes) statusHistory.push(node.data);
      } else if (record.type === 'childList' && target.classList?.contains('upload-state')) {
        const row = target.closest('.upload-row');
        const status = pendingStatus.get(row) ?? row.dataset.status;
        for (const node of record.addedNodes) {
          (rowHistory[rowName(row)] ??= []).push(`${status}: ${node.data}`);
        }
      }
    });
  }).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['data-status'],
    attributeOldValue: true,
  });

  window.__mock = {
    calls,
    statusHistory,
    rowHistory,
    advance,
    settle,
    pendingTimers: () => timers.size,
    async runTimers() {
      while (timers.size > 0) await advance(nextTimerDue(Infinity).at - now);
    },
    now: () => now,
    emit(eventName, payload) {
      for (const handler of listeners.get(eventName) ?? []) handler({ payload });
    },
    listenedEvents: () => [...listeners.keys()],
    release(name, outcome) {
      const index = held.findIndex((entry) => entry.name === name);
      if (index < 0) throw new Error(`no held call of ${name}`);
      held.splice(index, 1)[0].deliver(outcome);
    },
  };
}

// Runs inside the page before its modules (puppeteer's evaluateOnNewDocument),
// so it must not use anything from its surrounding module.
//
// A bridge whose core does no work: every answer and event comes at once,
// each in a task of its own and as JSON text parsed again, as the shell's
// web channel delivers them, so what is measured is the page's own time.
export function installInstantBridge() {
  const listeners = new Map();
  const queue = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = () => queue.shift()();
  const inNextTask = (work) => {
    queue.push(work);
    channel.port2.postMessage(null);
  };
  const throughJson = (value) => JSON.parse(JSON.stringify(value ?? null));
  const emit = (event, payload) => {
    for (const handler of listeners.get(event) ?? []) handler({ event, payload: throughJson(payload) });
  };

  const graph = { id: 'g-bench', label: 'Bench', is_default: true, node_count: 0 };
  const answers = {
    check_session: () => ({ email: 'bench@example.com', user_id: 'bench' }),
    drain_opened_files: () => [],
    list_graphs: () => [graph],
    get_active_graph: () => graph,
    expand_upload_paths: ({ paths }) => paths,
    file_sizes: ({ paths }) => paths.map(() => 48000),
    upload_file: ({ filePath }) => ({ success: true, file_id: filePath, filename: filePath, graph_id: graph.id }),
  };

  // The core announces each upload before it answers the call; a small file
  // goes in one piece, so its progress is the one event of its last byte.
  function uploadEvents({ filePath }) {
    const filename = filePath.split('/').pop();
    inNextTask(() => emit('upload-status', { kind: 'started', filename, message: null }));
    inNextTask(() => emit('upload-progress', { filename, filePath, sentBytes: 48000, totalBytes: 48000 }));
    inNextTask(() => emit('upload-status', { kind: 'complete', filename, message: null }));
  }

  window.corvaneBridge = {
    invoke(name, args) {
      if (name === 'upload_file') uploadEvents(args);
      return new Promise((resolve) => inNextTask(() => resolve(throughJson(answers[name]?.(args)))));
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(handler);
    },
    openDialog: () => Promise.resolve(null),
  };

  // The bench prepares the paths in one call and drops them in the next, so
  // that making them up is not counted as part of the drop.
  let prepared = [];
  window.__bench = {
    batchEndedAt: null,
    droppedAt: null,
    prepare(count) {
      prepared = Array.from({ length: count }, (_, i) => `/home/bench/folder-${Math.floor(i / 100)}/file-${i}.pdf`);
    },
    drop() {
      window.__bench.droppedAt = performance.now();
      emit('drag-drop', { paths: prepared });
    },
  };
  new MutationObserver(() => {
    const state = document.getElementById('drop-zone').dataset.state;
    if (state === 'success' || state === 'error') window.__bench.batchEndedAt ??= performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
}

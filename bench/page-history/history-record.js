// Runs inside the page before its modules (puppeteer's evaluateOnNewDocument),
// after the page-batch bench's instant bridge, so it must not use anything
// from its surrounding module.
//
// Gives that bridge an upload record of `count` entries, newest first, of
// every outcome, with names and paths of the lengths people give them. The
// core writes the record as JSON text; the page parses it afresh at each
// answer, which is its own work and so is measured.
export function installHistoryRecord(count) {
  const outcomes = ['uploaded', 'uploaded', 'uploaded', 'uploaded', 'skipped', 'uploaded', 'failed', 'uploaded', 'cancelled', 'uploaded'];
  const graphs = [['g-research', 'Research'], ['g-personal', 'Personal'], ['g-board', 'Board papers and minutes']];
  const newest = Date.now();
  const entries = Array.from({ length: count }, (_, index) => {
    const outcome = outcomes[index % outcomes.length];
    const [graphId, graphName] = graphs[index % graphs.length];
    const name = `${index % 7 === 0 ? 'Quarterly board report with appendices, version ' : 'scan-'}${index}.pdf`;
    return {
      id: `entry-${index}`,
      at: new Date(newest - index * 97_000).toISOString(),
      name,
      path: `/home/bench/Documents/folder-${Math.floor(index / 100)}/${name}`,
      graphId,
      graphName,
      size: 48_000 + index,
      sha256: index.toString(16).padStart(64, '0'),
      fileId: outcome === 'uploaded' ? `file-${index}` : null,
      nodeKey: outcome === 'uploaded' ? `node-${index}` : null,
      outcome,
      message: outcome === 'failed' ? "Can't reach Corvane. Check your internet connection." : null,
    };
  });
  const recordText = JSON.stringify(entries);

  const bridge = window.corvaneBridge;
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (name, args) => {
    if (name !== 'upload_history') return invoke(name, args);
    // A command the instant bridge does not know answers null in a task of
    // its own, as every answer comes; the record comes the same way.
    return invoke('upload_history', args).then(() => JSON.parse(recordText));
  };

  // Opens the view from the settings menu (already open) and settles with
  // the time from the click to the end of the frame that shows the entries.
  window.__history = {
    open() {
      const count = document.getElementById('history-count');
      const started = performance.now();
      return new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (count.textContent === '') return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started)));
        });
        observer.observe(count, { childList: true, characterData: true, subtree: true });
        document.getElementById('history-button').click();
      });
    },
    rowsInDocument: () => document.querySelectorAll('#history-list .history-row').length,
  };
}

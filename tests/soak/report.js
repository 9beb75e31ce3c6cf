// The figures of a run, and everything a failing run must show to be
// replayed and understood.

// The backend's draws, from its "chaos" log lines.
export function chaosDecisions(logLines) {
  return logLines.filter((line) => / chaos /.test(line));
}

export function faultsInjected(decisions) {
  const byKind = new Map();
  for (const line of decisions) {
    const kind = /fault="([a-z_]+)"/.exec(line)?.[1];
    if (!kind || kind === 'none') continue;
    byKind.set(kind, (byKind.get(kind) ?? 0) + 1);
  }
  return byKind;
}

const listed = (map, format) => [...map].map(format).join(', ') || 'none';

export function figures({ soak, arrivals, decisions, explained, seconds }) {
  const faults = faultsInjected(decisions);
  const total = [...faults.values()].reduce((sum, count) => sum + count, 0);
  return [
    `actions: ${listed(soak.counts, ([name, { done, skipped }]) => `${name} ${done}${skipped ? ` (+${skipped} skipped)` : ''}`)}`,
    `kills: ${soak.ledger.kills.length}`,
    `requests drawn: ${decisions.length}; faults injected: ${total} (${listed(faults, ([kind, count]) => `${kind} ${count}`)})`,
    `files: ${soak.ledger.files.size}; sends asked for: ${soak.ledger.sends.length}; arrivals: ${arrivals.length}; duplicates inside a kill's window: ${explained.length}`,
    ...explained.map((line) => `  ${line}`),
    `batches finished: ${soak.batchEnds.length}`,
    `took ${seconds.toFixed(0)} s`,
  ];
}

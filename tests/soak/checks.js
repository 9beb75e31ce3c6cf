// The soak's verdict: what the backend received, what the app says and what
// the person asked for must agree. Each check returns its findings as
// sentences; an empty list is a pass.

const place = (account, graph) => `${account} / ${graph}`;

// Every arrival was asked for, by its account, into its graph.
export function arrivalsWhereAskedFor(ledger, arrivals) {
  const bySha = new Map();
  for (const record of ledger.files.values()) bySha.set(record.sha256, [...(bySha.get(record.sha256) ?? []), record]);
  const findings = [];
  arrivals.forEach((arrival, index) => {
    const records = bySha.get(arrival.sha256) ?? [];
    const what = `arrival #${index} ${arrival.name} into ${place(arrival.account, arrival.graph)}`;
    if (records.length === 0) findings.push(`${what}: nobody dropped this content`);
    else if (!records.some((r) => r.account === arrival.account)) {
      findings.push(`${what}: crossed into another account (dropped by ${records.map((r) => r.account).join(', ')})`);
    } else if (!records.some((r) => r.account === arrival.account && r.graph === arrival.graph)) {
      findings.push(`${what}: went to the wrong graph (dropped for ${records.map((r) => r.graph).join(', ')})`);
    }
  });
  return findings;
}

// Every file that must arrive did.
export function requiredFilesArrived(ledger, arrivals) {
  const arrived = new Set(arrivals.map((a) => `${a.account}\n${a.graph}\n${a.sha256}`));
  return [...ledger.files.values()]
    .filter((r) => r.expectation === 'required' && !arrived.has(`${r.account}\n${r.graph}\n${r.sha256}`))
    .map((r) => `${r.name} (dropped at step ${r.step} for ${place(r.account, r.graph)}) never arrived`);
}

const inWindow = (index, { arrivalsBefore, arrivalsAfter }) => index >= arrivalsBefore - 1 && index < arrivalsAfter;

// No content arrived more often than asked for, except one file per kill
// that was on its way when the app died. Returns the duplicates each kill
// explains, and the findings.
export function noUnexplainedDuplicates(ledger, arrivals) {
  const groups = new Map();
  arrivals.forEach((arrival, index) => {
    const id = `${arrival.account}\n${arrival.graph}\n${arrival.sha256}`;
    groups.set(id, [...(groups.get(id) ?? []), { ...arrival, index }]);
  });
  const killsUsed = new Set();
  const explained = [];
  const findings = [];
  for (const group of groups.values()) {
    const { account, graph, sha256, name } = group[0];
    const excess = group.length - ledger.timesAskedFor(account, graph, sha256);
    for (let extra = 0; extra < excess; extra += 1) {
      const kill = ledger.kills.findIndex(
        (k, number) => !killsUsed.has(number) && group.some((arrival) => inWindow(arrival.index, k)),
      );
      if (kill >= 0) {
        killsUsed.add(kill);
        explained.push(`${name} twice: it was on its way at kill #${kill + 1} (step ${ledger.kills[kill].step})`);
      } else {
        findings.push(`${name} arrived ${group.length} times into ${place(account, graph)} (arrivals ${group.map((a) => a.index).join(', ')})`);
      }
    }
  }
  return { explained, findings };
}

// The account's upload record lists each of its arrivals since its record
// was last emptied once, as uploaded, and nothing that did not arrive.
// Arrivals at a kill or a sign-out may be missing: the app never had their answer.
export function recordMatchesArrivals(ledger, arrivals, { account, history, recordStartsAt }) {
  const findings = [];
  const uploaded = history.filter((entry) => entry.outcome === 'uploaded');
  const byFileId = new Map(arrivals.map((arrival, index) => [arrival.file_id, { ...arrival, index }]));
  const listed = new Map();
  for (const entry of uploaded) {
    const arrival = byFileId.get(entry.fileId);
    if (listed.has(entry.fileId)) findings.push(`the record lists ${entry.name} (${entry.fileId}) twice`);
    listed.set(entry.fileId, entry);
    if (!arrival) findings.push(`the record lists ${entry.name} as uploaded, but no such file arrived`);
    else if (arrival.account !== account || arrival.graph !== entry.graphId || arrival.sha256 !== entry.sha256) {
      findings.push(`the record's ${entry.name} differs from what arrived (${place(arrival.account, arrival.graph)})`);
    }
  }
  const windows = [...ledger.kills, ...ledger.signOuts];
  arrivals.forEach((arrival, index) => {
    if (arrival.account !== account || index < recordStartsAt || listed.has(arrival.file_id)) return;
    if (windows.some((w) => inWindow(index, w))) return;
    const entries = history.filter((entry) => entry.sha256 === arrival.sha256 && entry.graphId === arrival.graph);
    const said = entries.length > 0 ? `it says ${entries.map((e) => e.outcome).join(', ')}` : 'it has no entry';
    findings.push(`arrival #${index} ${arrival.name} is not in the record as uploaded: ${said}`);
  });
  return findings;
}

// What each finished batch said on the status line adds up to its rows.
export function batchCountsAddUp(batchEnds) {
  const findings = [];
  for (const { text, rowCount } of batchEnds) {
    const allSent = /^(\d+) files? uploaded$/.exec(text);
    if (allSent) {
      if (Number(allSent[1]) !== rowCount) findings.push(`"${text}" beside ${rowCount} rows`);
      continue;
    }
    if (/cancelled while preparing$/.test(text)) continue;
    const counted = [...text.matchAll(/(\d+) (uploaded|failed|cancelled|already sent)/g)];
    const sum = counted.reduce((total, [, count]) => total + Number(count), 0);
    if (sum !== rowCount) findings.push(`"${text}" counts ${sum} files beside ${rowCount} rows`);
  }
  return findings;
}

// Once nothing is pending, nothing is offered or kept.
export function nothingLeftOver({ offerShown, keptPaths, offerAfterRestart }) {
  const findings = [];
  if (offerShown) findings.push(`the window still offers: "${offerShown}"`);
  if (keptPaths.length > 0) findings.push(`the app still keeps ${keptPaths.length} paths to send: ${keptPaths.slice(0, 5).join(', ')}`);
  if (offerAfterRestart) findings.push(`after a restart the window offers: "${offerAfterRestart}"`);
  return findings;
}

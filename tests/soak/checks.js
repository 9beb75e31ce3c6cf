// The soak's verdict: what the backend received, what the app says and what
// the person asked for must agree. Each check returns its findings as
// sentences; an empty list is a pass.
import { countByPlace, placeOf } from './ledger.js';

const where = (account, graph) => `${account} / ${graph}`;

function sendsByPlace(ledger) {
  const byPlace = new Map();
  for (const send of ledger.sends) {
    const place = placeOf(send.account, send.graph, send.file.sha256);
    byPlace.set(place, [...(byPlace.get(place) ?? []), send]);
  }
  return byPlace;
}

// Every arrival was asked for, by its account, into its graph.
export function arrivalsWhereAskedFor(ledger, arrivals) {
  const bySha = new Map();
  for (const send of ledger.sends) bySha.set(send.file.sha256, [...(bySha.get(send.file.sha256) ?? []), send]);
  const findings = [];
  arrivals.forEach((arrival, index) => {
    const sends = bySha.get(arrival.sha256) ?? [];
    const what = `arrival #${index} ${arrival.name} into ${where(arrival.account, arrival.graph)}`;
    if (sends.length === 0) {
      findings.push(`${what}: nobody dropped this content`);
    } else if (!sends.some((send) => send.account === arrival.account)) {
      findings.push(`${what}: crossed into another account (dropped by ${sends.map((s) => s.account).join(', ')})`);
    } else if (!sends.some((send) => send.account === arrival.account && send.graph === arrival.graph)) {
      findings.push(`${what}: went to the wrong graph (dropped for ${sends.map((s) => s.graph).join(', ')})`);
    }
  });
  return findings;
}

// Every send that must arrive did: each place has at least as many arrivals
// as required sends.
export function requiredSendsArrived(ledger, arrivals) {
  const arrived = countByPlace(arrivals);
  const findings = [];
  for (const [place, sends] of sendsByPlace(ledger)) {
    const required = sends.filter((send) => send.expectation === 'required');
    const count = arrived.get(place) ?? 0;
    if (count >= required.length) continue;
    const { file, account, graph } = required[0];
    const steps = required.map((send) => [send.step, ...send.why].join(', ')).join('; ');
    findings.push(`${file.name} arrived ${count} of ${required.length} times asked into ${where(account, graph)} (asked at step ${steps})`);
  }
  return findings;
}

const inWindow = (index, { arrivalsBefore, arrivalsAfter }) => index >= arrivalsBefore - 1 && index < arrivalsAfter;

// Nothing arrived more often than it was asked for, but for one file per kill
// that was on its way when the app died. Returns the duplicates the kills
// explain, and the findings.
export function noUnexplainedDuplicates(ledger, arrivals) {
  const asked = sendsByPlace(ledger);
  const groups = new Map();
  arrivals.forEach((arrival, index) => {
    const place = placeOf(arrival.account, arrival.graph, arrival.sha256);
    groups.set(place, [...(groups.get(place) ?? []), { ...arrival, index }]);
  });
  const killsUsed = new Set();
  const explained = [];
  const findings = [];
  for (const [place, group] of groups) {
    const { account, graph, name } = group[0];
    const excess = group.length - (asked.get(place)?.length ?? 0);
    for (let extra = 0; extra < excess; extra += 1) {
      const kill = ledger.kills.findIndex(
        (k, number) => !killsUsed.has(number) && group.some((arrival) => inWindow(arrival.index, k)),
      );
      if (kill >= 0) {
        killsUsed.add(kill);
        explained.push(`${name} once more: it was on its way at kill #${kill + 1} (step ${ledger.kills[kill].step})`);
      } else {
        const indexes = group.map((a) => a.index).join(', ');
        findings.push(`${name} arrived ${group.length} times into ${where(account, graph)}, asked ${group.length - excess} (arrivals ${indexes})`);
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
  const byFileId = new Map(arrivals.map((arrival, index) => [arrival.file_id, { ...arrival, index }]));
  const listed = new Set();
  for (const entry of history.filter((e) => e.outcome === 'uploaded')) {
    const arrival = byFileId.get(entry.fileId);
    if (listed.has(entry.fileId)) findings.push(`the record lists ${entry.name} (${entry.fileId}) twice`);
    listed.add(entry.fileId);
    if (!arrival) {
      findings.push(`the record lists ${entry.name} as uploaded, but no such file arrived`);
    } else if (arrival.account !== account || arrival.graph !== entry.graphId || arrival.sha256 !== entry.sha256) {
      findings.push(`the record's ${entry.name} differs from what arrived (${where(arrival.account, arrival.graph)})`);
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

// What each finished batch said on the status line adds up to its rows:
// uploaded + already sent + failed + cancelled.
export function batchCountsAddUp(batchEnds) {
  const findings = [];
  for (const { text, rowCount } of batchEnds) {
    if (/cancelled while preparing$/.test(text)) continue;
    const allAlike = /^(\d+) files? (uploaded|already in .+|already sent)$/.exec(text);
    const counts = allAlike ? [allAlike[1]] : [...text.matchAll(/(\d+) (?:uploaded|failed|cancelled|already)/g)].map((m) => m[1]);
    const sum = counts.reduce((total, count) => total + Number(count), 0);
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

// The list of files not yet sent, kept by the core so that a quit, a crash
// or a reboot does not lose them: what the running batch has still to send,
// what waits for the next batches, and what was left from last time while
// the user has not yet said whether to resume it. Each file is kept for the
// graph it goes to, so that the next start sends it there too; the core
// keeps the graph of a file it read back from the list itself.
//
// The list is saved when it changes, one save at a time and at most one
// every SAVE_INTERVAL_MS: changes that come meanwhile are saved together,
// so a batch of a thousand small files does not send a thousand lists of a
// thousand paths. A list with nothing left in it is saved at once, so that
// a quit right after a batch does not offer its files again. A file sent
// between two saves is noted by the core beside the list, so a crash then
// does not offer it again either.
import { invoke } from './bridge.js';
import { KEPT_GRAPH, graphArgument } from './file-graph.js';
import { uiState } from './state.js';
import { isUnfinishedStatus } from './upload-list.js';
import { startWait } from './wait.js';

const SAVE_INTERVAL_MS = 250;

let saving = false;
let changedSinceSave = false;
let lastSaveAt = -Infinity;
let wakeSaver = null;
// What the core keeps, as last read or saved ({ paths, graphIds, paused }); null
// when not known (before the list was read, or after a save or a read that
// failed).
let lastSaved = null;

// The list the core keeps for the signed-in account; empty when it cannot
// be read, which leaves nothing to offer and nothing worse.
// With it, whether that run had paused them.
export async function loadPendingUploads() {
  try {
    const paths = (await invoke('load_pending_uploads')) ?? [];
    const paused = paths.length > 0 && (await invoke('pending_uploads_paused')) === true;
    lastSaved = { paths, graphIds: {}, paused };
  } catch {
    lastSaved = null;
  }
  return { paths: lastSaved?.paths ?? [], paused: lastSaved?.paused ?? false };
}

export function pendingUploadsChanged() {
  changedSinceSave = true;
  if (!uiState.appReady) return;
  if (saving) {
    if (nothingPending()) wakeSaver?.();
    return;
  }
  saving = true;
  // After the current task, so that one step's several changes are one save.
  queueMicrotask(saveWhileChanged);
}

async function saveWhileChanged() {
  while (changedSinceSave && uiState.appReady) {
    const wait = lastSaveAt + SAVE_INTERVAL_MS - Date.now();
    if (wait > 0 && !nothingPending()) {
      const pause = startWait(wait);
      wakeSaver = pause.wake;
      await pause.done;
      wakeSaver = null;
      continue;
    }
    changedSinceSave = false;
    const list = pendingList();
    if (sameList(list, lastSaved)) continue;
    try {
      lastSaved = list;
      lastSaveAt = Date.now();
      await invoke('save_pending_uploads', list);
    } catch {
      // Signed out meanwhile, or the state folder is unwritable: the batch
      // goes on all the same, and the next change tries again.
      lastSaved = null;
    }
  }
  saving = false;
}

// The signed-out account's list is the core's to forget: a save still
// waiting is dropped, and what the core keeps is no longer known.
export function stopSavingForSignOut() {
  changedSinceSave = false;
  lastSaved = null;
  wakeSaver?.();
}

// Cheaper than building the list: true when it is empty.
function nothingPending() {
  return !uiState.uploading && uiState.queuedPaths.size === 0 && uiState.leftFromLastTime.size === 0;
}

// The paths in order, and the graph id of each that the page knows (see
// file-graph.js); a path in two places is kept for the first.
function pendingList() {
  const graphs = new Map();
  const add = (path, graph) => {
    if (!graphs.has(path)) graphs.set(path, graph);
  };
  for (const path of uiState.leftFromLastTime) add(path, KEPT_GRAPH);
  for (const path of uiState.preparingPaths) add(path, uiState.batchGraph);
  for (const row of uiState.uploadRows.values()) {
    if (uiState.uploading && isUnfinishedStatus(row.status)) add(row.path, uiState.batchGraph);
  }
  for (const [path, graph] of uiState.queuedPaths) add(path, graph);
  const graphIds = {};
  for (const [path, graph] of graphs) {
    const { graphId } = graphArgument(graph);
    if (graphId !== undefined) graphIds[path] = graphId;
  }
  const list = { paths: [...graphs.keys()], graphIds };
  // Left out when not paused, as the core reads its absence.
  if (uiState.batchPaused || (uiState.leftPaused && uiState.leftFromLastTime.size > 0)) list.paused = true;
  return list;
}

function sameList(list, other) {
  return other !== null && Boolean(list.paused) === Boolean(other.paused) && list.paths.length === other.paths.length
    && list.paths.every((path, index) => path === other.paths[index] && list.graphIds[path] === other.graphIds[path]);
}

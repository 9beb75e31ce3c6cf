// Files that became whole in the signed-in account's watched folders. The
// core gathers them, each once, and says so ("watched-files-ready"); the
// page takes them with drain_watched_files and queues each for the graph of
// its folder, as a drop for that graph would be. They are taken only while
// the workspace shows: behind the sign-in view they wait in the core, which
// hands over none of another account's, and the workspace takes them once
// it opens.
import { accountGeneration } from './account.js';
import { enqueuePaths } from './batch.js';
import { invoke, listen } from './bridge.js';
import { isWorkspaceShown } from './views.js';

// As for opened files: an event that comes while a drain is in flight is
// answered by one more drain once it ends.
let draining = false;
let arrivedDuringDrain = false;

export async function drainWatchedFiles() {
  if (!isWorkspaceShown()) return;
  if (draining) {
    arrivedDuringDrain = true;
    return;
  }
  draining = true;
  const generation = accountGeneration();
  let files = [];
  try {
    files = await invoke('drain_watched_files');
  } catch {
    // The core keeps what it could not hand over; the next event asks again.
    files = [];
  } finally {
    draining = false;
  }
  // Signed out meanwhile: they were the signed-out account's.
  if (generation === accountGeneration() && Array.isArray(files)) queueForTheirGraphs(files);
  if (arrivedDuringDrain) {
    arrivedDuringDrain = false;
    await drainWatchedFiles();
  }
}

// In the order they came, each file bound to its folder's graph.
function queueForTheirGraphs(files) {
  let run = [];
  let graph = null;
  for (const file of files) {
    if (typeof file?.path !== 'string' || typeof file?.graphId !== 'string') continue;
    if (run.length > 0 && file.graphId !== graph) {
      enqueuePaths(run, { graph });
      run = [];
    }
    graph = file.graphId;
    run.push(file.path);
  }
  if (run.length > 0) enqueuePaths(run, { graph });
}

export function subscribeToWatchedFiles() {
  listen('watched-files-ready', drainWatchedFiles);
}
